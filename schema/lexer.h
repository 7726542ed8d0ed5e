// Tokenizer for schema text: one token at a time, each a view into the text.
// Every byte is looked at once: names are told apart from the words the
// grammar knows as they are scanned, numbers get their value, comments are
// checked and split into lines on the way. Only the line of a token is
// counted; a column is worked out when an error names it.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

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

// The names the grammar treats specially (they stay names wherever it
// allows one).
enum class Word : std::uint8_t {
  Unread,  // a name not yet looked up (see Token::word)
  None,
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

template <std::size_t N>
bool SameWord(const char* s, const char (&word)[N]) {
  return std::memcmp(s, word, N - 1) == 0;
}

// Which of the grammar's words the name [s, s + n) is (a word added here is
// added to kWords too).
inline Word WordOf(const char* s, std::uint32_t n) {
  switch (n) {
    case 2:
      return SameWord(s, "to") ? Word::To : Word::None;
    case 3:
      if (SameWord(s, "map")) return Word::Map;
      if (SameWord(s, "max")) return Word::Max;
      if (SameWord(s, "rpc")) return Word::Rpc;
      return Word::None;
    case 4:
      if (SameWord(s, "enum")) return Word::Enum;
      if (SameWord(s, "weak")) return Word::Weak;
      return Word::None;
    case 5:
      if (SameWord(s, "group")) return Word::Group;
      if (SameWord(s, "oneof")) return Word::Oneof;
      if (SameWord(s, "local")) return Word::Local;
      return Word::None;
    case 6:
      switch (s[0]) {
        case 'o':
          return SameWord(s, "option") ? Word::Option : Word::None;
        case 'i':
          return SameWord(s, "import") ? Word::Import : Word::None;
        case 's':
          if (SameWord(s, "syntax")) return Word::Syntax;
          return SameWord(s, "stream") ? Word::Stream : Word::None;
        case 'e':
          if (SameWord(s, "extend")) return Word::Extend;
          return SameWord(s, "export") ? Word::Export : Word::None;
        case 'p':
          return SameWord(s, "public") ? Word::Public : Word::None;
        default:
          return Word::None;
      }
    case 7:
      switch (s[0]) {
        case 'm':
          return SameWord(s, "message") ? Word::Message : Word::None;
        case 'p':
          return SameWord(s, "package") ? Word::Package : Word::None;
        case 's':
          return SameWord(s, "service") ? Word::Service : Word::None;
        case 'r':
          return SameWord(s, "returns") ? Word::Returns : Word::None;
        case 'e':
          return SameWord(s, "edition") ? Word::Edition : Word::None;
        default:
          return Word::None;
      }
    case 8:
      if (s[0] == 'o') return SameWord(s, "optional") ? Word::Optional : Word::None;
      if (s[0] != 'r' || s[1] != 'e') return Word::None;
      if (SameWord(s, "repeated")) return Word::Repeated;
      if (SameWord(s, "required")) return Word::Required;
      return SameWord(s, "reserved") ? Word::Reserved : Word::None;
    case 10:
      return SameWord(s, "extensions") ? Word::Extensions : Word::None;
    default:
      return Word::None;
  }
}

// The texts of the grammar's words, one for each Word after None, as WordOf
// tells them.
inline constexpr std::string_view kWords[] = {
    "syntax",   "edition",  "package",  "import", "public", "weak",     "option",     "message", "enum",
    "service",  "rpc",      "returns",  "stream", "extend", "export",   "local",      "optional", "required",
    "repeated", "group",    "map",      "oneof",  "reserved", "extensions", "to",      "max"};
static_assert(std::size(kWords) == static_cast<std::size_t>(Word::Max) - static_cast<std::size_t>(Word::None));

// For each size of name, the first letters that the grammar's words of that
// size start with, a bit per letter.
constexpr std::array<std::uint32_t, 11> MakeWordStarts() {
  std::array<std::uint32_t, 11> starts{};
  for (std::string_view w : kWords) starts[w.size()] |= 1u << (w[0] - 'a');
  return starts;
}
inline constexpr std::array<std::uint32_t, 11> kWordStarts = MakeWordStarts();

// Where the number at `at` (a digit) ends when it is a plain decimal: up to
// 18 digits, as nearly all numbers are, without a leading zero, a fraction,
// an exponent or letters glued to it; its value in `value`. Null otherwise.
inline const char* EndOfPlainDecimal(const char* at, std::uint64_t& value) {
  const char* q = at;
  std::uint64_t v = 0;
  while (IsDigit(*q)) v = v * 10 + static_cast<unsigned>(*q++ - '0');
  if (q - at > 18 || (ClassOf(*q) & kIdentStart) || *q == '.' || (*at == '0' && q - at != 1)) return nullptr;
  value = v;
  return q;
}

struct Token {
  const char* text = nullptr;
  // Where the white space before it starts: the end of the token before it
  // (for a significant token after comments, the parser sets it to the end
  // of the one before those).
  const char* gap = nullptr;
  std::uint32_t size = 0;
  std::uint32_t line = 0;      // 1-based, of the first character
  std::uint32_t end_line = 0;  // comments: the line of the last character
  Tok kind = Tok::End;
  // An Ident: which of the grammar's words it is. Looked up when first
  // asked: most names are never asked.
  mutable Word word_ = Word::None;
  // A Symbol of one ASCII character: that character; otherwise 0. Not kept
  // as a char: the compiler takes a store of a char for one that may change
  // any byte, and would read the tokenizer's state again after each.
  std::uint16_t symbol = 0;
  // An Int: its value does not fit 64 bits. A String: it holds a backslash.
  bool flag = false;
  // An Int: its value. A LineComment: where its text starts after the
  // slashes, from its first byte.
  std::uint64_t value = 0;

