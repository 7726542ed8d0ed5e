// Hostile inputs end in a result or a bounded error, never a crash, a hang
// or a deep recursion.
#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>

#include "dump_of.h"
#include "schema/parse.h"

namespace {

// Feeds the schema reader huge, deeply nested or senseless texts and checks that it comes back
// with a tree or with an error of limited size. The table rows hold functions that build their
// texts, and one parameterized test parses each text and compares the start of the error, or
// expects success. The tests after the table also look into the tree, at names, types, lines and
// columns.
std::string Repeat(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// The seed is fixed and the C++ standard lays down what std::mt19937 yields, so the noise is the
// same in each run and a failure can be repeated.
std::string Noise(std::size_t size) {
  std::mt19937 random(12345);
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>(random() & 0xFF);
  return out;
}

// Holds a function instead of the text, so that a text of many megabytes is built when its test
// runs, not for the whole table at start-up.
struct Stress {
  const char* name;
  std::function<std::string()> make;
  // Empty: the text must parse. Otherwise the error must start with this.
  std::string_view error_start;
};

std::ostream& operator<<(std::ostream& os, const Stress& s) { return os << s.name; }

class Robustness : public testing::TestWithParam<Stress> {};

TEST_P(Robustness, EndsCleanly) {
  const std::string text = GetParam().make();
  schema::ParseResult r = schema::Parse(text);
  // An empty error_start would match the start of whatever error came, so success has to be told
  // apart here, before the comparison.
  if (GetParam().error_start.empty()) {
    EXPECT_TRUE(r.ok()) << r.error.substr(0, 300);
    return;
  }
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error.substr(0, GetParam().error_start.size()), GetParam().error_start)
      << r.error.substr(0, 300);
  // Bounded: at most 100 problem lines and one closing line.
  EXPECT_LE(std::count(r.error.begin(), r.error.end(), '\n'), 101);
  // 30,300 bytes in sum, so a token of a million characters must be cut before it is quoted.
  EXPECT_LE(r.error.size(), 101u * 300u);
}

// The columns show that 1000 levels are let in and the next is not. "message A{" is 10 characters,
// so the 1001st starts at 10001. With groups the outer message is a level too: after its 11
// characters come 999 groups of 22, then 9 more characters, and "group" is at 21999. The lists
// likewise have one brace around 999 brackets. DeepestAllowedNesting uses up the limit with 999
// messages and an enum.
const Stress kStress[] = {
    {"MillionNestedMessages", [] { return Repeat("message A{", 1'000'000); },
     "<input>:1:10001: found \"message\" but expected [fewer than 1000 nested levels]"},
    {"MillionNestedGroups",
     [] { return "message M {" + Repeat("optional group G = 1 {", 1'000'000); },
     "<input>:1:21999: found \"group\" but expected [fewer than 1000 nested levels]"},
    {"MillionNestedAggregates", [] { return "option (a) = " + Repeat("{a", 1'000'000); },
     "<input>:1:2014: found \"{\" but expected [fewer than 1000 nested levels]"},
    {"MillionNestedLists", [] { return "option (a) = {a:" + Repeat("[", 1'000'000); },
     "<input>:1:1016: found \"[\" but expected [fewer than 1000 nested levels]"},
    {"MillionOpenParentheses", [] { return "option " + Repeat("(", 1'000'000); },
     "<input>:1:9: found \"(\" but expected [extension name]"},
    {"DeepestAllowedNesting",
     [] { return Repeat("message A{", 999) + "enum E{V=0;}" + Repeat("}", 999); }, ""},
    {"MillionCharacterIdentifier", [] { return "message " + std::string(1'000'000, 'a') + " {}"; },
     ""},
    {"MillionCharacterIdentifierAtTopLevel", [] { return std::string(1'000'000, 'a'); },
     "<input>:1:1: found \"aaaa"},
    {"MillionDigitNumber", [] { return "enum E { A = " + std::string(1'000'000, '7') + "; }"; },
     "<input>:1:14: found \"7777"},
    {"BinaryNoise", [] { return Noise(1 << 20); }, "<input>:"},
    {"AllNul", [] { return std::string(1 << 20, '\0'); }, "<input>:1:1: NUL character\n"},
    {"AllInvalidUtf8", [] { return std::string(1 << 20, '\xff'); }, "<input>:1:1: invalid UTF-8\n"},
    {"ManyUnterminatedStrings", [] { return Repeat("'\n", 100'000); },
     "<input>:1:1: unterminated string\n<input>:2:1: unterminated string\n"},
    {"UnterminatedCommentOverAMillionLines", [] { return "/*" + std::string(1'000'000, '\n'); },
     "<input>:1:1: unterminated comment\n"},
    {"ManyStatementsAndComments",
     [] { return Repeat("// c\nmessage M { int32 a = 1; /* b */ }\n\n", 100'000); }, ""},
    {"LongLineOfManyTokens",
     [] {
       return "message M {" + Repeat("int32 a = 1; // x\n", 1) + Repeat("int32 b = 2; ", 200'000) +
              "}";
     },
     ""},
    {"MillionAdjacentLineComments", [] { return Repeat("//\n", 1'000'000); }, ""},
};
INSTANTIATE_TEST_SUITE_P(Inputs, Robustness, testing::ValuesIn(kStress), NameOf<Stress>);

TEST(Robustness, HundredMegabyteFile) {
  // One long block comment, then a declaration: the size alone costs little.
  std::string text = "/*" + std::string(100u << 20, 'x') + "*/\n\nmessage A { int32 b = 1; }\n";
  schema::ParseResult r = schema::Parse(std::move(text));
  ASSERT_TRUE(r.ok()) << r.error;
  // The comment is an element too, so the message is the second one.
  ASSERT_EQ(r.file->elements().size(), 2u);
  EXPECT_EQ(r.file->elements()[1].name(), "A");
  EXPECT_EQ(r.file->elements()[1].line(), 3u);
}

TEST(Robustness, NamesLongerThanARecordHoldsAreWhole) {
  // Names of more than 8 MB do not fit an element's size field and are kept
  // apart; the tree must still give them whole, as names and as types.
  const std::string name(9u << 20, 'n');
  // Another letter than in the name, so that a name given in place of the type cannot pass.
  const std::string type(9u << 20, 't');
  schema::ParseResult r = schema::Parse("message " + name + " { " + type + " " + name + " = 1; }");
  ASSERT_TRUE(r.ok()) << r.error;
  const schema::Node message = r.file->elements()[0];
  EXPECT_EQ(message.name(), name);
  const schema::Node field = message.children()[0];
  EXPECT_EQ(field.name(), name);
  EXPECT_EQ(field.type(), type);
  EXPECT_EQ(field.number(), 1);
}

TEST(Robustness, ColumnsOnALongLineAreExact) {
  std::string text = "message M {" + Repeat("int32 b = 2; ", 100'000) + "}";
  schema::ParseResult r = schema::Parse(text);
  ASSERT_TRUE(r.ok()) << r.error;
  const schema::Node& last = r.file->elements()[0].children().back();
  // The first field starts at 12, after "message M {", and each takes 13 characters with its
  // space, so the last of 100,000 is at 1,299,999.
  EXPECT_EQ(last.column(), 12u + 13u * 99'999u);
}

}  // namespace
