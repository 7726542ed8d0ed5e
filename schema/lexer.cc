#include "schema/lexer.h"

#include <cstring>

#include "schema/text.h"

namespace schema {
namespace {

// Decimal digits that do not fit 64 bits: there are 20 or more of them
// (fewer always fit), counted without leading zeros.
bool AboveUint64(const char* from, const char* to) {
  while (from < to && *from == '0') ++from;
  constexpr std::string_view kMax = "18446744073709551615";
  const std::string_view digits(from, static_cast<std::size_t>(to - from));
  return digits.size() > kMax.size() || (digits.size() == kMax.size() && digits > kMax);
}

// The text of a block comment from `at` on, its leading marks ("/" and "*")
// left out, up to `limit`.
const char* AfterMarks(const char* at, const char* limit) {
  while (at < limit && (*at == '/' || *at == '*')) ++at;
  return at;
}

inline bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }
inline bool IsPlain(char c) { return static_cast<signed char>(c) > 0; }  // ASCII, not NUL

// The last line feed in [from, to), or null; searched from the back, so that
// it costs the distance from `to` to the start of its line.
const char* LastLineFeed(const char* from, const char* to) {
  while (to != from) {
    if (*--to == '\n') return to;
  }
  return nullptr;
}

}  // namespace

std::size_t Utf8Length(const unsigned char* at, const unsigned char* end) {
  unsigned char c = at[0];
  std::size_t n;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (static_cast<std::size_t>(end - at) < n) return 0;
  if (at[1] < lo || at[1] > hi) return 0;
  for (std::size_t i = 2; i < n; ++i) {
    if (!IsContinuation(at[i])) return 0;
  }
  return n;
}

std::uint32_t Columns::At(const char* p) {
  // A position before the last one, or on a later line, is counted from
  // the start of its line.
  if (p < at_) {
    const char* nl = LastLineFeed(begin_, p);
    line_ = nl != nullptr ? nl + 1 : begin_;
    at_ = line_;
    column_ = 1;
  } else if (const char* nl = LastLineFeed(at_, p); nl != nullptr) {
    line_ = nl + 1;
    at_ = line_;
    column_ = 1;
  }
  // A character is one column, and so is a bad sequence of bytes: a lead
  // byte and the continuation bytes after it, as the tokenizer skips them.
  auto* u = reinterpret_cast<const unsigned char*>(at_);
  auto* stop = reinterpret_cast<const unsigned char*>(p);
  while (u < stop) {
    if (*u < 0x80) {
      ++u;
    } else if (std::size_t n = Utf8Length(u, stop); n > 0) {
      u += n;
    } else {
      n = 1;
      while (n < 4 && u + n < stop && IsContinuation(u[n])) ++n;
      u += n;
    }
    ++column_;
  }
  at_ = p;
  return column_;
}

Lexer::Lexer(const Source& source, Array<std::string_view>& comment_lines)
    : here_{source.data(), 1, source.data()},
      end_(source.data() + source.size()),
      begin_(source.data()),
      comment_lines_(comment_lines),
      columns_(source.data()) {
  // A byte order mark at the start is not part of the text.
  if (source.view().starts_with("\xEF\xBB\xBF")) {
    begin_ = here_.at = here_.gap = source.data() + 3;
    columns_ = Columns(begin_);
  }
}

void Lexer::Problem(std::uint32_t line, const char* at, std::string_view what,
                    std::string_view token) {
  if (stopped_) return;
  errors_ += "<input>:";
  errors_ += std::to_string(line);
  errors_ += ':';
  errors_ += std::to_string(columns_.At(at));
  errors_ += ": ";
  errors_ += what;
  if (!token.empty()) {
    errors_ += ' ';
    AppendQuoted(errors_, token, 40);
  }
  errors_ += '\n';
  if (++problems_ >= kMaxProblems) {
    errors_ += "<input>: too many problems; the rest of the input was not checked\n";
    stopped_ = true;
  }
}