  std::string_view view() const { return {text, size}; }
  const char* end() const { return text + size; }
  bool Is(char c) const { return symbol == static_cast<unsigned char>(c); }
  Word word() const {
    if (word_ == Word::Unread) word_ = WordOf(text, size);
    return word_;
  }
  bool Is(Word w) const { return word() == w; }
  // Whether it is a name that is none of the grammar's words. Most names,
  // field types among them, are known so by their size and first letter
  // alone, without being looked up.
  bool IsPlainName() const {
    if (kind != Tok::Ident) return false;
    if (word_ == Word::Unread) {
      const auto letter = static_cast<unsigned>(static_cast<unsigned char>(text[0]) - 'a');
      if (size >= kWordStarts.size() || letter >= 26 || !((kWordStarts[size] >> letter) & 1u)) word_ = Word::None;
    }
    return word() == Word::None;
  }
  bool IsComment() const { return kind >= Tok::LineComment; }
};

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

// Lexical problems do not stop the tokenizer: each is recorded as one error
// line and scanning goes on, so that every problem of a file is reported. After
// kMaxProblems problems it stops and reports End.
class Lexer {
 public:
  static constexpr int kMaxProblems = 100;

  // The text must stay alive while tokens are in use. Its terminating NUL
  // stops the scanning loops, so they need no separate end check.
  explicit Lexer(const Source& source);

  // Stores the next token, comments included, in `t`; End at the end of
  // input, again on every later call. Names and lone symbols, most of all
  // tokens, are read here; the rest, and the end of the input, in NextOther.
  void Next(Token& t) {
    const char* q = p_;
    t.gap = q;
    for (;;) {
      while (ClassOf(*q) & kSpace) ++q;
      if (*q != '\n') break;
      ++q;
      ++line_;
    }
    t.text = q;
    t.line = line_;
    const std::uint8_t cls = ClassOf(*q);
    if (cls & kIdentStart) {
      const char* s = q;
      q = EndOfName(q + 1);
      p_ = q;
      t.size = static_cast<std::uint32_t>(q - s);
      t.kind = Tok::Ident;
      t.symbol = 0;
      t.word_ = Word::Unread;
      return;
    }
    if (cls & kDigit) {
      // A plain decimal number, as nearly all are, is read here; LexNumber
      // reads it again when it is something else.
      std::uint64_t v = 0;
      if (const char* end = EndOfPlainDecimal(q, v); end != nullptr) {
        p_ = end;
        t.size = static_cast<std::uint32_t>(end - q);
        t.kind = Tok::Int;
        t.symbol = 0;
        t.word_ = Word::None;
        t.flag = false;
        t.value = v;
        return;
      }
    }
    if (cls & kLoneSymbol) {
      p_ = q + 1;
      t.size = 1;
      t.kind = Tok::Symbol;
      t.symbol = static_cast<unsigned char>(*q);
      t.word_ = Word::None;
      return;
    }
    p_ = q;
    if (*q == '.' && !IsDigit(q[1])) {  // the dot of a dotted name, not a number
      p_ = q + 1;
      t.size = 1;
      t.kind = Tok::Symbol;
      t.symbol = '.';
      t.word_ = Word::None;
      return;
    }
    if (*q == '/' && q[1] == '/') return LexLineComment(t);
    NextOther(t);
  }

