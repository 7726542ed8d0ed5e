#include "to_ts/table_info.h"

#include "pipeline/console.h"

template <>
void to_ts::EnumTsTableInfo::Init(const schema::Node& e) {
  p = e;
  WLine("export enum  %s {", {e.name()});
  for (const schema::Node& v : e.children()) {
    if (v.kind() != schema::Kind::EnumValue) continue;
    pipeline::Out().Format("Enum Value: Name=%s, Value=%d\n", {v.name(), v.number()});
    WLine(" %s = %d,", {v.name(), v.number()});
  }
  WLine("}", {});
}

template <>
std::string_view to_ts::ClassTsTableInfo::GetOTypeByPbType(std::string_view pbType) {
  if (pbType == "int32" || pbType == "int64") return "number";
  if (pbType == "string") return "string";
  if (pbType == "bool") return "boolean";
  return pbType;
}

template <>
void to_ts::ClassTsTableInfo::DoData(const schema::Node& msg) {
  WLine("export class %s{", {msg.name()});
  for (const schema::Node& f : msg.children()) {
    if (f.kind() != schema::Kind::Field) continue;
    pipeline::TraceField(f);
    WLine(" public %s:%s;", {f.name(), GetOTypeByPbType(f.type())});
  }
  WLine("}", {});
}

