// Test helper: the dump of a parsed text, or "error: " and the error text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "schema/dump.h"
#include "schema/parse.h"

inline std::string DumpOf(std::string_view text, bool positions = false) {
  schema::ParseResult r = schema::Parse(std::string(text));
  if (!r.ok()) return "error: " + r.error;
  return schema::Dump(*r.file, positions);
}

// A table row: schema text and the dump (or error) it must give.
struct Case {
  const char* name;
  std::string_view text;
  std::string_view want;
};

inline std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

// Test names from the rows' names.
template <typename Row>
std::string NameOf(const testing::TestParamInfo<Row>& row) {
  return row.param.name;
}
