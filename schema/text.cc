/*
 * Turns text into quoted, escaped form for display, turns quoted tokens back into the bytes they
 * stand for, and judges whether input is UTF-8. The functions keep no state, and the appending
 * ones only add to the end of the caller's string. GuessEncoding builds on IsCleanText, and
 * AppendStringValue passes its Unicode escapes to AppendUtf8.
 */
#include "schema/text.h"

#include "schema/lexer.h"

namespace schema {
namespace {

// The lead byte carries the top bits and each following byte six more: 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    if (cp > 0x10FFFF) cp = 0xFFFD;
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

void AppendQuoted(std::string& out, std::string_view text, std::size_t limit) {
  bool cut = false;
  if (text.size() > limit) {
    // text[n] is the first byte left out. While it is a continuation byte the cut would split a
    // character, so n moves back: with limit 200 and a two-byte character at 199, 199 bytes stay.
    std::size_t n = limit;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    text = text.substr(0, n);
    cut = true;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (char c : text) {
    // Unsigned, so that bytes from 0x80 up do not compare as negative and fall under the control
    // character test; they are copied unchanged.
    auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\a':
        out += "\\a";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\v':
        out += "\\v";
        break;
      default:
        if (u < 0x20 || u == 0x7F) {
          out += "\\x";
          out += kHex[u >> 4];
          out += kHex[u & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
  if (cut) out += "...";
}

bool IsCleanText(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    if (*p == 0) return false;
    if (*p < 0x80) {
      ++p;
      continue;
    }
    // A length of 0 marks a malformed sequence; it must be caught here, since p would otherwise
    // never advance.
    std::size_t n = Utf8Length(p, end);
    if (n == 0) return false;
    p += n;
  }
  return true;
}

Encoding GuessEncoding(std::string_view text) {
  // The byte order marks go first: neither is valid UTF-8, so a marked text without NUL bytes
  // would otherwise come out as kLegacy.
  if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) return Encoding::kUtf16;
  if (text.find('\0') == std::string_view::npos && !IsCleanText(text)) return Encoding::kLegacy;
  return Encoding::kUtf8;
}

void AppendStringValue(std::string& out, std::string_view token) {
  if (token.size() < 2) return;
  char quote = token[0];
  std::string_view body = token.substr(1);
  // The closing quote goes only if it matches the opening one.
  if (!body.empty() && body.back() == quote) body.remove_suffix(1);
  for (std::size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    if (c != '\\' || i + 1 >= body.size()) {
      out += c;
      continue;
    }
    char e = body[++i];
    switch (e) {
      case 'a':
        out += '\a';
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'v':
        out += '\v';
        break;
      case 'x':
      case 'X': {
        unsigned v = 0;
        // Stops after two digits, so \x414 gives "A" followed by a plain 4.
        for (int k = 0; k < 2 && i + 1 < body.size() && IsHexDigit(body[i + 1]); ++k) {
          v = v * 16 + HexValue(body[++i]);
        }
        out += static_cast<char>(v);
        break;
      }
      case 'u':
      case 'U': {
        int digits = e == 'u' ? 4 : 8;
        std::uint32_t v = 0;
        for (int k = 0; k < digits && i + 1 < body.size() && IsHexDigit(body[i + 1]); ++k) {
          v = v * 16 + HexValue(body[++i]);
        }
        AppendUtf8(out, v);
        break;
      }
      default:
        if (e >= '0' && e <= '7') {
          // The first digit is already taken, so at most two more follow: \101 gives 65, "A".
          unsigned v = static_cast<unsigned>(e - '0');
          for (int k = 0; k < 2 && i + 1 < body.size() && body[i + 1] >= '0' && body[i + 1] <= '7';
               ++k) {
            v = v * 8 + static_cast<unsigned>(body[++i] - '0');
          }
          out += static_cast<char>(v & 0xFF);
        } else {
          out += e;  // \\ \' \" \?
        }
    }
  }
}

}  // namespace schema
