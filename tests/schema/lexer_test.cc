// The tokenizer: what each token holds, every field set anew for each, and
// where it stops.
#include "schema/lexer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "schema/storage.h"
#include "schema/tree.h"

namespace {

// The tokens of a text up to and with its End, the comment lines in `lines`.
struct Lexed {
  explicit Lexed(std::string_view text) : source(text), lexer(source, lines) {
    for (;;) {
      schema::Token& t = tokens.emplace_back();
      lexer.Next(t);
      if (t.kind == schema::Tok::End) break;
    }
  }
  schema::Source source;
  schema::Array<std::string_view> lines;
  schema::Lexer lexer;
  std::vector<schema::Token> tokens;
};

TEST(Lexer, TokensHoldTheirKindWordSymbolAndValue) {
  const Lexed lexed("message M { int32 x = 0x1F; }");
  const std::vector<schema::Token>& t = lexed.tokens;
  ASSERT_EQ(t.size(), 10u);
  EXPECT_EQ(t[0].kind, schema::Tok::Ident);
  EXPECT_EQ(t[0].word, schema::Word::Message);
  EXPECT_EQ(t[1].word, schema::Word::Plain);
  EXPECT_TRUE(t[2].Is('{'));
  EXPECT_EQ(t[2].word, schema::Word::None);
  EXPECT_EQ(t[6].kind, schema::Tok::Int);
  EXPECT_EQ(t[6].value(), 31u);
  EXPECT_EQ(t[6].symbol, 0u);
  EXPECT_EQ(t[6].word, schema::Word::None);
  EXPECT_EQ(t[9].kind, schema::Tok::End);
  EXPECT_EQ(t[4].gap, t[3].end());  // " x" follows "int32"
}

// A comment holds no symbol, though the token before it was one: the ";"
// before a comment on its line is no ";" of the comment.
TEST(Lexer, CommentAfterASymbolIsNoSymbol) {
  const Lexed lexed("a; // c\n/* d */ b");
  const std::vector<schema::Token>& t = lexed.tokens;
  ASSERT_EQ(t.size(), 6u);
  EXPECT_TRUE(t[1].Is(';'));
  for (const schema::Token* comment : {&t[2], &t[3]}) {
    EXPECT_TRUE(comment->IsComment());
    EXPECT_FALSE(comment->Is(';'));
    EXPECT_EQ(comment->symbol, 0u);
    EXPECT_EQ(comment->word, schema::Word::None);
    EXPECT_EQ(comment->gap, t[1].end());  // a comment is no token to have a gap after
  }
  EXPECT_EQ(t[4].gap, t[1].end());
}

// Line comments on the lines right below one another are one token, a line
// each among the comment lines; a blank line, or a token between, parts
// them.
TEST(Lexer, LineCommentsBelowOneAnotherAreOneToken) {
  const Lexed lexed("// a\n  /// b\n\t// c\n\n// d\nx // e\n//f");
  const std::vector<schema::Token>& t = lexed.tokens;
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(t[0].kind, schema::Tok::LineComments);
  EXPECT_EQ(t[0].comment_lines().first, 0u);
  EXPECT_EQ(t[0].comment_lines().count, 3u);
  EXPECT_EQ(t[1].comment_lines().first, 3u);
  EXPECT_EQ(t[1].comment_lines().count, 1u);
  EXPECT_EQ(t[1].line, 5u);
  EXPECT_EQ(t[3].comment_lines().count, 2u);  // "// e" and "//f" below it
  const std::vector<std::string_view> lines(lexed.lines.data(),
                                            lexed.lines.data() + lexed.lines.size());
  EXPECT_EQ(lines, (std::vector<std::string_view>{" a", " b", " c", " d", " e", "f"}));
}

TEST(Lexer, BlockCommentLinesLoseTheMarksAtBothEnds) {
  const Lexed lexed("/** a\n * b\n */ x /**/");
  const std::vector<schema::Token>& t = lexed.tokens;
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[0].comment_lines().count, 3u);
  EXPECT_EQ(t[2].comment_lines().count, 1u);
  const std::vector<std::string_view> lines(lexed.lines.data(),
                                            lexed.lines.data() + lexed.lines.size());
  EXPECT_EQ(lines, (std::vector<std::string_view>{" a", " * b", " ", ""}));
}

TEST(Lexer, NumbersAreConvertedAsTheyAreRead) {
  struct Row {
    const char* text;
    schema::Tok kind;
    std::uint64_t value;
  };
  constexpr std::uint64_t kTooLarge = ~std::uint64_t{0};
  const Row rows[] = {
      {"0", schema::Tok::Int, 0},
      {"010", schema::Tok::Int, 10},
      {"0x1F", schema::Tok::Int, 31},
      {"0XfF", schema::Tok::Int, 255},
      {"18446744073709551615", schema::Tok::Int, 18446744073709551615u},
      {"18446744073709551616", schema::Tok::Int, kTooLarge},
      {"000000000000000000000000000001", schema::Tok::Int, 1},
      {"0x10000000000000000", schema::Tok::Int, kTooLarge},
      {"1.5", schema::Tok::Float, 0},
      {".5e3", schema::Tok::Float, 0},
  };
  for (const Row& row : rows) {
    const Lexed lexed(row.text);
    ASSERT_EQ(lexed.tokens.size(), 2u) << row.text;
    EXPECT_FALSE(lexed.lexer.failed()) << row.text;
    EXPECT_EQ(lexed.tokens[0].kind, row.kind) << row.text;
    EXPECT_EQ(lexed.tokens[0].size, std::string_view(row.text).size()) << row.text;
    if (row.kind == schema::Tok::Int) {
      EXPECT_EQ(lexed.tokens[0].value(), row.value) << row.text;
    }
  }
}

// With its last problem the tokenizer stops: the token it was reading and
// every one after it is End, names, numbers and symbols among them.
TEST(Lexer, StopsAfterTheLastProblem) {
  std::string text;
  for (int i = 0; i < schema::Lexer::kMaxProblems - 1; ++i) text += "08 x ";
  const Lexed before(text + "name 1 ;");
  EXPECT_EQ(before.tokens.size(), 2u * (schema::Lexer::kMaxProblems - 1) + 4);
  const Lexed at_limit(text + "08 name 1 ; \"s\" // c\n");
  EXPECT_TRUE(at_limit.lexer.failed());
  ASSERT_EQ(at_limit.tokens.size(), 2u * (schema::Lexer::kMaxProblems - 1) + 1);
  EXPECT_EQ(at_limit.tokens.back().kind, schema::Tok::End);
  const std::string& errors = at_limit.lexer.errors();
  EXPECT_TRUE(
      errors.ends_with("<input>: too many problems; the rest of the input was not checked\n"))
      << errors;
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), schema::Lexer::kMaxProblems + 1);
}

}  // namespace
