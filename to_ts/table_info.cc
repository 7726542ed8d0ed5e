#include "to_ts/table_info.h"

#include "pipeline/console.h"

namespace to_ts {

EnumTsTableInfo NewEnumTsTableInfo(const schema::Node&) { return {}; }

void EnumTsTableInfo::WLine(std::string_view format, pipeline::Values values) {
  pipeline::AppendBlockLine(file_content, format, values);
}

void EnumTsTableInfo::Init(const schema::Node& e) {
  p = &e;
  WLine("export enum  %s {", {e.name});
  for (const schema::Node& v : e.children) {
    if (v.kind != schema::Kind::EnumValue) continue;
    pipeline::Out().Format("Enum Value: Name=%s, Value=%d\n", {v.name, v.number});
    WLine(" %s = %d,", {v.name, v.number});
  }
  WLine("}", {});
}

ClassTsTableInfo NewClassTsTableInfo() { return {}; }

void ClassTsTableInfo::WLine(std::string_view format, pipeline::Values values) {
  pipeline::AppendBlockLine(file_content, format, values);
}

std::string_view ClassTsTableInfo::GetOTypeByPbType(std::string_view pbType) {
  if (pbType == "int32" || pbType == "int64") return "number";
  if (pbType == "string") return "string";
  if (pbType == "bool") return "boolean";
  return pbType;
}

void ClassTsTableInfo::DoData(const schema::Node& msg) {
  WLine("export class %s{", {msg.name});
  for (const schema::Node& f : msg.children) {
    if (f.kind != schema::Kind::Field) continue;
    pipeline::Out().Format("  Field: %s:%s \n", {f.name, f.type});
    WLine(" public %s:%s;", {f.name, GetOTypeByPbType(f.type)});
  }
  WLine("}", {});
}

}  // namespace to_ts
