// The Java block builders.
#pragma once

#include <string_view>

#include "pipeline/table_info.h"

namespace to_java {

struct Java;
using EnumJavaTableInfo = pipeline::EnumTableInfo<Java>;
using ClassJavaTableInfo = pipeline::ClassTableInfo<Java>;

inline EnumJavaTableInfo NewEnumJavaTableInfo(const schema::Node&) { return {}; }
inline ClassJavaTableInfo NewClassJavaTableInfo() { return {}; }

}  // namespace to_java

template <>
void to_java::EnumJavaTableInfo::Init(const schema::Node& p);
template <>
void to_java::ClassJavaTableInfo::DoData(const schema::Node& m);
// The type map, written here so that it is inlined where it is used.
template <>
inline std::string_view to_java::ClassJavaTableInfo::GetOTypeByPbType(std::string_view pbType) {
  if (pbType == "int32") return "int";
  if (pbType == "int64") return "long";
  if (pbType == "string") return "String";
  if (pbType == "bool") return "Boolean";
  return pbType;
}
