// The Go block builders.
#pragma once

#include <string_view>

#include "pipeline/table_info.h"

namespace to_go {

// What the Go type map gives: the type text, and whether the member is a pointer.
struct GoType {
  std::string_view otype;
  bool isp;
};

struct Go;
using EnumGoTableInfo = pipeline::EnumTableInfo<Go>;
using ClassGoTableInfo = pipeline::ClassTableInfo<Go, GoType>;

inline EnumGoTableInfo NewEnumGoTableInfo(const schema::Node&) { return {}; }
inline ClassGoTableInfo NewClassGoTableInfo() { return {}; }

}  // namespace to_go

template <>
void to_go::EnumGoTableInfo::Init(const schema::Node& p);
template <>
void to_go::ClassGoTableInfo::DoData(const schema::Node& m);
// The type map, written here so that it is inlined where it is used.
template <>
inline to_go::GoType to_go::ClassGoTableInfo::GetOTypeByPbType(std::string_view pbType) {
  if (pbType == "bool" || pbType == "int32" || pbType == "int64" || pbType == "string") {
    return {pbType, false};
  }
  return {pbType, true};
}
