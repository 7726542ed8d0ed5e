#include "pipeline/format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace pipeline {
namespace {

std::string Fill(const Template& tmpl, Values values) {
  std::string out;
  AppendFormat(out, tmpl, values);
  return out;
}

TEST(Format, PlaceholdersTakeValuesInOrder) {
  const std::vector<std::string_view> lines = {" first", " second"};
  const std::vector<std::string_view> none;
  struct Row {
    std::string got, want;
  } rows[] = {
      {Fill("no placeholders", {}), "no placeholders"},
      {Fill("%s(%d),", {"RED", 0}), "RED(0),"},
      {Fill(" %s %s = %d", {"NEG", "E", -1}), " NEG E = -1"},
      {Fill("%d", {std::numeric_limits<std::int64_t>::min()}), "-9223372036854775808"},
      {Fill("%d", {std::numeric_limits<std::int64_t>::max()}), "9223372036854775807"},
      {Fill("//%s", {std::span<const std::string_view>(lines)}), "//[ first  second]"},
      {Fill("//%s", {std::span<const std::string_view>(none)}), "//[]"},
      // Nothing but %s and %d is special, and a value is never a template.
      {Fill("100% %x %% %", {}), "100% %x %% %"},
      {Fill("%s|%s", {"%s%d", "50%"}), "%s%d|50%"},
      {Fill("%s and %s", {"one"}), "one and "},
      {Fill("tail %", {}), "tail %"},
  };
  for (const Row& r : rows) EXPECT_EQ(r.got, r.want);
}

TEST(Format, BlockAndFrameLines) {
  std::string out;
  AppendBlockLine(out, "\t;", {});
  AppendBlockLine(out, "", {});
  AppendFrameLine(out, "package %s;", {""});
  EXPECT_EQ(out, " \t;\n \npackage ;\n");
}

}  // namespace
}  // namespace pipeline
