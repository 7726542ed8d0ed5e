// One fuzz input, run the way the fuzz targets and the regression replay run
// it. Each function returns an empty text when every check held, else a
// description of the first broken one.
#pragma once

#include <string>
#include <string_view>

namespace fuzz {

// Tokenizes and parses `data`, then walks the tree and reads every text in it.
std::string CheckParse(std::string_view data);

// One whole schema file job for each language, run as the
// programs run it but with the input and the output file in memory. Console
// lines are captured and checked, then dropped.
std::string CheckJob(std::string_view data);

}  // namespace fuzz
