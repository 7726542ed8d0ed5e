#include "to_java/java.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "to_java/comment.h"

void to_java::Java::EnumBlock(pipeline::BlockText& block, const schema::Node& e) {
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
  block.Build([&](pipeline::Writer& w) {
    using pipeline::BlockLine, pipeline::BlockLines;
    if (mended) BlockLine<"//%s">(w, mended->lines());
    BlockLine<"enum %s {">(w, e.name());
    for (const schema::Node& v : e.children()) {
      if (v.kind() == schema::Kind::EnumValue) BlockLine<" %s(%d),">(w, v.name(), v.number());
    }
    BlockLines<"\t;", "", "private final int code;", "// 构造器">(w);
    BlockLine<"%s(int code) {">(w, e.name());
    BlockLines<"\tthis.code = code;", "}", "// 获取枚举值的代码", "public int GetCode() {", "\treturn code;", "}", " }">(w);
  });
}
