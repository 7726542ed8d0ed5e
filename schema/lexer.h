// Tokenizer for schema text: one token at a time, each a view into the text.
// Every byte is looked at once. A token is classified as it is scanned: its
// kind, the symbol it is, which of the grammar's words a name is, the value of
// a number; comments are checked and their lines noted on the way. Only the
// line of a token is counted; a column is worked out when an error names it.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "schema/chars.h"
#include "schema/storage.h"
#include "schema/tree.h"

namespace schema {

enum class Tok : std::uint8_t {
  End,           // end of input (text is empty)
  Ident,         // letters, digits and "_", not starting with a digit
  Int,           // decimal or 0x/0X hexadecimal digits
  Float,         // digits with a fraction and/or an exponent
  String,        // a quoted literal, quotes included, escapes not decoded
  Symbol,        // any other single character (one code point)
  LineComments,  // "//" to the end of the line, and the line comments right
                 // below it, each after white space alone: one line each
  BlockComment,  // "/*" through "*/"
};

// Which name a token is: none for a token that is no name, plain for a name
// that is none of the grammar's words (most names), else the word. The
// grammar's words stay names wherever it allows one.
enum class Word : std::uint8_t {
  None,
  Plain,
  Syntax,
  Edition,
  Package,
  Import,
  Public,
  Weak,
  Option,
  Message,
  Enum,
  Service,
  Rpc,
  Returns,
  Stream,
  Extend,
  Export,
  Local,
  Optional,
  Required,
  Repeated,
  Group,
  Map,
  Oneof,
  Reserved,
  Extensions,
  To,
  Max,
};

// The texts of the grammar's words, one for each Word after Plain, in order.
inline constexpr std::string_view kWords[] = {
    "syntax",  "edition",  "package",    "import",   "public",   "weak",   "option",
    "message", "enum",     "service",    "rpc",      "returns",  "stream", "extend",
    "export",  "local",    "optional",   "required", "repeated", "group",  "map",
    "oneof",   "reserved", "extensions", "to",       "max"};
static_assert(std::size(kWords) ==
              static_cast<std::size_t>(Word::Max) - static_cast<std::size_t>(Word::Plain));

// For each byte, the sizes of the grammar's words that start with it, a bit
// per size: a name whose first byte has no bit for its size is no word,
// without being compared.
struct WordShapes {
  std::array<std::uint16_t, 256> starting{};
};
constexpr WordShapes MakeWordShapes() {
  WordShapes shapes;
  for (std::string_view w : kWords) {
    shapes.starting[static_cast<unsigned char>(w.front())] |=
        static_cast<std::uint16_t>(1u << w.size());
  }
  return shapes;
}
inline constexpr WordShapes kWordShapes = MakeWordShapes();
static_assert([] {
  for (std::string_view w : kWords) {
    if (w.size() >= 16) return false;
  }
  return true;
}());

// Whether the name [s, s + n) has the size and the first letter of one of
// the grammar's words. Most names do not, and are known so here.
inline bool HasWordShape(const char* s, std::uint32_t n) {
  return n < 16 && (kWordShapes.starting[static_cast<unsigned char>(s[0])] >> n) & 1u;
}
// Which of the grammar's words the name [s, s + n) is, or Plain.
Word WordOf(const char* s, std::uint32_t n);

struct Token {
  // What a token of some kinds holds besides its text, in one word: an
  // Int's value (2^64 - 1 when it does not fit 64 bits); the lines of a
  // comment among the comment lines that the tokenizer notes (see Lexer):
  // where they start, and how many there are, one for each line it spans;
  // whether a String holds a backslash.
  struct CommentLines {
    std::uint32_t first;
    std::uint32_t count;
  };
  union Data {
    std::uint64_t value;
    CommentLines lines;
    bool escaped;
  };

