/*
 * Scans the arguments for a question about the program and answers the first one found from the
 * row of its language, so one body of text serves each program; the result tells the caller
 * whether an answer was printed.
 */
#include "pipeline/usage.h"

#include <string_view>

#include "pipeline/console.h"

namespace pipeline {

bool AnswerQuestions(int argc, char** argv, const languages::Language& row) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool help = arg == "--help" || arg == "-h" || arg == "/?";
    // Other arguments are passed over, not refused: "x --version --help" skips "x", prints the
    // version and returns before "--help" is looked at.
    if (!help && arg != "--version") continue;
    // Made only once a question is found, so a run without one constructs no Console here.
    Console out(platform::StandardOutput());
    if (!help) {
      out.Line({row.program, languages::kVersion});
      return true;
    }
    const std::string folder = "./" + std::string(row.folder);
    out.Line({"Usage:", row.program});
    out.Line({"Writes one file of declarations for each schema ./Protol/<name>.proto, as"});
    out.Line({"  " + folder + "/<name>" + std::string(row.extension) + "."});
    out.Line({"Run it in the folder that holds Protol; it takes no arguments. Its progress"});
    out.Line({"goes to standard output, the problems of the schemas to standard error, one"});
    out.Line({"line each (file:line:column: error: ...); the exit status is 1 when any failed."});
    out.Line({});
    out.Line({"  -h, --help, /?  show this and exit"});
    out.Line({"  --version       show the version and exit"});
    return true;
  }
  return false;
}

}  // namespace pipeline
