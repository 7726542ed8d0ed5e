// Character classes of the schema text, looked up by byte value, and the
// scans that step over spaces, names, numbers and string text: the
// tokenizer's, which the parser's shortcuts use too.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

// The scans take 16 bytes at a step with SSE2 where the compiler offers it.
// A build with PROTOGEN_NO_SIMD defined (CMake: PROTOGEN_SIMD=OFF) takes the
// byte loops beside them instead, as every processor without SSE2 does, so
// that those are tested on x86-64 too.
#if defined(__SSE2__) && !defined(PROTOGEN_NO_SIMD)
#define PROTOGEN_SSE2 1
#include <emmintrin.h>
#endif

namespace schema {

enum : std::uint8_t {
  kSpace = 1,  // white space other than the line feed
  kIdentStart = 2,
  kDigit = 4,
  kHex = 8,
  kLoneSymbol = 16,  // always a symbol token of its own
  kInString = 32,    // taken as it is inside a quoted string
  kTypePart = 64,    // may stand in a type name written without spaces: letters, digits, "_", "."
  kLineFeed = 128,
};

constexpr std::array<std::uint8_t, 256> MakeClasses() {
  std::array<std::uint8_t, 256> t{};
  for (int c : {' ', '\t', '\r', '\f', '\v'}) t[c] = kSpace;
  for (int c = 'a'; c <= 'z'; ++c) t[c] = kIdentStart;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = kIdentStart;
  t['_'] = kIdentStart;
  for (int c = '0'; c <= '9'; ++c) t[c] = kDigit | kHex;
  for (int c = 'a'; c <= 'f'; ++c) t[c] |= kHex;
  for (int c = 'A'; c <= 'F'; ++c) t[c] |= kHex;
  for (int c = 1; c < 0x80; ++c) {
    if (t[c] == 0 && c != '\n' && c != '"' && c != '\'' && c != '/' && c != '.') t[c] = kLoneSymbol;
  }
  for (int c = 1; c < 0x80; ++c) {
    if (c != '\n' && c != '"' && c != '\'' && c != '\\') t[c] |= kInString;
  }
  for (int c = 0; c < 0x80; ++c) {
    if (t[c] & (kIdentStart | kDigit)) t[c] |= kTypePart;
  }
  t['.'] |= kTypePart;
  t['\n'] = kLineFeed;
  return t;
}
inline constexpr std::array<std::uint8_t, 256> kClass = MakeClasses();

inline std::uint8_t ClassOf(char c) { return kClass[static_cast<unsigned char>(c)]; }
inline bool IsSpace(char c) { return ClassOf(c) & kSpace; }  // other than a line feed
inline bool IsDigit(char c) { return ClassOf(c) & kDigit; }
inline bool IsHexDigit(char c) { return ClassOf(c) & kHex; }
inline bool IsIdentStart(char c) { return ClassOf(c) & kIdentStart; }
inline bool IsIdentChar(char c) { return ClassOf(c) & (kIdentStart | kDigit); }
inline bool IsTypePart(char c) { return ClassOf(c) & kTypePart; }

// The value of a hex digit (IsHexDigit).
inline unsigned HexValue(char c) {
  const auto u = static_cast<unsigned>(static_cast<unsigned char>(c));
  return u <= '9' ? u - '0' : (u | 0x20) - 'a' + 10;
}

// The first byte from `at` that is no white space other than a line feed.
inline const char* SkipSpaces(const char* at) {
  while (IsSpace(*at)) ++at;
  return at;
}

// The end of the decimal digits from `at`, and their value (modulo 2^64).
inline const char* EndOfDigits(const char* at, std::uint64_t& value) {
  std::uint64_t v = 0;
  for (unsigned digit; (digit = static_cast<unsigned char>(*at) - unsigned{'0'}) < 10; ++at)
    v = v * 10 + digit;
  value = v;
  return at;
}

// Whether the digits [at, end) are a number of their own with the value they
// have: at least one and at most 19 of them (so that they fit 64 bits),
// without a leading zero, and nothing after them that goes on a number (a
// letter, a digit, "_" or ".").
inline bool IsPlainDecimal(const char* at, const char* end) {
  const auto digits = end - at;
  return digits > 0 && digits <= 19 && !(at[0] == '0' && digits > 1) && !IsTypePart(*end);
}

// The first byte from `at`, the start of a line, that is not white space
// other than a line feed. Indentation is mostly spaces: eight of them are
// looked at in one step, in a 64-bit word (the text must be readable that
// far, as the schema text is with its NUL bytes after it).
inline const char* EndOfIndentation(const char* at) {
  constexpr std::uint64_t kSpaces = 0x2020202020202020u;
  for (;;) {
    std::uint64_t eight;
    std::memcpy(&eight, at, sizeof eight);
    if (const std::uint64_t other = eight ^ kSpaces; other != 0) {
      const auto bits = static_cast<unsigned>(std::endian::native == std::endian::little
                                                  ? std::countr_zero(other)
                                                  : std::countl_zero(other));
      at += bits / 8;
      break;
    }
    at += 8;
  }
  return SkipSpaces(at);  // tabs and the rest
}

// The first byte from `at` on that cannot stand in a name (a letter, a digit
// or "_"). The text must be readable 16 bytes on, as the schema text is with
// its NUL bytes after it.
inline const char* EndOfName(const char* at) {
#if defined(PROTOGEN_SSE2)
  // A byte b is in [lo, lo + n) when b - lo - 128, in signed bytes, is below
  // n - 128.
  const auto in_range = [](__m128i v, char lo, int n) {
    const __m128i shifted = _mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(-lo - 128)));
    return _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(n - 128)));
  };
  for (;; at += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i name =
        _mm_or_si128(_mm_or_si128(in_range(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 26),
                                  _mm_cmpeq_epi8(v, _mm_set1_epi8('_'))),
                     in_range(v, '0', 10));
    const std::uint32_t other = ~static_cast<std::uint32_t>(_mm_movemask_epi8(name)) & 0xFFFFu;
    if (other != 0) return at + std::countr_zero(other);
  }
#else
  while (IsIdentChar(*at)) ++at;
  return at;
#endif
}

// The end of names joined by dots without spaces, from `at`, the end of the
// first of them: each "." that a name follows is taken with that name.
inline const char* EndOfDottedName(const char* at) {
  while (at[0] == '.' && IsIdentStart(at[1])) at = EndOfName(at + 2);
  return at;
}

// Comment and string text is taken 16 bytes at a step up to the first byte
// that may need a look of its own: a line feed, a NUL, a byte of a
// multi-byte character, or one of `extra` ("*" in a block comment; quotes
// and the backslash in a string). The few other control bytes below the
// line feed (a tab) stop it too, and the caller steps over them. The NUL
// bytes after the text stop it there, and make the bytes it reads past that
// readable. Without SSE2 the caller goes on byte by byte from where it was.
template <char... extra>
inline const char* SkipPlainText(const char* at) {
#if defined(PROTOGEN_SSE2)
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

// The first byte from `at`, inside a quoted string, that the string does not
// take as it is: a quote, a backslash, a line feed, a NUL (the end of the
// text among them) or a byte of a multi-byte character.
inline const char* EndOfPlainStringText(const char* at) {
  at = SkipPlainText<'"', '\'', '\\'>(at);
  while (ClassOf(*at) & kInString) ++at;
  return at;
}

}  // namespace schema