  const char* text = nullptr;
  std::uint32_t size = 0;
  std::uint32_t line = 0;  // 1-based, of the first character
  Tok kind = Tok::End;
  Word word = Word::None;
  // A Symbol of one ASCII character: that character; otherwise 0. Not kept
  // as a char: the compiler takes a store of a char for one that may change
  // any byte, and would read the tokenizer's state again after each.
  std::uint16_t symbol = 0;
  // Where the white space before it starts, comments taken for white space:
  // the end of the last token before it that is no comment (the start of
  // the text before the first).
  const char* gap = nullptr;
  Data data{};

  std::string_view view() const { return {text, size}; }
  const char* end() const { return text + size; }
  bool Is(char c) const { return symbol == static_cast<unsigned char>(c); }
  bool Is(Word w) const { return word == w; }
  bool IsName() const { return kind == Tok::Ident; }
  // A name that is none of the grammar's words.
  bool IsPlainName() const { return word == Word::Plain; }
  bool IsComment() const { return kind >= Tok::LineComments; }
  std::uint64_t value() const { return data.value; }                // an Int
  const CommentLines& comment_lines() const { return data.lines; }  // a comment
  bool escaped() const { return data.escaped; }                     // a String
};

// How many fields the aggregate T has: the most initializers it takes, each
// of which converts to any field's type.
struct AnyField {
  template <class T>
  operator T() const;  // NOLINT: converts to every type, only in unevaluated checks
};
template <class T, class... Fields>
constexpr std::size_t FieldCount() {
  if constexpr (requires { T{Fields{}..., AnyField{}}; }) {
    return FieldCount<T, Fields..., AnyField>();
  } else {
    return sizeof...(Fields);
  }
}

// Counts columns (in code points, from 1) of positions in a text, moving
// forward from the last position asked for, so that positions met in order
// cost their distance only.
class Columns {
 public:
  // `begin` is where the first line starts (after a byte order mark).
  explicit Columns(const char* begin) : begin_(begin), line_(begin), at_(begin) {}
  std::uint32_t At(const char* p);

 private:
  const char* begin_;
  const char* line_;  // start of the line of at_
  const char* at_;
  std::uint32_t column_ = 1;  // of at_
};

// Lexical problems do not stop the tokenizer at once: each is recorded as one
// error line and scanning goes on, so that every problem of a file is
// reported. With the kMaxProblems-th problem it stops: that token and every
// later one is End.
class Lexer {
 public:
  static constexpr int kMaxProblems = 100;

  // The text must stay alive while tokens are in use. Its terminating NUL
  // stops the scanning loops, so they need no separate end check. The lines
  // of every comment are appended to `comment_lines` as it is read: of a
  // line comment the text after its slashes, of a block comment its text
  // without the marks, "/" and "*", at both ends, split at its line feeds.
  Lexer(const Source& source, Array<std::string_view>& comment_lines);

  // Stores the next token, comments included, in `t`; End at the end of
  // input, again on every later call. Names and lone symbols, most of all
  // tokens, are read here; the rest in NextRare.
  void Next(Token& t) {
    const char* q = here_.at;
    if (*q == ' ') ++q;  // the one space between most tokens
    std::uint8_t cls = ClassOf(*q);
    if (cls & (kSpace | kLineFeed)) [[unlikely]] {
      for (;;) {
        q = SkipSpaces(q);
        if (*q != '\n') break;
        ++here_.line;
        q = EndOfIndentation(q + 1);
      }
      cls = ClassOf(*q);
    }
    if (cls & kIdentStart) return LexName(t, q);
    if (cls & kLoneSymbol) return LexSymbol(t, q);
    if (*q == '.' && !IsDigit(q[1])) return LexSymbol(t, q);
    here_.at = q;
    NextRare(t, q);
  }

  // Goes on at `at`, on the line of the token read last: the parser read
  // the text up to there itself, up to the end of a token that is no
  // comment.
  void SkipTo(const char* at) { here_.at = here_.gap = at; }

  bool failed() const { return problems_ > 0; }
  // One line per problem, each "<input>:LINE:COLUMN: <problem>\n".
  const std::string& errors() const { return errors_; }
  // Where the first line starts: the text, after a byte order mark.
  const char* begin() const { return begin_; }

