// tarnel: the schema file job and driver for Java output.
#pragma once

#include "pipeline/item.h"
#include "to_java/table_info.h"

namespace to_java {

struct Java {
  using EnumInfo = EnumJavaTableInfo;
  using ClassInfo = ClassJavaTableInfo;
  static constexpr std::string_view kOutput = "./Protocal_java";
  static constexpr pipeline::Template kPathTemplate = "%s/%s.java";
  static constexpr std::string_view kLabel = "java";
  static constexpr pipeline::FrameLine kHead[] = {
      {"package %s;", pipeline::FrameLine::Takes::PackageName},
      {"/**"},
      {"由 %s.proto 文件生成 ...", pipeline::FrameLine::Takes::BaseName},
      {"author:kovar  2024.11.27"},
      {"*/"},
  };
  static constexpr std::span<const pipeline::FrameLine> kTail{};

  static EnumInfo NewEnum(const schema::Node& p) { return NewEnumJavaTableInfo(p); }
  static ClassInfo NewClass() { return NewClassJavaTableInfo(); }
  static pipeline::Item<Java> NewItem();
};

using PbToJavaItem = pipeline::Item<Java>;
using PbToJavaMain = pipeline::Main<Java>;
inline PbToJavaItem NewPbToJavaItem() { return {}; }
inline PbToJavaItem Java::NewItem() { return NewPbToJavaItem(); }

}  // namespace to_java
