#include "schema/lexer.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "schema/text.h"

namespace schema {
namespace {

inline bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }
inline bool IsPlain(char c) { return static_cast<signed char>(c) > 0; }  // ASCII, not NUL

// Comment and string text is taken 16 bytes at a step up to the first byte
// that may need a look of its own: a line feed, a NUL, a byte of a
// multi-byte character, or one of `extra` ("*" in a block comment; quotes
// and the backslash in a string). The few other control bytes below the
// line feed (a tab) stop it too, and the caller steps over them. The NUL
// bytes after the text stop it there, and make the bytes it reads past that
// readable. Without SSE2 the caller goes on byte by byte from where it was.
template <char... extra>
const char* SkipPlainText(const char* at) {
#if defined(__SSE2__)
  // Bytes from 0x80 up are negative: one compare, "< 0x0B", finds them, NUL
  // and the line feed.
  const __m128i above = _mm_set1_epi8('\n' + 1);
  for (;; at += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    __m128i stop = _mm_cmpgt_epi8(above, v);
    ((stop = _mm_or_si128(stop, _mm_cmpeq_epi8(v, _mm_set1_epi8(extra)))), ...);
    if (const auto mask = static_cast<std::uint32_t>(_mm_movemask_epi8(stop)); mask != 0) {
      return at + std::countr_zero(mask);
    }
  }
#else
  return at;
#endif
}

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

Lexer::Lexer(const Source& source)
    : p_(source.data()), end_(source.data() + source.size()), begin_(source.data()), columns_(source.data()) {
  // A byte order mark at the start is not part of the text.
  if (source.view().starts_with("\xEF\xBB\xBF")) {
    begin_ = p_ = source.data() + 3;
    columns_ = Columns(begin_);
  }
}

void Lexer::Problem(std::uint32_t line, const char* at, std::string_view what, std::string_view token) {
  if (stopped_) return;
  if (quiet_) {
    stopped_ = ++problems_ >= kMaxProblems;
    return;
  }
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
    Problem(line_, at, "NUL character");
    return at + 1;
  }
  auto* u = reinterpret_cast<const unsigned char*>(at);
  auto* uend = reinterpret_cast<const unsigned char*>(end_);
  std::size_t n = Utf8Length(u, uend);
  if (n > 0) return at + n;
  n = 1;
  while (n < 4 && at + n < end_ && IsContinuation(u[n])) ++n;
  Problem(line_, at, "invalid UTF-8");
  return at + n;
}

void Lexer::NextOther(Token& t) {
  const char* s = p_;
  t.symbol = 0;
  t.word_ = Word::None;
  if (s == end_ || stopped_) {
    t.size = 0;
    t.kind = Tok::End;
    return;
  }
  const char c = *s;
  if (IsDigit(c) || (c == '.' && IsDigit(s[1]))) return LexNumber(t);
  if (c == '"' || c == '\'') return LexString(t);
  if (c == '/' && s[1] == '*') return LexBlockComment(t);
  if (IsPlain(c)) {  // "." or "/"
    p_ = s + 1;
    t.size = 1;
    t.kind = Tok::Symbol;
    t.symbol = static_cast<unsigned char>(c);
    return;
  }
  if (c != '\0') {
    std::size_t n = Utf8Length(reinterpret_cast<const unsigned char*>(s),
                               reinterpret_cast<const unsigned char*>(end_));
    if (n > 0) {  // a valid character that no rule uses: the parser rejects it
      p_ = s + n;
      t.size = static_cast<std::uint32_t>(n);
      t.kind = Tok::Symbol;
      return;
    }
  }
  // A bad byte: reported and skipped. Each one is a problem, so this goes
  // at most kMaxProblems deep.
  p_ = CheckByte(s);
  Next(t);
}

