// The scans for the end of a name, of plain text and of an indentation agree
// with the character classes, wherever they end within a step of the scan;
// the grammar's words are told from plain names; decimal numbers are read
// as the tokenizer reads them.
#include "schema/chars.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "schema/lexer.h"
#include "schema/tree.h"

namespace {

TEST(Chars, NameEndsAtTheFirstByteThatCannotStandInIt) {
  const std::string letters = "aZ_9zA0b";
  for (int stop = 0; stop < 256; ++stop) {
    for (std::size_t size = 0; size <= 40; ++size) {
      std::string text;
      for (std::size_t i = 0; i < size; ++i) text += letters[i % letters.size()];
      text += static_cast<char>(stop);
      text += "more";
      const schema::Source source(text);  // followed by NUL bytes, as the scan needs
      const bool goes_on = schema::IsIdentChar(static_cast<char>(stop));
      const char* end = schema::EndOfName(source.data());
      ASSERT_EQ(end - source.data(), static_cast<std::ptrdiff_t>(goes_on ? size + 5 : size))
          << "byte " << stop << " after " << size << " letters";
    }
  }
}

// Plain text is skipped up to a byte that needs a look of its own, never
// past one: with wide steps up to the first, a byte at a time without them
// (then not at all, and the caller steps).
TEST(Chars, PlainTextStopsNoLaterThanTheFirstByteThatNeedsALook) {
  for (int stop = 0; stop < 256; ++stop) {
    for (std::size_t size = 0; size <= 40; ++size) {
      const std::string text =
          std::string(size, 'x') + static_cast<char>(stop) + "more text after it";
      const schema::Source source(text);
      const char* at = schema::SkipPlainText<'"'>(source.data());
      const auto first = static_cast<unsigned char>(stop);
      const bool needs_look = first <= '\n' || first >= 0x80 || first == '"';
      const std::size_t most = needs_look ? size : size + 1 + 18;
      ASSERT_LE(static_cast<std::size_t>(at - source.data()), most)
          << "byte " << stop << " after " << size;
      for (const char* p = source.data(); p < at; ++p) {
        const auto u = static_cast<unsigned char>(*p);
        ASSERT_TRUE(u > '\n' && u < 0x80 && u != '"') << "byte " << stop << " after " << size;
      }
    }
  }
}

TEST(Chars, IndentationEndsAtTheFirstByteThatIsNoSpace) {
  for (const char* tail : {"x", "\t y", "\n", "", "\r\n", "\x80"}) {
    for (std::size_t spaces = 0; spaces <= 20; ++spaces) {
      const std::string text = std::string(spaces, ' ') + tail;
      const schema::Source source(text);
      std::size_t want = spaces;
      while (want < text.size() && (schema::ClassOf(text[want]) & schema::kSpace)) ++want;
      ASSERT_EQ(schema::EndOfIndentation(source.data()) - source.data(),
                static_cast<std::ptrdiff_t>(want))
          << spaces << " spaces before " << tail;
    }
  }
}

TEST(Chars, PlainDecimalsAreDigitsOfTheirOwn) {
  struct Row {
    const char* text;
    bool plain;
    std::uint64_t value;
  };
  const Row rows[] = {
      {"0", true, 0},
      {"7;", true, 7},
      {"42 ", true, 42},
      {"1234567890123456789", true, 1234567890123456789u},  // 19 digits
      {"12345678901234567890", false, 0},                   // 20: may not fit
      {"01", false, 0},                                     // a leading zero
      {"1.5", false, 0},
      {"1e5", false, 0},
      {"12a", false, 0},
      {"1_", false, 0},
      {"x", false, 0},
  };
  for (const Row& row : rows) {
    const schema::Source source(row.text);
    std::uint64_t value = 0;
    const char* end = schema::EndOfDigits(source.data(), value);
    EXPECT_EQ(schema::IsPlainDecimal(source.data(), end), row.plain) << row.text;
    if (row.plain) {
      EXPECT_EQ(value, row.value) << row.text;
    }
  }
}

// Each of the grammar's words is told as itself, and a name of a word's
// size and first letter that is no word as a plain name.
TEST(Chars, EveryGrammarWordIsTold) {
  std::set<schema::Word> seen;
  for (std::string_view w : schema::kWords) {
    const schema::Word word = schema::WordOf(w.data(), static_cast<std::uint32_t>(w.size()));
    EXPECT_NE(word, schema::Word::Plain) << w;
    EXPECT_TRUE(seen.insert(word).second) << w;
    std::string near(w);
    near.back() = near.back() == 'z' ? 'y' : 'z';
    EXPECT_EQ(schema::WordOf(near.data(), static_cast<std::uint32_t>(near.size())),
              schema::Word::Plain)
        << near;
    EXPECT_EQ(
        schema::WordOf((std::string(w) + "s").data(), static_cast<std::uint32_t>(w.size() + 1)),
        schema::Word::Plain)
        << w << "s";
  }
  for (const char* plain : {"string", "Message", "int32", "messages", "opt", "x", "_"}) {
    EXPECT_EQ(schema::WordOf(plain, static_cast<std::uint32_t>(std::string_view(plain).size())),
              schema::Word::Plain)
        << plain;
  }
}

}  // namespace
