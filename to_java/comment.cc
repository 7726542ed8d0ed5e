#include "to_java/comment.h"

#include <algorithm>

namespace to_java {
namespace {

constexpr std::string_view kBackslashEscape = "\\u005c";

bool NeedsMend(std::string_view text) {
  if (text.find('\\') == std::string_view::npos) return false;  // most lines: looked at in one call
  std::size_t run = 0;
  for (char c : text) {
    if (c == 'u' && run % 2 == 1) return true;
    run = c == '\\' ? run + 1 : 0;
  }
  return false;
}

}  // namespace

std::string MendUnicodeEscapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t run = 0;  // backslashes directly before the current character
  for (char c : text) {
    if (c == 'u' && run % 2 == 1) {
      out.pop_back();
      out += kBackslashEscape;
    }
    out += c;
    run = c == '\\' ? run + 1 : 0;
  }
  return out;
}

JavaCommentLines::JavaCommentLines(std::span<const std::string_view> lines) : lines_(lines) {
  if (std::none_of(lines.begin(), lines.end(), NeedsMend)) return;
  mended_.reserve(lines.size());  // views_ point into mended_: no reallocation
  views_.reserve(lines.size());
  for (std::string_view line : lines) views_.emplace_back(mended_.emplace_back(MendUnicodeEscapes(line)));
  lines_ = views_;
}

}  // namespace to_java