const char* Lexer::CheckByte(const char* at) {
  if (*at == '\0') {
    Problem(here_.line, at, "NUL character");
    return at + 1;
  }
  auto* u = reinterpret_cast<const unsigned char*>(at);
  auto* uend = reinterpret_cast<const unsigned char*>(end_);
  std::size_t n = Utf8Length(u, uend);
  if (n > 0) return at + n;
  n = 1;
  while (n < 4 && at + n < end_ && IsContinuation(u[n])) ++n;
  Problem(here_.line, at, "invalid UTF-8");
  return at + n;
}

void Lexer::NextRare(Token& t, const char* at) {
  const bool stored = LexRare(t, at);
  if (stopped_) [[unlikely]] {
    // Once stopped, the token being read is the end, and so is every later
    // one.
    here_.at = end_;
    return Store(t, Tok::End, end_, end_, here_.line, here_.gap, {});
  }
  // After a bad byte, the token after it. Each bad byte is a problem, so that
  // this goes at most kMaxProblems deep before the tokenizer stops.
  if (!stored) Next(t);
}

bool Lexer::LexRare(Token& t, const char* at) {
  const char c = *at;
  if (IsDigit(c) || (c == '.' && IsDigit(at[1]))) {
    LexNumber(t, at);
  } else if (c == '/') {
    if (at[1] == '/') {
      LexLineComments(t, at);
    } else if (at[1] == '*') {
      LexBlockComment(t, at);
    } else {
      Take(t, Tok::Symbol, at, at + 1, {.symbol = '/'});
    }
  } else if (c == '"' || c == '\'') {
    LexString(t, at);
  } else if (at == end_) {
    here_.at = at;
    Store(t, Tok::End, at, at, here_.line, here_.gap, {});
  } else if (const std::size_t n = Utf8Length(reinterpret_cast<const unsigned char*>(at),
                                              reinterpret_cast<const unsigned char*>(end_));
             n > 0) {
    Take(t, Tok::Symbol, at, at + n, {});  // a valid character that no rule uses
  } else {
    here_.at = CheckByte(at);  // a bad byte (a NUL among them): reported and skipped
    return false;
  }
  return true;
}

void Lexer::LexNumber(Token& t, const char* number) {
  std::uint64_t value = 0;
  const char* q = EndOfDigits(number, value);
  if (IsPlainDecimal(number, q)) return Take(t, Tok::Int, number, q, {.data = {.value = value}});
  Tok kind = Tok::Int;
  bool bad = false;
  bool over = false;
  if (number[0] == '0' && (number[1] == 'x' || number[1] == 'X')) {
    q = number + 2;
    value = 0;
    for (; IsHexDigit(*q); ++q) {
      over |= (value >> 60) != 0;
      value = (value << 4) | HexValue(*q);
    }
    bad = q == number + 2;
  } else {
    over = q - number >= 20 && AboveUint64(number, q);
    if (*q == '.') {
      kind = Tok::Float;
      ++q;
      while (IsDigit(*q)) ++q;
    }
    if (*q == 'e' || *q == 'E') {
      kind = Tok::Float;
      const char* e = q + 1;
      if (*e == '+' || *e == '-') ++e;
      bad = !IsDigit(*e);
      q = e;
      while (IsDigit(*q)) ++q;
    }
    if (kind == Tok::Int && number[0] == '0') {
      // A leading zero is only allowed before octal digits.
      for (const char* d = number + 1; d < q; ++d) bad |= *d == '8' || *d == '9';
    }
  }
  while (IsIdentChar(*q)) {  // letters glued to the number
    ++q;
    bad = true;
  }
  if (kind == Tok::Int) {
    Take(t, kind, number, q, {.data = {.value = over ? ~std::uint64_t{0} : value}});
  } else {
    Take(t, kind, number, q, {});
  }
  if (bad) {
    Problem(here_.line, number, "malformed number", t.view());
  }
}

