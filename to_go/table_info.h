// The Go block builders: a named int32 type with a constant group per schema
// enum, a struct type per message or extend block.
#pragma once

#include <string>
#include <string_view>

#include "pipeline/format.h"
#include "schema/tree.h"

namespace to_go {

struct EnumGoTableInfo {
  const schema::Node* p = nullptr;
  std::string file_content;

  void Init(const schema::Node& p);
  void WLine(std::string_view format, pipeline::Values values);
  const std::string& GetDataContent() const { return file_content; }
};
EnumGoTableInfo NewEnumGoTableInfo(const schema::Node& p);

struct GoType {
  std::string_view otype;
  bool isp;  // written as a pointer
};

struct ClassGoTableInfo {
  const schema::Node* m = nullptr;
  std::string file_content;

  void DoData(const schema::Node& m);
  static GoType GetOTypeByPbType(std::string_view pbType);
  void WLine(std::string_view format, pipeline::Values values);
  const std::string& GetDataContent() const { return file_content; }
};
ClassGoTableInfo NewClassGoTableInfo();

}  // namespace to_go
