#include "to_go/table_info.h"

#include "pipeline/console.h"

namespace to_go {

EnumGoTableInfo NewEnumGoTableInfo(const schema::Node&) { return {}; }

void EnumGoTableInfo::WLine(std::string_view format, pipeline::Values values) {
  pipeline::AppendBlockLine(file_content, format, values);
}

void EnumGoTableInfo::Init(const schema::Node& e) {
  p = &e;
  if (e.has_comment) WLine("//%s", {std::span<const std::string_view>(e.comment)});
  WLine("type %s int32", {e.name});
  WLine("const (", {});
  for (const schema::Node& v : e.children) {
    if (v.kind == schema::Kind::EnumValue) WLine(" %s %s = %d", {v.name, e.name, v.number});
  }
  WLine(" )", {});
}

ClassGoTableInfo NewClassGoTableInfo() { return {}; }

void ClassGoTableInfo::WLine(std::string_view format, pipeline::Values values) {
  pipeline::AppendBlockLine(file_content, format, values);
}

GoType ClassGoTableInfo::GetOTypeByPbType(std::string_view pbType) {
  if (pbType == "bool" || pbType == "int32" || pbType == "int64" || pbType == "string") {
    return {pbType, false};
  }
  return {pbType, true};
}

void ClassGoTableInfo::DoData(const schema::Node& msg) {
  WLine("type %s struct {", {msg.name});
  for (const schema::Node& f : msg.children) {
    if (f.kind != schema::Kind::Field) continue;
    pipeline::Out().Format("  Field: %s:%s \n", {f.name, f.type});
    GoType t = GetOTypeByPbType(f.type);
    WLine(t.isp ? " %s   *%s" : " %s   %s", {f.name, t.otype});
  }
  WLine("}", {});
}

}  // namespace to_go
