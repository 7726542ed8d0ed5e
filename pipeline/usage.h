// What a program says when asked about itself instead of run: its usage for
// --help, -h or /?, its version for --version.
#pragma once

#include "languages.h"

namespace pipeline {

// True, having printed the usage or the version of the program of `row` on
// standard output, when one of the arguments asks for it; the program then
// touches nothing else. Any other argument is left alone, as ever.
bool AnswerQuestions(int argc, char** argv, const languages::Language& row);

}  // namespace pipeline
