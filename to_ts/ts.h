// quorvi: what the TypeScript output has of its own: its type map, its file
// frame, the lines of its blocks, its names. Where its files go stands in its
// row of the table of languages (languages.bzl). The job, the driver and the
// builders are pipeline's, named for TypeScript below.
#pragma once

#include <string_view>

#include "pipeline/item.h"

namespace to_ts {

struct Ts {
  // The type map, written here so that it is inlined where it is used.
  static std::string_view TypeMap(std::string_view pbType) {
    if (pbType == "int32" || pbType == "int64") return "number";
    if (pbType == "string") return "string";
    if (pbType == "bool") return "boolean";
    return pbType;
  }

  // The file frame: its lines before the blocks and after them.
  static void Head(pipeline::Writer& w, std::string_view packageName, std::string_view Name) {
    pipeline::Banner<"author:kovar ">(w, Name);
    pipeline::FrameLine<"export namespace %s {">(w, packageName);
  }
  static void Tail(pipeline::Writer& w, std::string_view, std::string_view) { pipeline::FrameLine<"}">(w); }
  static constexpr std::string_view kOutput = pipeline::kOutputFolder<languages::ts>;
  static constexpr auto kPathTemplate = pipeline::OutputPath<languages::ts>();
  static constexpr std::string_view kLabel = "Ts";

  // The enum block, after a trace line for each of its values (table_info.cc).
  static void EnumBlock(pipeline::BlockText& block, const schema::Node& e);
  // The class block's first line, and the line of each field.
  static constexpr pipeline::Template kClassLine = "export class %s{";
  static void FieldLine(pipeline::Writer& w, std::string_view name, std::string_view otype) {
    pipeline::BlockLine<" public %s:%s;">(w, name, otype);
  }
};

using PbToTsMain = pipeline::Main<Ts>;
using PbToTsItem = pipeline::Item<Ts>;
inline PbToTsItem NewPbToTsItem() { return {}; }
using EnumTsTableInfo = pipeline::EnumTableInfo<Ts>;
using ClassTsTableInfo = pipeline::ClassTableInfo<Ts>;
inline EnumTsTableInfo NewEnumTsTableInfo(const schema::Node&) { return {}; }
inline ClassTsTableInfo NewClassTsTableInfo() { return {}; }

}  // namespace to_ts
