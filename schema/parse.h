// Parsing .proto schema text (proto2, proto3, editions) into a schema tree.
#pragma once

#include <memory>
#include <string>

#include "schema/tree.h"

namespace schema {

// What a text that could not be read seems to be written in: UTF-8 (or
// not text at all), UTF-16 (it starts with a UTF-16 byte order mark), or a
// legacy code page such as GBK (no NUL, not UTF-8).
enum class Encoding { kUtf8, kUtf16, kLegacy };

struct ParseResult {
  std::unique_ptr<File> file;  // set on success
  std::string error;           // set on failure: a syntax error, or lexical error lines
  Encoding encoding = Encoding::kUtf8;  // set with lexical error lines
  bool ok() const { return file != nullptr; }
};

// Parses `source` (kept in the resulting File, which the tree's views refer to).
// A syntax error is one text without a final line feed:
//   <input>:LINE:COLUMN: found "TOKEN" but expected [DESCRIPTION]
// Lexical errors are one line each, every line ended by a line feed; when any
// occurred they are the whole error text.
ParseResult Parse(Source source);
ParseResult Parse(std::string_view source);

}  // namespace schema
