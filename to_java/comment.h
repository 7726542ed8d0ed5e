// Comment text that Java reads as written.
//
// Java translates unicode escapes (a backslash, one or more 'u', four hex
// digits) before it reads anything else, comments included. A backslash
// followed by 'u' in a comment line would start one: with no four hex digits
// after it (C:\users) javac rejects the file, and \u000a ends the comment,
// turning the rest of the line into code. Such a backslash is written as the
// escape \u005c, which Java reads as one backslash that starts nothing, so
// the comment reads as it was written. Lines without one are kept as they are.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace to_java {

// `text` with every backslash that would start a unicode escape written as
// \u005c. Such a backslash is the last of a run of backslashes of odd length
// that is followed by 'u' (of an even run, each pair is an escaped backslash
// and no escape starts).
std::string MendUnicodeEscapes(std::string_view text);

// The comment lines of an enum, mended as above; the lines are copied only
// when one of them needs it. Lives for the one statement that writes them.
class JavaCommentLines {
 public:
  explicit JavaCommentLines(std::span<const std::string_view> lines);
  JavaCommentLines(const JavaCommentLines&) = delete;
  JavaCommentLines& operator=(const JavaCommentLines&) = delete;
  std::span<const std::string_view> lines() const { return lines_; }

 private:
  std::vector<std::string> mended_;
  std::vector<std::string_view> views_;
  std::span<const std::string_view> lines_;
};

}  // namespace to_java
