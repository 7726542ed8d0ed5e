/*
 * Checks the text that line templates give when filled with strings, integers and text lists.
 * Write hands a Writer over the target to a callback, and what the callback writes is appended to
 * that target. The first tests render single bare lines through Fill; the later ones use the block
 * and frame helpers and compare the whole buffer, so that spacing, line ends and earlier content
 * count too.
 */
#include "pipeline/format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "schema/storage.h"

namespace pipeline {
namespace {

// The template is a compile-time argument and only the values are passed at run time. Line adds
// neither indent nor newline, so the result is the filled template alone.
template <Template tmpl, class... V>
std::string Fill(const V&... values) {
  std::string out;
  Write(out, [&](Writer& w) { w.Line<tmpl>(values...); });
  return out;
}

TEST(Format, PlaceholdersTakeValuesInOrder) {
  // Each text has a leading space of its own and the list puts one more between them, hence the
  // two spaces in "[ first  second]".
  const std::vector<std::string_view> lines = {" first", " second"};
  const std::vector<std::string_view> none;
  const std::string owned = "kept";
  struct Row {
    std::string got, want;
  } rows[] = {
      {Fill<"no placeholders">(), "no placeholders"},
      {Fill<"%s(%d),">("RED", 0), "RED(0),"},
      {Fill<" %s %s = %d">("NEG", "E", -1), " NEG E = -1"},
      {Fill<"%d">(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
      {Fill<"%d">(std::numeric_limits<std::int64_t>::max()), "9223372036854775807"},
      {Fill<"//%s">(TextList(lines)), "//[ first  second]"},
      {Fill<"//%s">(TextList(none)), "//[]"},
      {Fill<"<%s>">(owned), "<kept>"},
      // Nothing but %s and %d is special, and a value is never a template.
      {Fill<"100% %x %% %">(), "100% %x %% %"},
      {Fill<"%s|%s">("%s%d", "50%"), "%s%d|50%"},
      {Fill<"%%s">("x"), "%x"},
      {Fill<"tail %">(), "tail %"},
      {Fill<"">(), ""},
  };
  for (const Row& r : rows) EXPECT_EQ(r.got, r.want);
}

TEST(Format, TextsOfEverySizeAreCopiedWhole) {
  const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEF";
  // Lengths 0 to 42 are each tried, and the closing bracket shows a copy that stops short or runs
  // over.
  for (std::size_t n = 0; n <= letters.size(); ++n) {
    const std::string value = letters.substr(0, n);
    EXPECT_EQ(Fill<"<%s>">(value), "<" + value + ">") << n;
  }
}

TEST(Format, BlockAndFrameLines) {
  std::string out;
  Write(out, [](Writer& w) {
    BlockLine<"\t;">(w);
    BlockLine<"">(w);
    FrameLine<"package %s;">(w, "");
  });
  // A block line gets one space in front, even when its template is empty; a frame line gets none.
  // Both end in a newline.
  EXPECT_EQ(out, " \t;\n \npackage ;\n");
  std::string one_by_one;
  std::string at_once;
  Write(one_by_one, [](Writer& w) {
    BlockLine<"\t;">(w);
    BlockLine<"">(w);
    BlockLine<"// 构造器 100%">(w);
  });
  Write(at_once, [](Writer& w) { BlockLines<"\t;", "", "// 构造器 100%">(w); });
  EXPECT_EQ(at_once, one_by_one);
}

TEST(Format, LinesAreAppendedWhole) {
  // Each line makes room for the most it can take; the text ends where the
  // last line ends, after what was there, in either kind of text, also when
  // the lines outgrow the first room.
  const std::vector<std::string_view> lines = {"a", "bc"};
  const auto lines_of = [&](Writer& w) {
    // The smallest int64 takes 20 characters with its sign, the longest text %d can give.
    for (std::int64_t n : {std::int64_t{0}, std::int64_t{-12}, std::numeric_limits<std::int64_t>::min()}) {
      BlockLine<" %s(%d),">(w, "V", n);
    }
    BlockLine<"//%s">(w, TextList(lines));
    for (int i = 0; i < 40; ++i) BlockLine<"%d">(w, i % 10);
  };
  std::string want = "before\n  V(0),\n  V(-12),\n  V(-9223372036854775808),\n //[a bc]\n";
  for (int i = 0; i < 40; ++i) {
    want += ' ';
    want += static_cast<char>('0' + i % 10);
    want += '\n';
  }
  std::string text = "before\n";
  Write(text, lines_of);
  EXPECT_EQ(text, want);
  schema::Bytes bytes;
  // The length is passed by hand: six letters and the newline.
  bytes.append("before\n", 7);
  Write(bytes, lines_of);
  EXPECT_EQ(bytes.view(), want);
}

}  // namespace
}  // namespace pipeline
