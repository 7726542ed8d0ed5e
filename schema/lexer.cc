#include "schema/lexer.h"

#include <bit>
#include <cstring>

#include "schema/text.h"

namespace schema {
namespace {

inline bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The first byte of [at, end) that is a line feed, NUL or not ASCII, or a
// position at most 15 bytes before `end` from where the caller goes on byte
// by byte. Sixteen bytes are looked at in one step.
const char* SkipPlainText(const char* at, const char* end) {
  using Bytes = signed char __attribute__((vector_size(16)));
  while (end - at >= 16) {
    Bytes v;
    std::memcpy(&v, at, sizeof v);
    // Bytes from 0x80 up are negative: "<= 0" also finds them and NUL.
    const Bytes stop = (v == '\n') | (v <= 0);
    std::uint64_t halves[2];
    std::memcpy(halves, &stop, sizeof halves);
    if ((halves[0] | halves[1]) != 0) {
      if constexpr (std::endian::native == std::endian::little) {
        // The first byte in memory is the lowest of each half.
        if (halves[0] != 0) return at + std::countr_zero(halves[0]) / 8;
        return at + 8 + std::countr_zero(halves[1]) / 8;
      }
      while (*at != '\n' && static_cast<signed char>(*at) > 0) ++at;
      return at;
    }
    at += 16;
  }
  return at;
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

Lexer::Lexer(const Source& source)
    : p_(source.data()), end_(source.data() + source.size()), line_start_(source.data()) {
  // A byte order mark at the start is not part of the text.
  if (source.view().starts_with("\xEF\xBB\xBF")) line_start_ = p_ = source.data() + 3;
}


void Lexer::Problem(std::uint32_t line, std::uint32_t column, std::string_view what,
                    std::string_view token) {
  if (stopped_) return;
  errors_ += "<input>:";
  errors_ += std::to_string(line);
  errors_ += ':';
  errors_ += std::to_string(column);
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

const char* Lexer::SkipInvalid(const char* at, std::size_t length) {
  Problem(line_, ColumnAt(at), "invalid UTF-8");
  // The whole bad sequence counts as one column.
  wide_ += static_cast<std::uint32_t>(length - 1);
  return at + length;
}

const char* Lexer::CheckByte(const char* at) {
  if (*at == '\0') {
    Problem(line_, ColumnAt(at), "NUL character");
    return at + 1;
  }
  auto* u = reinterpret_cast<const unsigned char*>(at);
  auto* uend = reinterpret_cast<const unsigned char*>(end_);
  std::size_t n = Utf8Length(u, uend);
  if (n > 0) {
    wide_ += static_cast<std::uint32_t>(n - 1);
    return at + n;
  }
  n = 1;
  while (n < 4 && at + n < end_ && IsContinuation(u[n])) ++n;
  return SkipInvalid(at, n);
}

bool Lexer::NextOther(Token& out) {
  out_ = &out;
  const char* s = p_;
  const std::uint32_t line = line_;
  if (s == end_ || stopped_) {
    Make(Tok::End, s, s, line, ColumnAt(s));
    return true;
  }
  const std::uint32_t col = ColumnAt(s);
  const char c = *s;
  if (IsDigit(c) || (c == '.' && s + 1 < end_ && IsDigit(s[1]))) {
    LexNumber(s, col);
    return true;
  }
  if (c == '"' || c == '\'') {
    LexString(s, col);
    return true;
  }
  if (c == '/' && s + 1 < end_) {
    if (s[1] == '/') {
      LexLineComment(s, col);
      return true;
    }
    if (s[1] == '*') {
      LexBlockComment(s, col);
      return true;
    }
  }
  if (static_cast<unsigned char>(c) < 0x80 && c != '\0') {
    p_ = s + 1;
    Make(Tok::Symbol, s, s + 1, line, col);
    return true;
  }
  if (c != '\0') {
    std::size_t n = Utf8Length(reinterpret_cast<const unsigned char*>(s),
                               reinterpret_cast<const unsigned char*>(end_));
    if (n > 0) {  // a valid character that no rule uses: the parser rejects it
      wide_ += static_cast<std::uint32_t>(n - 1);
      p_ = s + n;
      Make(Tok::Symbol, s, p_, line, col);
      return true;
    }
  }
  p_ = CheckByte(s);
  return false;
}

void Lexer::LexNumber(const char* s, std::uint32_t col) {
  const char* q = s;
  Tok kind = Tok::Int;
  bool bad = false;
  if (q[0] == '0' && q + 1 < end_ && (q[1] == 'x' || q[1] == 'X')) {
    q += 2;
    const char* digits = q;
    while (q < end_ && IsHexDigit(*q)) ++q;
    bad = q == digits;
  } else {
    while (q < end_ && IsDigit(*q)) ++q;
    if (q < end_ && *q == '.') {
      kind = Tok::Float;
      ++q;
      while (q < end_ && IsDigit(*q)) ++q;
    }
    if (q < end_ && (*q == 'e' || *q == 'E')) {
      kind = Tok::Float;
      const char* e = q + 1;
      if (e < end_ && (*e == '+' || *e == '-')) ++e;
      bad = e == end_ || !IsDigit(*e);
      q = e;
      while (q < end_ && IsDigit(*q)) ++q;
    }
    if (kind == Tok::Int && s[0] == '0') {
      // A leading zero is only allowed before octal digits.
      for (const char* d = s + 1; d < q; ++d) bad |= *d == '8' || *d == '9';
    }
  }
  while (q < end_ && IsIdentChar(*q)) {  // letters glued to the number
    ++q;
    bad = true;
  }
  p_ = q;
  std::string_view text(s, static_cast<std::size_t>(q - s));
  if (bad) Problem(line_, col, "malformed number", text);
  Make(kind, s, q, line_, col);
}

void Lexer::LexString(const char* s, std::uint32_t col) {
  const std::uint32_t line = line_;
  const char quote = *s;
  const char* q = s + 1;
  for (;;) {
    while (ClassOf(*q) & kInString) ++q;
    if (q == end_ || *q == '\n') {
      Problem(line, col, "unterminated string");
      break;
    }
    char c = *q;
    if (c == quote) {
      ++q;
      break;
    }
    auto u = static_cast<unsigned char>(c);
    if (c == '\\') {
      const char* backslash = q++;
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
            for (int k = 0; k < 2 && q < end_ && *q >= '0' && *q <= '7'; ++k) ++q;
          } else {
            Problem(line, ColumnAt(backslash), "invalid escape sequence in string");
          }
      }
      if (allow > 0) {
        ++q;
        int n = 0;
        while (n < allow && q < end_ && IsHexDigit(*q)) ++q, ++n;
        if (n < need) Problem(line, ColumnAt(backslash), "invalid escape sequence in string");
      }
    } else if (u >= 0x80 || c == '\0') {
      q = CheckByte(q);
    } else {
      ++q;
    }
  }
  p_ = q;
  Make(Tok::String, s, q, line, col);
}

const char* Lexer::CheckText(const char* from, const char* to) {
  for (;;) {
    from = SkipPlainText(from, to);
    if (from >= to || *from == '\n') return from;
    const char c = *from;
    if (static_cast<unsigned char>(c) >= 0x80 || c == '\0') {
      from = CheckByte(from);
    } else {
      ++from;
    }
  }
}

void Lexer::LexLineComment(const char* s, std::uint32_t col) {
  p_ = CheckText(s + 2, end_);
  Make(Tok::LineComment, s, p_, line_, col);
}

void Lexer::LexBlockComment(const char* s, std::uint32_t col) {
  const std::uint32_t line = line_;
  const char* q = s + 2;
  for (;;) {
    const void* found = std::memchr(q, '*', static_cast<std::size_t>(end_ - q));
    const char* star = found != nullptr ? static_cast<const char*>(found) : end_;
    // Lines up to the star.
    while (q < star) {
      const void* nl = std::memchr(q, '\n', static_cast<std::size_t>(star - q));
      if (nl == nullptr) {
        CheckText(q, star);
        break;
      }
      const char* at = static_cast<const char*>(nl);
      CheckText(q, at);
      q = at + 1;
      NewLine(q);
    }
    if (star == end_) {
      Problem(line, col, "unterminated comment");
      q = end_;
      break;
    }
    q = star + 1;
    if (q < end_ && *q == '/') {
      ++q;
      break;
    }
  }
  p_ = q;
  Make(Tok::BlockComment, s, q, line, col);
}

}  // namespace schema
