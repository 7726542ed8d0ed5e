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
  // The file frame: its lines before the blocks and after them.
  static void Head(pipeline::Writer& w, std::string_view packageName, std::string_view Name) {
    pipeline::FrameLine<"package %s;">(w, packageName);
    pipeline::FrameLine<"/**">(w);
    pipeline::FrameLine<"由 %s.proto 文件生成 ...">(w, Name);
    pipeline::FrameLine<"author:kovar  2024.11.27">(w);
    pipeline::FrameLine<"*/">(w);
  }
  static void Tail(pipeline::Writer&, std::string_view, std::string_view) {}

  static EnumInfo NewEnum(const schema::Node& p) { return NewEnumJavaTableInfo(p); }
  static ClassInfo NewClass() { return NewClassJavaTableInfo(); }
  static pipeline::Item<Java> NewItem();
};

using PbToJavaItem = pipeline::Item<Java>;
using PbToJavaMain = pipeline::Main<Java>;
inline PbToJavaItem NewPbToJavaItem() { return {}; }
inline PbToJavaItem Java::NewItem() { return NewPbToJavaItem(); }

}  // namespace to_java
