// The Java block builders: one enum block per schema enum, one class block
// per message or extend block.
#pragma once

#include <string>
#include <string_view>

#include "pipeline/format.h"
#include "schema/tree.h"

namespace to_java {

struct EnumJavaTableInfo {
  const schema::Node* p = nullptr;
  std::string file_content;

  void Init(const schema::Node& p);
  void WLine(std::string_view format, pipeline::Values values);
  const std::string& GetDataContent() const { return file_content; }
};
EnumJavaTableInfo NewEnumJavaTableInfo(const schema::Node& p);

struct ClassJavaTableInfo {
  const schema::Node* m = nullptr;
  std::string file_content;

  void DoData(const schema::Node& m);
  static std::string_view GetOTypeByPbType(std::string_view pbType);
  void WLine(std::string_view format, pipeline::Values values);
  const std::string& GetDataContent() const { return file_content; }
};
ClassJavaTableInfo NewClassJavaTableInfo();

}  // namespace to_java
