// Tokenizer for schema text: turns the source into tokens that are views into
// it, keeping comments, and tracking line and column as it moves.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "schema/chars.h"
#include "schema/tree.h"

namespace schema {

enum class Tok : std::uint8_t {
  End,           // end of input (text is empty)
  Ident,         // letters, digits and "_", not starting with a digit
  Int,           // decimal or 0x/0X hexadecimal digits
  Float,         // digits with a fraction and/or an exponent
  String,        // a quoted literal, quotes included, escapes not decoded
  Symbol,        // any other single character (one code point)
  LineComment,   // "//" up to, not including, the line feed
  BlockComment,  // "/*" through "*/"
};

struct Token {
  std::string_view text;
  std::uint32_t line = 0;      // 1-based
  std::uint32_t column = 0;    // 1-based, in code points
  std::uint32_t end_line = 0;  // line of the token's last character
  Tok kind = Tok::End;
  char symbol = 0;  // Symbol tokens of one ASCII character: that character; otherwise 0

  bool Is(char c) const { return symbol == c; }
  bool Is(std::string_view word) const { return kind == Tok::Ident && text == word; }
  bool IsComment() const { return kind == Tok::LineComment || kind == Tok::BlockComment; }
};

// Lexical problems do not stop the tokenizer: each is recorded as one error
// line and scanning goes on, so that every problem of a file is reported. After
// kMaxProblems problems it stops and reports End.
class Lexer {
 public:
  static constexpr int kMaxProblems = 100;

  // The text must stay alive while tokens are in use. Its terminating NUL
  // stops the scanning loops, so they need no separate end check.
  explicit Lexer(const Source& source);

  // Stores the next token in `out`; End at the end of input, again on every
  // later call. The token is built in place, field by field. Names and lone
  // symbols, most of all tokens, are read here; the rest, and the end of the
  // input, in NextOther.
  void Next(Token& out) {
    for (;;) {
      const char* q = p_;
      for (;;) {
        while (ClassOf(*q) & kSpace) ++q;
        if (*q != '\n') break;
        ++q;
        NewLine(q);
      }
      p_ = q;
      const std::uint8_t cls = ClassOf(*q);
      if ((cls & (kIdentStart | kLoneSymbol)) == 0 || stopped_) {
        if (NextOther(out)) return;
        continue;  // a bad byte was reported and skipped
      }
      const char* s = q++;
      if (cls & kIdentStart) {
        while (IsIdentChar(*q)) ++q;
      }
      p_ = q;
      out_ = &out;
      Make(cls & kIdentStart ? Tok::Ident : Tok::Symbol, s, q, line_, ColumnAt(s));
      return;
    }
  }


  bool failed() const { return problems_ > 0; }
  // One line per problem, each "<input>:LINE:COLUMN: <problem>\n".
  const std::string& errors() const { return errors_; }

 private:
  // Columns count code points: the bytes since the line's start, less the
  // bytes already scanned on this line that do not start one.
  std::uint32_t ColumnAt(const char* at) const {
    return static_cast<std::uint32_t>(at - line_start_) - wide_ + 1;
  }
  void NewLine(const char* line_start) {
    ++line_;
    line_start_ = line_start;
    wide_ = 0;
  }
  void Problem(std::uint32_t line, std::uint32_t column, std::string_view what,
               std::string_view token = {});
  // Reads the token at p_ (white space skipped) that is not a name or a lone
  // symbol, or the end; false when only a bad byte was reported and skipped.
  bool NextOther(Token& out);
  // Checks the non-ASCII or NUL byte at `at` inside a comment or string and
  // returns the first byte after it.
  const char* CheckByte(const char* at);
  const char* SkipInvalid(const char* at, std::size_t length);
  // Checks the bytes of [from, to) up to the first line feed; returns where
  // it stopped: at that line feed, or at `to`.
  const char* CheckText(const char* from, const char* to);

  void LexNumber(const char* start, std::uint32_t column);
  void LexString(const char* start, std::uint32_t column);
  void LexLineComment(const char* start, std::uint32_t column);
  void LexBlockComment(const char* start, std::uint32_t column);
  // Stores a token in *out_.
  void Make(Tok kind, const char* start, const char* stop, std::uint32_t line,
            std::uint32_t column) const {
    Token& t = *out_;
    t.text = std::string_view(start, static_cast<std::size_t>(stop - start));
    t.line = line;
    t.column = column;
    t.end_line = line_;
    t.kind = kind;
    t.symbol = kind == Tok::Symbol && stop - start == 1 ? *start : '\0';
  }

  Token* out_ = nullptr;  // where the token being read goes
  const char* p_;
  const char* end_;
  std::uint32_t line_ = 1;
  const char* line_start_;
  std::uint32_t wide_ = 0;  // scanned bytes of this line that start no code point
  int problems_ = 0;
  bool stopped_ = false;
  std::string errors_;
};

// Length of the valid UTF-8 sequence of two to four bytes at `at`, or 0.
std::size_t Utf8Length(const unsigned char* at, const unsigned char* end);

}  // namespace schema
