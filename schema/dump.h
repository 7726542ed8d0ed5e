// A compact text form of a schema tree, one element per line, children
// indented by two spaces. Used to compare trees in tests and when debugging.
#pragma once

#include <string>

#include "schema/tree.h"

namespace schema {

// Lines look like:
//   Message Outer
//     Field int32 id = 1
//     Comment 3-4 [" a", " b"]
//   Enum Kind //[" doc"]
//     EnumValue A = -1
// With `positions`, every line starts with "LINE:COLUMN ".
std::string Dump(const File& file, bool positions = false);

const char* KindName(Kind kind);

}  // namespace schema
