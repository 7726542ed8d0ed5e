// velmar: what the C# output has of its own: its type map, its file frame,
// the lines of its blocks, its names. Where its files go stands in its row of
// the table of languages (languages.bzl). The job, the driver and the
// builders are pipeline's, named for C# below.
//
// The output is what a Unity project writes by hand for its configuration
// tables: a namespace of the package, enums with their numbers, and
// [System.Serializable] classes of public fields, which Unity's JsonUtility
// and inspector take as they are.
#pragma once

#include <string_view>

#include "pipeline/item.h"

namespace to_cs {

struct Cs {
  // The type map of the scalar types; any other type text is a message or
  // an enum, written by its name (names.h).
  static std::string_view TypeMap(std::string_view pbType);

  // The file frame: its lines before the blocks and after them. Without a
  // package there is no namespace: the declarations are the file's own.
  static void Head(pipeline::Writer& w, std::string_view packageName, std::string_view Name);
  static void Tail(pipeline::Writer& w, std::string_view packageName, std::string_view) {
    if (!packageName.empty()) pipeline::FrameLine<"}">(w);
  }
  static constexpr std::string_view kOutput = pipeline::kOutputFolder<languages::cs>;
  static constexpr auto kPathTemplate = pipeline::OutputPath<languages::cs>();
  static constexpr std::string_view kLabel = "Cs";

  // The enum block and the class block (table_info.cc); the class block
  // prints the trace line of each of its fields.
  static void EnumBlock(pipeline::BlockText& block, const schema::Node& e);
  static void ClassBlock(pipeline::BlockText& block, const schema::Node& m);
};

using PbToCsMain = pipeline::Main<Cs>;
using PbToCsItem = pipeline::Item<Cs>;
inline PbToCsItem NewPbToCsItem() { return {}; }
using EnumCsTableInfo = pipeline::EnumTableInfo<Cs>;
using ClassCsTableInfo = pipeline::ClassTableInfo<Cs>;
inline EnumCsTableInfo NewEnumCsTableInfo(const schema::Node&) { return {}; }
inline ClassCsTableInfo NewClassCsTableInfo() { return {}; }

}  // namespace to_cs