void Lexer::LexString(Token& t, const char* at) {
  const char quote = *at;
  const char* q = at + 1;
  bool backslash = false;
  for (;;) {
    q = EndOfPlainStringText(q);
    if (q == end_ || *q == '\n') {
      Problem(here_.line, at, "unterminated string");
      break;
    }
    char c = *q;
    if (c == quote) {
      ++q;
      break;
    }
    auto u = static_cast<unsigned char>(c);
    if (c == '\\') {
      backslash = true;
      const char* escape = q++;
      if (q == end_ || *q == '\n') continue;
      char e = *q;
      int need = 0;  // hex digits an escape must have
      int allow = 0;
      switch (e) {
        case 'a':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
        case 'v':
        case '\\':
        case '\'':
        case '"':
        case '?':
          ++q;
          break;
        case 'x':
        case 'X':
          need = 1;
          allow = 2;
          break;
        case 'u':
          need = allow = 4;
          break;
        case 'U':
          need = allow = 8;
          break;
        default:
          if (e >= '0' && e <= '7') {
            ++q;
            for (int k = 0; k < 2 && *q >= '0' && *q <= '7'; ++k) ++q;
          } else {
            Problem(here_.line, escape, "invalid escape sequence in string");
          }
      }
      if (allow > 0) {
        ++q;
        int n = 0;
        while (n < allow && IsHexDigit(*q)) ++q, ++n;
        if (n < need) Problem(here_.line, escape, "invalid escape sequence in string");
      }
    } else if (u >= 0x80 || c == '\0') {
      q = CheckByte(q);
    } else {
      ++q;
    }
  }
  Take(t, Tok::String, at, q, {.data = {.escaped = backslash}});
}

const char* Lexer::EndOfLineComment(const char* q) {
  for (;;) {
    q = SkipPlainText<>(q);
    if (*q == '\n' || q == end_) return q;
    q = IsPlain(*q) ? q + 1 : CheckByte(q);
  }
}

void Lexer::LexLineComments(Token& t, const char* at) {
  const std::uint32_t line = here_.line;
  const auto first = static_cast<std::uint32_t>(comment_lines_.size());
  const char* q = at;
  for (;;) {
    const char* text = q + 2;
    while (*text == '/') ++text;
    q = EndOfLineComment(text);
    AddCommentLine(text, q);
    if (*q != '\n') break;
    const char* next = EndOfIndentation(q + 1);
    if (next[0] != '/' || next[1] != '/') break;
    ++here_.line;
    q = next;
  }
  here_.at = q;
  Store(t, Tok::LineComments, at, q, line, here_.gap,
        {.data = {.lines = {first, here_.line - line + 1}}});
}

void Lexer::LexBlockComment(Token& t, const char* at) {
  const std::uint32_t line = here_.line;
  const auto first = static_cast<std::uint32_t>(comment_lines_.size());
  const char* q = at + 2;
  const char* from = nullptr;  // where the line being read starts, once a line feed was met
  for (;;) {
    q = SkipPlainText<'*'>(q);
    const char c = *q;
    if (c == '*') {
      ++q;
      if (*q != '/') continue;
      ++q;
      break;
    }
    if (c == '\n') {
      AddCommentLine(from != nullptr ? from : AfterMarks(at, q), q);
      from = ++q;
      ++here_.line;
      continue;
    }
    if (q == end_) {
      Problem(line, at, "unterminated comment");
      break;
    }
    q = IsPlain(c) ? q + 1 : CheckByte(q);
  }
  const char* last = from != nullptr ? from : AfterMarks(at, q);
  const char* to = q;
  while (to > last && (to[-1] == '/' || to[-1] == '*')) --to;
  AddCommentLine(last, to);
  here_.at = q;
  Store(t, Tok::BlockComment, at, q, line, here_.gap,
        {.data = {.lines = {first, here_.line - line + 1}}});
}

}  // namespace schema
