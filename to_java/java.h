// tarnel: what the Java output has of its own: its type map, its file frame,
// the lines of its blocks, its names. Where its files go stands in its row of
// the table of languages (languages.bzl). The job, the driver and the
// builders are pipeline's, named for Java below.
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
    pipeline::Banner<"author:kovar  2024.11.27">(w, Name);
  }
  static void Tail(pipeline::Writer&, std::string_view, std::string_view) {}
  static constexpr std::string_view kOutput = pipeline::kOutputFolder<languages::java>;
  static constexpr auto kPathTemplate = pipeline::OutputPath<languages::java>();
  static constexpr std::string_view kLabel = "java";

  // The enum block (table_info.cc, with the mending of its comment lines).
  static void EnumBlock(pipeline::BlockText& block, const schema::Node& e);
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
