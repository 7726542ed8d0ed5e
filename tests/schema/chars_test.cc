// The scans for the end of a name and of an indentation agree with the
// character classes, wherever they end within a step of the scan.
#include "schema/chars.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
