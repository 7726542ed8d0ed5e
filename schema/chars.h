// Character classes of the schema text, looked up by byte value.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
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
  return t;
}
inline constexpr std::array<std::uint8_t, 256> kClass = MakeClasses();

inline std::uint8_t ClassOf(char c) { return kClass[static_cast<unsigned char>(c)]; }
inline bool IsDigit(char c) { return ClassOf(c) & kDigit; }
inline bool IsHexDigit(char c) { return ClassOf(c) & kHex; }
inline bool IsIdentChar(char c) { return ClassOf(c) & (kIdentStart | kDigit); }

// The first byte from `at`, the start of a line, that is not white space
// other than a line feed. Indentation is mostly spaces: eight of them are
// looked at in one step (the text must be readable that far, as for
// EndOfName).
inline const char* EndOfIndentation(const char* at) {
  constexpr std::uint64_t kSpaces = 0x2020202020202020u;
  for (;;) {
    std::uint64_t eight;
    std::memcpy(&eight, at, sizeof eight);
    if (const std::uint64_t other = eight ^ kSpaces; other != 0) {
      const auto bits = static_cast<unsigned>(std::endian::native == std::endian::little ? std::countr_zero(other)
                                                                                          : std::countl_zero(other));
      at += bits / 8;
      break;
    }
    at += 8;
  }
  while (ClassOf(*at) & kSpace) ++at;  // tabs and the rest
  return at;
}

#if defined(__SSE2__)
// Of the 16 bytes at `at`, a bit for each that can start a name (a letter or
// "_") and one for each that can stand in a name (those and the digits).
struct NameBits {
  std::uint32_t start;
  std::uint32_t name;
};
inline NameBits NameBitsAt(const char* at) {
  // A byte b is in [lo, lo + n) when b - lo - 128, in signed bytes, is
  // below n - 128.
  const auto in_range = [](__m128i v, char lo, int n) {
    const __m128i shifted = _mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(-lo - 128)));
    return _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(n - 128)));
  };
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i start = _mm_or_si128(in_range(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 26),
                                     _mm_cmpeq_epi8(v, _mm_set1_epi8('_')));
  const __m128i name = _mm_or_si128(start, in_range(v, '0', 10));
  return {static_cast<std::uint32_t>(_mm_movemask_epi8(start)), static_cast<std::uint32_t>(_mm_movemask_epi8(name))};
}
#endif

// The first byte from `at` on that cannot stand in a name (a letter, a digit
// or "_"). Names are looked at 16 bytes at a step, where SSE2 is at hand;
// the text must be readable that far, as the schema text is with its NUL
// bytes after it.
inline const char* EndOfName(const char* at) {
#if defined(__SSE2__)
  for (;; at += 16) {
    const std::uint32_t other = ~NameBitsAt(at).name & 0xFFFFu;
    if (other != 0) return at + std::countr_zero(other);
  }
#else
  while (IsIdentChar(*at)) ++at;
  return at;
#endif
}

// Where the name at `at` ends together with the names joined to it by dots
// when written without spaces or comments: "a.b.c" in "a.b.c = 1". `at` is
// where a name starts, or where one ends. A dot belongs to it when a name
// starts right after it. Looked at 16 bytes at a step as EndOfName does.
inline const char* EndOfDottedName(const char* at) {
#if defined(__SSE2__)
  for (;; at += 16) {
    const NameBits bits = NameBitsAt(at);
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const auto dots = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('.'))));
    // Bit i: a name starts at byte i + 1 (the 17th byte is looked at alone).
    const std::uint32_t start_next = (bits.start >> 1) | (ClassOf(at[16]) & kIdentStart ? 1u << 15 : 0u);
    const std::uint32_t other = ~(bits.name | (dots & start_next)) & 0xFFFFu;
    if (other != 0) return at + std::countr_zero(other);
  }
#else
  for (;;) {
    while (IsIdentChar(*at)) ++at;
    if (at[0] != '.' || !(ClassOf(at[1]) & kIdentStart)) return at;
    at += 2;
  }
#endif
}
inline bool IsTypePart(char c) { return ClassOf(c) & kTypePart; }

}  // namespace schema
