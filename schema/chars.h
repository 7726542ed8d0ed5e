// Character classes of the schema text, looked up by byte value.
#pragma once

#include <array>
#include <cstdint>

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
inline bool IsTypePart(char c) { return ClassOf(c) & kTypePart; }

}  // namespace schema
