// The scans for the end of a name, a dotted name and an indentation agree
// with the character classes, wherever they end within a step of the scan;
// the grammar's words are told from plain names.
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

// The end of a dotted name worked out a byte at a time.
const char* EndOfDottedNameByBytes(const char* at) {
  for (;;) {
    while (schema::IsIdentChar(*at)) ++at;
    if (at[0] != '.' || !(schema::ClassOf(at[1]) & schema::kIdentStart)) return at;
    at += 2;
  }
}

TEST(Chars, DottedNameEndsWhereNoNameFollowsADot) {
  // Every string of up to four of these pieces, at a few offsets within a step.
  const std::vector<std::string> pieces = {"a", "Z9_", ".", "5", " ", "_b", "abcdefghijklmno", "\x80", "("};
  std::vector<std::string> texts = {""};
  for (int round = 0; round < 4; ++round) {
    const std::size_t size = texts.size();
    for (std::size_t i = 0; i < size; ++i) {
      for (const std::string& p : pieces) texts.push_back(texts[i] + p);
    }
  }
  for (const std::string& body : texts) {
    for (std::size_t pad = 0; pad < 16; pad += 5) {
      const std::string text = std::string(pad, 'x') + body;
      const schema::Source source(text);
      const char* at = source.data();
      ASSERT_EQ(schema::EndOfDottedName(at) - at, EndOfDottedNameByBytes(at) - at) << text;
      ASSERT_EQ(schema::EndOfDottedName(at + pad) - at, EndOfDottedNameByBytes(at + pad) - at) << text;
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
      ASSERT_EQ(schema::EndOfIndentation(source.data()) - source.data(), static_cast<std::ptrdiff_t>(want))
          << spaces << " spaces before " << tail;
    }
  }
}

// The quick test of a name against the grammar's words (its size and first
// letter) never takes a word for a plain name, and each word is its own.
TEST(Chars, EveryGrammarWordIsTold) {
  std::set<schema::Word> seen;
  for (std::string_view w : schema::kWords) {
    const schema::Word word = schema::WordOf(w.data(), static_cast<std::uint32_t>(w.size()));
    EXPECT_NE(word, schema::Word::None) << w;
    EXPECT_TRUE(seen.insert(word).second) << w;
    schema::Token t;
    t.kind = schema::Tok::Ident;
    t.text = w.data();
    t.size = static_cast<std::uint32_t>(w.size());
    t.word_ = schema::Word::Unread;
    EXPECT_FALSE(t.IsPlainName()) << w;
  }
}

}  // namespace
