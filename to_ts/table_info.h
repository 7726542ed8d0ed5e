// The TypeScript block builders.
#pragma once

#include <string_view>

#include "pipeline/table_info.h"

namespace to_ts {

struct Ts;
using EnumTsTableInfo = pipeline::EnumTableInfo<Ts>;
using ClassTsTableInfo = pipeline::ClassTableInfo<Ts>;

inline EnumTsTableInfo NewEnumTsTableInfo(const schema::Node&) { return {}; }
inline ClassTsTableInfo NewClassTsTableInfo() { return {}; }

}  // namespace to_ts

template <>
void to_ts::EnumTsTableInfo::Init(const schema::Node& p);
template <>
void to_ts::ClassTsTableInfo::DoData(const schema::Node& m);
// The type map, written here so that it is inlined where it is used.
template <>
inline std::string_view to_ts::ClassTsTableInfo::GetOTypeByPbType(std::string_view pbType) {
  if (pbType == "int32" || pbType == "int64") return "number";
  if (pbType == "string") return "string";
  if (pbType == "bool") return "boolean";
  return pbType;
}