void Lexer::LexNumber(Token& t) {
  const char* s = p_;
  const char* q = s;
  Tok kind = Tok::Int;
  bool bad = false;
  bool over = false;
  std::uint64_t v = 0;
  if (q[0] == '0' && (q[1] == 'x' || q[1] == 'X')) {
    q += 2;
    const char* digits = q;
    for (; IsHexDigit(*q); ++q) {
      over |= (v >> 60) != 0;
      const auto c = static_cast<unsigned>(*q);
      v = (v << 4) | (c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    bad = q == digits;
  } else {
    for (; IsDigit(*q); ++q) {
      over |= __builtin_mul_overflow(v, 10u, &v);
      over |= __builtin_add_overflow(v, static_cast<unsigned>(*q - '0'), &v);
    }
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
    if (kind == Tok::Int && s[0] == '0') {
      // A leading zero is only allowed before octal digits.
      for (const char* d = s + 1; d < q; ++d) bad |= *d == '8' || *d == '9';
    }
  }
  while (IsIdentChar(*q)) {  // letters glued to the number
    ++q;
    bad = true;
  }
  p_ = q;
  t.size = static_cast<std::uint32_t>(q - s);
  t.kind = kind;
  t.value = v;
  t.flag = over;
  if (bad) Problem(line_, s, "malformed number", t.view());
}

void Lexer::LexString(Token& t) {
  const char* s = p_;
  const char quote = *s;
  const char* q = s + 1;
  bool backslash = false;
  for (;;) {
    q = SkipPlainText<'"', '\'', '\\'>(q);
    while (ClassOf(*q) & kInString) ++q;
    if (q == end_ || *q == '\n') {
      Problem(line_, s, "unterminated string");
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
      const char* at = q++;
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
            Problem(line_, at, "invalid escape sequence in string");
          }
      }
      if (allow > 0) {
        ++q;
        int n = 0;
        while (n < allow && IsHexDigit(*q)) ++q, ++n;
        if (n < need) Problem(line_, at, "invalid escape sequence in string");
      }
    } else if (u >= 0x80 || c == '\0') {
      q = CheckByte(q);
    } else {
      ++q;
    }
  }
  p_ = q;
  t.size = static_cast<std::uint32_t>(q - s);
  t.kind = Tok::String;
  t.flag = backslash;
}

const char* Lexer::EndOfLineComment(const char* q) {
  for (;;) {
    q = SkipPlainText<>(q);
    if (*q == '\n' || q == end_) return q;
    q = IsPlain(*q) ? q + 1 : CheckByte(q);
  }
}

void Lexer::LexLineComment(Token& t) {
  const char* q = p_ + 2;
  while (*q == '/') ++q;
  t.value = static_cast<std::uint64_t>(q - p_);
  q = EndOfLineComment(q);
  t.size = static_cast<std::uint32_t>(q - p_);
  t.kind = Tok::LineComment;
  t.end_line = line_;
  p_ = q;
}

std::size_t Lexer::ReadLineComments(const char* s, Array<std::string_view>& lines, const char*& last) {
  std::size_t read = 0;
  const char* q;
  do {
    ++line_;
    last = s;
    const char* text = s + 2;
    while (*text == '/') ++text;
    q = EndOfLineComment(text);
    lines.push_back(std::string_view(text, static_cast<std::size_t>(q - text)));
    ++read;
    if (*q != '\n') break;
    s = EndOfIndentation(q + 1);
  } while (s[0] == '/' && s[1] == '/');
  p_ = q;
  return read;
}

void Lexer::LexBlockComment(Token& t) {
  const char* s = p_;
  const std::uint32_t line = line_;
  const char* q = s + 2;
  breaks_.clear();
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
      breaks_.push_back(q++);
      ++line_;
      continue;
    }
    if (q == end_) {
      Problem(line, s, "unterminated comment");
      break;
    }
    q = IsPlain(c) ? q + 1 : CheckByte(q);
  }
  p_ = q;
  t.size = static_cast<std::uint32_t>(q - s);
  t.kind = Tok::BlockComment;
  t.line = line;
  t.end_line = line_;
}

}  // namespace schema
