// fenrik: what the Go output has of its own: its type map, its file frame,
// the lines of its blocks, its names. Where its files go stands in its row of
// the table of languages (languages.bzl). The job, the driver and the
// builders are pipeline's, named for Go below.
#pragma once

#include <string_view>

#include "pipeline/item.h"

namespace to_go {

// What the Go type map gives: the type text, and whether the member is a pointer.
struct GoType {
  std::string_view otype;
  bool isp;
};

struct Go {
  // The type map, written here so that it is inlined where it is used.
  static GoType TypeMap(std::string_view pbType) {
    if (pbType == "bool" || pbType == "int32" || pbType == "int64" || pbType == "string") {
      return {pbType, false};
    }
    return {pbType, true};
  }

  // The file frame: its lines before the blocks and after them.
  static void Head(pipeline::Writer& w, std::string_view packageName, std::string_view Name) {
    pipeline::FrameLine<"package %s">(w, packageName);
    pipeline::Banner<"author:kovar  2024.11.27">(w, Name);
  }
  static void Tail(pipeline::Writer&, std::string_view, std::string_view) {}
  static constexpr std::string_view kOutput = pipeline::kOutputFolder<languages::go>;
  static constexpr auto kPathTemplate = pipeline::OutputPath<languages::go>();
  static constexpr std::string_view kLabel = "Go";

  // The enum block: a type and its constants (table_info.cc).
  static void EnumBlock(pipeline::BlockText& block, const schema::Node& e);
  // The class block's first line, and the line of each field.
  static constexpr pipeline::Template kClassLine = "type %s struct {";
  static void FieldLine(pipeline::Writer& w, std::string_view name, GoType t) {
    if (t.isp) {
      pipeline::BlockLine<" %s   *%s">(w, name, t.otype);
    } else {
      pipeline::BlockLine<" %s   %s">(w, name, t.otype);
    }
  }
};

using PbToGoMain = pipeline::Main<Go>;
using PbToGoItem = pipeline::Item<Go>;
inline PbToGoItem NewPbToGoItem() { return {}; }
using EnumGoTableInfo = pipeline::EnumTableInfo<Go>;
using ClassGoTableInfo = pipeline::ClassTableInfo<Go>;
inline EnumGoTableInfo NewEnumGoTableInfo(const schema::Node&) { return {}; }
inline ClassGoTableInfo NewClassGoTableInfo() { return {}; }

}  // namespace to_go
