// tarnel: what the Java output has of its own: its type map, its file frame,
// where its files go, the lines of its blocks (the enum block's are Init's,
// in table_info.cc). The job, the driver and the builders are pipeline's,
// named for Java below.
#pragma once

#include <string_view>

#include "pipeline/item.h"

namespace to_java {

struct Java {
  // The type map, written here so that it is inlined where it is used.
  static std::string_view TypeMap(std::string_view pbType) {
    if (pbType == "int32") return "int";
    if (pbType == "int64") return "long";
    if (pbType == "string") return "String";
    if (pbType == "bool") return "Boolean";
    return pbType;
  }

  // The file frame: its lines before the blocks and after them.
  static void Head(pipeline::Writer& w, std::string_view packageName, std::string_view Name) {
    pipeline::FrameLine<"package %s;">(w, packageName);
    pipeline::FrameLine<"/**">(w);
    pipeline::FrameLine<"由 %s.proto 文件生成 ...">(w, Name);
    pipeline::FrameLine<"author:kovar  2024.11.27">(w);
    pipeline::FrameLine<"*/">(w);
  }
  static constexpr std::string_view kOutput = "./Protocal_java";
  static constexpr pipeline::Template kPathTemplate = "%s/%s.java";
  static constexpr std::string_view kLabel = "java";
  static void Tail(pipeline::Writer&, std::string_view, std::string_view) {}

  // The class block's first line, and the line of each field.
  static constexpr pipeline::Template kClassLine = "class %s {";
  static void FieldLine(pipeline::Writer& w, std::string_view name, std::string_view otype) {
    pipeline::BlockLine<"  public %s %s;">(w, otype, name);
  }
};

using PbToJavaMain = pipeline::Main<Java>;
using PbToJavaItem = pipeline::Item<Java>;
inline PbToJavaItem NewPbToJavaItem() { return {}; }
using EnumJavaTableInfo = pipeline::EnumTableInfo<Java>;
using ClassJavaTableInfo = pipeline::ClassTableInfo<Java>;
inline EnumJavaTableInfo NewEnumJavaTableInfo(const schema::Node&) { return {}; }
inline ClassJavaTableInfo NewClassJavaTableInfo() { return {}; }

}  // namespace to_java

template <>
void to_java::EnumJavaTableInfo::Init(const schema::Node& p);
