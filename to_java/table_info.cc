#include "to_java/java.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "to_java/comment.h"

template <>
void to_java::EnumJavaTableInfo::Init(const schema::Node& e) {
  p = e;
  std::vector<std::string> lines;
  std::vector<std::string_view> views;
  std::optional<to_java::JavaCommentLines> mended;
  if (e.has_comment()) {
    // A Java line comment ends at a carriage return, so one kept from a
    // Windows line end would turn the rest of the comment into code: such
    // lines are written without it.
    std::span<const std::string_view> comment = e.comment();
    const auto has_cr = [](std::string_view line) { return line.find('\r') != line.npos; };
    if (std::any_of(comment.begin(), comment.end(), has_cr)) {
      lines.reserve(comment.size());
      views.reserve(comment.size());
      for (std::string_view line : comment) {
        std::string& s = lines.emplace_back(line);
        std::erase(s, '\r');
        views.emplace_back(s);
      }
      comment = views;
    }
    mended.emplace(comment);
  }
  file_content.Build([&](pipeline::Writer& w) {
    if (mended) WLine<"//%s">(w, mended->lines());
    WLine<"enum %s {">(w, e.name());
    for (const schema::Node& v : e.children()) {
      if (v.kind() == schema::Kind::EnumValue) WLine<" %s(%d),">(w, v.name(), v.number());
    }
    WLines<"\t;", "", "private final int code;", "// 构造器">(w);
    WLine<"%s(int code) {">(w, e.name());
    WLines<"\tthis.code = code;", "}", "// 获取枚举值的代码", "public int GetCode() {", "\treturn code;", "}", " }">(w);
  });
}
