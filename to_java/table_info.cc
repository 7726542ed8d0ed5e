#include "to_java/table_info.h"

#include <vector>

#include "pipeline/console.h"

namespace to_java {

EnumJavaTableInfo NewEnumJavaTableInfo(const schema::Node&) { return {}; }

void EnumJavaTableInfo::WLine(std::string_view format, pipeline::Values values) {
  pipeline::AppendBlockLine(file_content, format, values);
}

void EnumJavaTableInfo::Init(const schema::Node& e) {
  p = &e;
  if (e.has_comment) {
    // A Java line comment ends at a carriage return, so one kept from a
    // Windows line end would turn the rest of the comment into code.
    std::vector<std::string> lines;
    std::vector<std::string_view> views;
    lines.reserve(e.comment.size());
    views.reserve(e.comment.size());
    for (std::string_view line : e.comment) {
      std::string& s = lines.emplace_back(line);
      std::erase(s, '\r');
      views.emplace_back(s);
    }
    WLine("//%s", {std::span<const std::string_view>(views)});
  }
  WLine("enum %s {", {e.name});
  for (const schema::Node& v : e.children) {
    if (v.kind == schema::Kind::EnumValue) WLine(" %s(%d),", {v.name, v.number});
  }
  WLine("\t;", {});
  WLine("", {});
  WLine("private final int code;", {});
  WLine("// 构造器", {});
  WLine("%s(int code) {", {e.name});
  WLine("\tthis.code = code;", {});
  WLine("}", {});
  WLine("// 获取枚举值的代码", {});
  WLine("public int GetCode() {", {});
  WLine("\treturn code;", {});
  WLine("}", {});
  WLine(" }", {});
}

ClassJavaTableInfo NewClassJavaTableInfo() { return {}; }

void ClassJavaTableInfo::WLine(std::string_view format, pipeline::Values values) {
  pipeline::AppendBlockLine(file_content, format, values);
}

std::string_view ClassJavaTableInfo::GetOTypeByPbType(std::string_view pbType) {
  if (pbType == "int32") return "int";
  if (pbType == "int64") return "long";
  if (pbType == "string") return "String";
  if (pbType == "bool") return "Boolean";
  return pbType;
}

void ClassJavaTableInfo::DoData(const schema::Node& msg) {
  WLine("class %s {", {msg.name});
  for (const schema::Node& f : msg.children) {
    if (f.kind != schema::Kind::Field) continue;
    pipeline::Out().Format("  Field: %s:%s \n", {f.name, f.type});
    WLine("  public %s %s;", {GetOTypeByPbType(f.type), f.name});
  }
  WLine("}", {});
}

}  // namespace to_java
