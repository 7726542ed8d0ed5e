// Comment lines that Java reads as written, whatever backslashes they hold.
#include "to_java/comment.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// How Java reads raw source text before anything else: a backslash preceded
// by an even number of raw backslashes, followed by one or more 'u' and four
// hex digits, is one character; one followed by 'u' and anything else is a
// compile error (nullopt). A backslash an escape produces starts nothing.
// Characters are kept as UTF-16 code units would be, one per escape.
std::optional<std::u16string> JavaReads(const std::string& raw) {
  std::u16string out;
  std::size_t run = 0;  // raw backslashes directly before i
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '\\' && run % 2 == 0 && i + 1 < raw.size() && raw[i + 1] == 'u') {
      std::size_t j = i + 1;
      while (j < raw.size() && raw[j] == 'u') ++j;
      if (j + 4 > raw.size()) return std::nullopt;
      const std::string hex = raw.substr(j, 4);
      if (hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return std::nullopt;
      out += static_cast<char16_t>(std::stoi(hex, nullptr, 16));
      i = j + 3;
      run = 0;
      continue;
    }
    out += static_cast<char16_t>(static_cast<unsigned char>(c));
    run = c == '\\' ? run + 1 : 0;
  }
  return out;
}

std::u16string Plain(const std::string& s) {
  std::u16string out;
  for (char c : s) out += static_cast<char16_t>(static_cast<unsigned char>(c));
  return out;
}

struct Case {
  std::string text, mended;
};

TEST(JavaComment, BackslashesThatWouldStartAnEscapeAreWrittenAsOne) {
  const Case cases[] = {
      {R"( see C:\users\x)", R"( see C:\u005cusers\x)"},  // no hex digits: javac rejects it
      {R"( \u000a ends the line)", R"( \u005cu000a ends the line)"},
      {R"( \u0041 is an A)", R"( \u005cu0041 is an A)"},
      {R"( \uuuu0041)", R"( \u005cuuuu0041)"},
      {R"(\u)", R"(\u005cu)"},  // at the start and at the end of a line
      {R"( \\u0041)", R"( \\u0041)"},  // an escaped backslash, then u: no escape
      {R"( \\\u0041)", R"( \\\u005cu0041)"},
      {R"( \\\\users \\\\\users)", R"( \\\\users \\\\\u005cusers)"},
      {R"( \x \n \ u a\ trailing\)", R"( \x \n \ u a\ trailing\)"},
      {" no backslash, 50% off, 中文", " no backslash, 50% off, 中文"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(to_java::MendUnicodeEscapes(c.text), c.mended) << c.text;
  }
}

// Whatever the line, javac reads the mended text without error, and reads
// exactly the text of the schema.
TEST(JavaComment, JavaReadsTheMendedTextAsTheOriginal) {
  const std::string alphabet[] = {"\\", "u", "0", "a", "00", "5c", "000a", "x"};
  std::vector<std::string> texts = {""};
  for (int len = 0; len < 5; ++len) {
    std::vector<std::string> longer;
    for (const std::string& t : texts) {
      for (const std::string& piece : alphabet) longer.push_back(t + piece);
    }
    texts.insert(texts.end(), longer.begin(), longer.end());
    if (texts.size() > 40000) break;
  }
  for (const std::string& t : texts) {
    const std::optional<std::u16string> read = JavaReads(to_java::MendUnicodeEscapes(t));
    ASSERT_TRUE(read.has_value()) << t;
    ASSERT_EQ(*read, Plain(t)) << t;
  }
}

TEST(JavaComment, LinesAreCopiedOnlyWhenOneNeedsMending) {
  const std::vector<std::string_view> clean = {" first", " C:\\\\users"};
  to_java::JavaCommentLines kept(clean);
  EXPECT_EQ(kept.lines().data(), clean.data());

  const std::vector<std::string_view> dirty = {" first", " C:\\users", ""};
  to_java::JavaCommentLines mended(dirty);
  ASSERT_EQ(mended.lines().size(), 3u);
  EXPECT_EQ(mended.lines()[0], " first");
  EXPECT_EQ(mended.lines()[1], " C:\\u005cusers");
  EXPECT_EQ(mended.lines()[2], "");
}

}  // namespace
