// Syntax and lexical error texts, exactly, with their positions.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "dump_of.h"

namespace {

// Pins down the wording and the position of the errors that schema::Parse gives for broken text.
// The rows of two tables go through one parameterized check: DumpOf parses the text, and its
// answer must equal the expected one to the last character. In the rows a syntax error is a single
// message without a line feed at its end, while lexical problems form a list with a line feed
// after each. The tests after the tables build their inputs in loops, to try token length, nesting
// depth and byte offsets.
class Errors : public testing::TestWithParam<Case> {};

TEST_P(Errors, Text) { EXPECT_EQ(DumpOf(GetParam().text), GetParam().want); }

// A macro, not a constant, because the rows join it to the literal before it: "... found \"foo\" "
// TOP becomes one literal at compile time.
#define TOP \
  "but expected [.proto element {comment|option|import|syntax|enum|service|package|message}]"
#define MSG                                                                                    \
  "but expected [message element {comment|option|field|message|enum|oneof|map|group|reserved|" \
  "extensions|extend} or \"}\"]"

const Case kSyntax[] = {
    {"TopLevelWord", "foo", "error: <input>:1:1: found \"foo\" " TOP},
    {"TopLevelAfterStatements", "syntax = \"proto3\";\n\n  42",
     "error: <input>:3:3: found \"42\" " TOP},
    {"ColumnCountsCodePoints", "/* \xc3\xa4\xc3\xb6\xe2\x82\xac */ }",
     "error: <input>:1:11: found \"}\" " TOP},
    {"NonAsciiToken", "message M {} \xc3\xa9", "error: <input>:1:14: found \"\xc3\xa9\" " TOP},
    {"QuotesAndBackslashesEscaped", "'a\"b\\\\c'",
     "error: <input>:1:1: found \"'a\\\"b\\\\\\\\c'\" " TOP},
    {"ControlCharactersEscaped", "\x01", "error: <input>:1:1: found \"\\x01\" " TOP},
    {"Backslash", "\\", "error: <input>:1:1: found \"\\\\\" " TOP},
    {"EndOfFileInBody", "message A {", "error: <input>:1:12: found \"\" " MSG},
    {"EndOfFileAfterLines", "message A {\n  int32 a = 1;\n", "error: <input>:3:1: found \"\" " MSG},
    {"DotBeforeDigitEndsAName", "option a.5 = 1;",
     "error: <input>:1:9: found \".5\" but expected [\"=\" after the option name]"},
    {"NameGoesOnAfterSpacedDot", "message M { a.b. c = 1; }",
     "error: <input>:1:20: found \"=\" but expected [field name]"},
    {"MissingFieldName", "message A { int32 = 1; }",
     "error: <input>:1:19: found \"=\" but expected [field name]"},
    {"MissingSemicolon", "message A { int32 a = 1 }",
     "error: <input>:1:25: found \"}\" but expected [\";\" after the field]"},
    {"MissingSemicolonBeforeLineFeed", "message A {\n  int32 a = 1\n}\n",
     "error: <input>:3:1: found \"}\" but expected [\";\" after the field]"},
    {"EnumValueNumberGlued", "enum E {\n  A = 1x;\n}",
     "error: <input>:2:7: malformed number \"1x\"\n"},
    {"BadBodyElement", "message A { = }", "error: <input>:1:13: found \"=\" " MSG},
    {"MessageWithoutName", "message {}",
     "error: <input>:1:9: found \"{\" but expected [message name]"},
    {"EnumElement", "enum E { 1 }",
     "error: <input>:1:10: found \"1\" but expected [enum element {comment|option|reserved|enum "
     "value} or \"}\"]"},
    {"ServiceElement", "service S { message M {} }",
     "error: <input>:1:13: found \"message\" but expected [service element {comment|option|rpc} or "
     "\"}\"]"},
    {"RpcWithoutReturns", "service S { rpc R (A) (B); }",
     "error: <input>:1:23: found \"(\" but expected [\"returns\"]"},
    {"SyntaxNotQuoted", "syntax = proto3;",
     "error: <input>:1:10: found \"proto3\" but expected [quoted syntax name, such as \"proto3\"]"},
    {"OptionValueMissing", "option a = ;",
     "error: <input>:1:12: found \";\" but expected [option value]"},
    {"AggregateColonOrBrace", "option (a) = { b 1 };",
     "error: <input>:1:18: found \"1\" but expected [\":\" or \"{\" after the field name]"},
    {"AggregateUnclosed", "option (a) = { b: 1",
     "error: <input>:1:20: found \"\" but expected [field name or \"}\"]"},
    {"EscapeGivesNul", "import \"a\\0.proto\";",
     "error: <input>:1:8: found \"\\\"a\\\\0.proto\\\"\" but expected [string whose escapes give "
     "UTF-8 text without NUL characters]"},
    {"EscapeGivesBadUtf8", "syntax = 'proto\\xff';",
     "error: <input>:1:10: found \"'proto\\\\xff'\" but expected [string whose escapes give UTF-8 "
     "text without NUL characters]"},
    {"FieldNumberNegative", "message A { int32 a = -1; }",
     "error: <input>:1:23: found \"-\" but expected [field number]"},
    {"MapWithoutValueType", "message A { map<string> m = 1; }",
     "error: <input>:1:23: found \">\" but expected [\",\" after the map key type]"},
};
INSTANTIATE_TEST_SUITE_P(Syntax, Errors, testing::ValuesIn(kSyntax), NameOf<Case>);

// One lexical problem anywhere hides the syntax errors: "oops" at 1:1 gives way to the string left
// open at 3:1. The bytes ff and fe take a column each, whereas the pair c0 af takes one, so the
// problem after it and a space is at 6. Rows with a NUL give the view its length, 13 or 6, because
// a view of the bare literal would end before the NUL.
const Case kLexical[] = {
    {"UnterminatedString", "syntax = \"proto3;\n", "error: <input>:1:10: unterminated string\n"},
    {"UnterminatedComment", "message A {}\n  /* open\n\n",
     "error: <input>:2:3: unterminated comment\n"},
    {"InvalidUtf8InComment", "// a\xff\n", "error: <input>:1:5: invalid UTF-8\n"},
    {"InvalidUtf8InString", "option a = \"\xc3\xa9\xc3\";", "error: <input>:1:14: invalid UTF-8\n"},
    {"InvalidUtf8OutsideTokens", "message \xe2\x82 A {}", "error: <input>:1:9: invalid UTF-8\n"},
    {"OverlongAndSurrogateRejected", "// \xc0\xaf \xed\xa0\x80",
     "error: <input>:1:4: invalid UTF-8\n<input>:1:6: invalid UTF-8\n"},
    {"NulCharacter", std::string_view("message A {\0}", 13),
     "error: <input>:1:12: NUL character\n"},
    {"NulInComment", std::string_view("// a\0b", 6), "error: <input>:1:5: NUL character\n"},
    {"MalformedNumber", "enum E { A = 08; }", "error: <input>:1:14: malformed number \"08\"\n"},
    {"BadExponent", "option a = 1e+;", "error: <input>:1:12: malformed number \"1e+\"\n"},
    {"InvalidEscape", "option a = \"\\q\";",
     "error: <input>:1:13: invalid escape sequence in string\n"},
    {"EveryProblemReported", "// \xff\n\"abc\nenum E { A = 09; }\n/* x",
     "error: <input>:1:4: invalid UTF-8\n<input>:2:1: unterminated string\n"
     "<input>:3:14: malformed number \"09\"\n<input>:4:1: unterminated comment\n"},
    {"LexicalWinsOverEarlierSyntaxError", "oops\n\n\"abc",
     "error: <input>:3:1: unterminated string\n"},
    // A token read ahead, past a line feed or a comment, to tell what the
    // word before it starts: its problem is reported once, in its place.
    {"ProblemsAheadOfAWordReportedOnce",
     "message M {\n  message\n  \xff x = 1;\n}\nenum E { option /* c */ 0x = 1; reserved\n 08; }",
     "error: <input>:3:3: invalid UTF-8\n<input>:5:25: malformed number \"0x\"\n"
     "<input>:6:2: malformed number \"08\"\n"},
    {"ColumnsAfterBadBytesStayInStep", "// \xff\xfe \xc3\xa9 \x80\n",
     "error: <input>:1:4: invalid UTF-8\n<input>:1:5: invalid UTF-8\n<input>:1:9: invalid UTF-8\n"},
};
INSTANTIATE_TEST_SUITE_P(Lexical, Errors, testing::ValuesIn(kLexical), NameOf<Case>);

// Of the 300 characters the message quotes 200, and the three dots stand outside the closing
// quote.
TEST(Errors, LongTokenIsCut) {
  std::string got = DumpOf(std::string(300, 'x'));
  EXPECT_EQ(got, "error: <input>:1:1: found \"" + std::string(200, 'x') + "\"... " TOP);
}

TEST(Errors, NestingDepthIsBounded) {
  std::string text;
  for (int i = 0; i < 1001; ++i) text += "message M {\n";
  EXPECT_EQ(
      DumpOf(text),
      "error: <input>:1001:1: found \"message\" but expected [fewer than 1000 nested levels]");
  // Each piece is 12 bytes with its line feed, so this drops the 1001st message and leaves 1000
  // for the loop below to close.
  text.resize(1000 * 12);
  for (int i = 0; i < 1000; ++i) text += "}";
  // "Message M\n" is 10 characters; a failed parse would start with "error: <in" instead.
  EXPECT_EQ(DumpOf(text).substr(0, 10), "Message M\n");
}

}  // namespace

