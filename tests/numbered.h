// Names of numbered test files, such as "s3.proto" from ("s", 3, ".proto").
// Built by appending: g++ 12 at -O2 warns falsely (-Wrestrict) on an
// expression of the form "s" + std::to_string(i) + ".proto".
#pragma once

#include <string>

namespace testing_build {

inline std::string Numbered(const char* stem, int i, const std::string& ext) {
  std::string name = stem;
  name += std::to_string(i);
  name += ext;
  return name;
}

}  // namespace testing_build