  // Reads the line comments that stand, after white space alone, on the
  // lines right below the line comment read last, one line after another,
  // and appends the text of each after its slashes to `lines`. Gives how
  // many it read, and where the last of them starts in `last`; with none,
  // all is as it was.
  std::size_t NextLineComments(Array<std::string_view>& lines, const char*& last) {
    // Most runs are of one line: the next line is looked at here.
    const char* next = EndOfIndentation(p_ + 1);
    if (*p_ != '\n' || next[0] != '/' || next[1] != '/') return 0;
    return ReadLineComments(next, lines, last);
  }

  // Goes on from `at`, where a token ends on the line the last token read
  // is on.
  void MoveTo(const char* at) { p_ = at; }
  // Where the tokenizer is, to come back to after reading ahead: the tokens
  // read meanwhile are read again from there, and their problems recorded
  // then, not while reading ahead (see Quiet).
  struct Mark {
    const char* at;
    std::uint32_t line;
    int problems;
    bool stopped;
  };
  Mark Here() const { return {p_, line_, problems_, stopped_}; }
  void Back(const Mark& mark) {
    p_ = mark.at;
    line_ = mark.line;
    problems_ = mark.problems;
    stopped_ = mark.stopped;
  }
  // While on, problems are counted (the tokenizer stops where it would) but
  // not written down.
  void Quiet(bool on) { quiet_ = on; }
  // Stores in `t` the lone symbol at `at` as Next would, for a scan that found
  // it on the line of the token read last, after white space from `gap` on.
  void SymbolAt(Token& t, const char* gap, const char* at) {
    t.gap = gap;
    t.text = at;
    t.line = line_;
    t.size = 1;
    t.kind = Tok::Symbol;
    t.symbol = static_cast<unsigned char>(*at);
    t.word_ = Word::None;
    p_ = at + 1;
  }

  // The line that the text goes on at.
  std::uint32_t line() const { return line_; }
  bool failed() const { return problems_ > 0; }
  // One line per problem, each "<input>:LINE:COLUMN: <problem>\n".
  const std::string& errors() const { return errors_; }
  // Where the first line starts: the text, after a byte order mark.
  const char* begin() const { return begin_; }
  // The line feeds inside the block comment read last, in order.
  const std::vector<const char*>& breaks() const { return breaks_; }

 private:
  void Problem(std::uint32_t line, const char* at, std::string_view what, std::string_view token = {});
  // Reads the token at p_ (white space skipped) that is not a name or a lone
  // symbol, or the end. A bad byte is reported and skipped.
  void NextOther(Token& t);
  // Checks the non-ASCII or NUL byte at `at` inside a comment or string and
  // returns the first byte after it.
  const char* CheckByte(const char* at);
  // Checks the bytes of a line comment from `from` up to its line feed (or
  // the end); returns where it stopped.
  const char* CheckLine(const char* from);

  void LexNumber(Token& t);
  void LexString(Token& t);
  void LexLineComment(Token& t);
  // NextLineComments, from the first of the comments, at `from`.
  std::size_t ReadLineComments(const char* from, Array<std::string_view>& lines, const char*& last);
  // The end of the text of a line comment that goes on at `from`: its line
  // feed, or the end of the input. Its bytes are checked on the way.
  const char* EndOfLineComment(const char* from);
  void LexBlockComment(Token& t);

  const char* p_;
  const char* end_;
  const char* begin_;
  std::uint32_t line_ = 1;
  int problems_ = 0;
  bool stopped_ = false;
  bool quiet_ = false;
  std::string errors_;
  std::vector<const char*> breaks_;
  Columns columns_;
};

// Length of the valid UTF-8 sequence of two to four bytes at `at`, or 0.
std::size_t Utf8Length(const unsigned char* at, const unsigned char* end);

}  // namespace schema