 private:
  // Where the tokenizer is: at the next byte to read, on a line, after the
  // last token that is no comment (where the gap of the next token starts).
  struct Cursor {
    const char* at;
    std::uint32_t line;
    const char* gap;  // not beside `at`, so that the compiler stores each on its own
  };
  struct Details {
    Word word = Word::None;
    std::uint16_t symbol = 0;
    Token::Data data{};
  };
  // The one way a token is stored: every field of `t` is set, those that its
  // kind does not use to their empty values.
  static void Store(Token& t, Tok kind, const char* text, const char* end, std::uint32_t line,
                    const char* gap, const Details& details) {
    t.text = text;
    t.size = static_cast<std::uint32_t>(end - text);
    t.line = line;
    t.kind = kind;
    t.word = details.word;
    t.symbol = details.symbol;
    t.gap = gap;
    t.data = details.data;
    static_assert(FieldCount<Token>() == 8, "every field of a token is set here");
  }
  // Stores a token that is no comment, read from `at` to `end`, and goes on
  // after it.
  void Take(Token& t, Tok kind, const char* at, const char* end, const Details& details) {
    Store(t, kind, at, end, here_.line, here_.gap, details);
    here_.at = end;
    here_.gap = end;
  }

  // One function for each kind of token, from its first byte at `at`. The
  // kinds that most tokens are of, inline:
  void LexName(Token& t, const char* at) {
    const char* end = EndOfName(at + 1);
    if (HasWordShape(at, static_cast<std::uint32_t>(end - at))) [[unlikely]]
      return LexWordShapedName(t, at, end);
    Take(t, Tok::Ident, at, end, {.word = Word::Plain});
  }
  // The rest of LexName for a name of the shape of one of the grammar's
  // words. It is in words.cc, beside WordOf, so that LexName calls it only
  // as its last step and keeps no registers for it.
  void LexWordShapedName(Token& t, const char* at, const char* end);
  // A character that always stands alone, or a "." that starts no number.
  void LexSymbol(Token& t, const char* at) {
    Take(t, Tok::Symbol, at, at + 1, {.symbol = static_cast<unsigned char>(*at)});
  }
  // The rarer kinds: the token at `at` that starts with neither a letter nor
  // a lone symbol: a number, a "/", a quote, a character beyond ASCII, or
  // the end. A bad byte is reported and skipped. Only these report
  // problems, so the stop after the kMaxProblems-th is checked here alone.
  void NextRare(Token& t, const char* at);
  // NextRare before that check: false when it skipped a bad byte and stored
  // no token.
  bool LexRare(Token& t, const char* at);
  // A number, at a digit or at a "." before one. Nearly all are decimal
  // digits alone; a number that goes on (hex digits, a fraction, an
  // exponent, letters glued to it), has a leading zero or more than 19
  // digits is read on from where its digits end.
  void LexNumber(Token& t, const char* at);
  void LexString(Token& t, const char* at);
  void LexLineComments(Token& t, const char* at);
  void LexBlockComment(Token& t, const char* at);

  void Problem(std::uint32_t line, const char* at, std::string_view what,
               std::string_view token = {});
  // Checks the non-ASCII or NUL byte at `at` inside a comment or string and
  // returns the first byte after it.
  const char* CheckByte(const char* at);
  // The end of the text of a line comment that goes on at `from`: its line
  // feed, or the end of the input. Its bytes are checked on the way.
  const char* EndOfLineComment(const char* from);
  void AddCommentLine(const char* from, const char* to) {
    comment_lines_.push_back(std::string_view(from, static_cast<std::size_t>(to - from)));
  }

  Cursor here_;
  const char* end_;
  const char* begin_;
  int problems_ = 0;
  bool stopped_ = false;
  std::string errors_;
  Array<std::string_view>& comment_lines_;
  Columns columns_;
};

// Length of the valid UTF-8 sequence of two to four bytes at `at`, or 0.
std::size_t Utf8Length(const unsigned char* at, const unsigned char* end);

}  // namespace schema