// Comment and string text is checked many bytes at a time: a bad byte must be
// found, with its column, wherever it falls in such a step.
TEST(Errors, BadByteFoundAtEveryOffset) {
  // Forty offsets in a row put the bad byte at each place of a step of up to 32 bytes, wherever
  // the steps begin.
  for (std::size_t at = 0; at < 40; ++at) {
    const std::string pad(at, 'a');
    const std::string col = std::to_string(at + 3);
    for (std::string_view tail : {"", " tail of the line, long enough for more steps\nenum E {}\n"}) {
      SCOPED_TRACE("offset " + std::to_string(at) + (tail.empty() ? ", at the end" : ""));
      EXPECT_EQ(DumpOf("//" + pad + "\xff" + std::string(tail)),
                "error: <input>:1:" + col + ": invalid UTF-8\n");
      // The NUL comes from std::string(1, '\0') because a literal "\0" would be added as an empty
      // string.
      EXPECT_EQ(DumpOf("//" + pad + std::string(1, '\0') + std::string(tail)),
                "error: <input>:1:" + col + ": NUL character\n");
      EXPECT_EQ(DumpOf("/*" + pad + "\xff" + std::string(tail) + "*/"),
                "error: <input>:1:" + col + ": invalid UTF-8\n");
      // 12 characters stand before the padding, hence at + 13. The words of the long tail are no
      // statement either, but the lexical problem hides that error.
      EXPECT_EQ(DumpOf("option a = \"" + pad + "\xff\";" + std::string(tail)),
                "error: <input>:1:" + std::to_string(at + 13) + ": invalid UTF-8\n");
    }
    // Valid text of several bytes per character counts one column each.
    SCOPED_TRACE("offset " + std::to_string(at));
    // Opening marks, padding, two characters, closing marks and a space fill at + 7 columns, so
    // "?" is at at + 8; counted in bytes it would be at + 11.
    EXPECT_EQ(DumpOf("/*" + pad + "\xc3\xa9\xe2\x82\xac*/ ?"),
              "error: <input>:1:" + std::to_string(at + 8) + ": found \"?\" " TOP);
  }
}
