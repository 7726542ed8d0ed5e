// fenrik: the schema file job and driver for Go output.
#pragma once

#include "pipeline/item.h"
#include "to_go/table_info.h"

namespace to_go {

struct Go {
  using EnumInfo = EnumGoTableInfo;
  using ClassInfo = ClassGoTableInfo;
  static constexpr std::string_view kOutput = "./Protocal_go";
  static constexpr pipeline::Template kPathTemplate = "%s/%s.go";
  static constexpr std::string_view kLabel = "Go";
  // The file frame: its lines before the blocks and after them.
  static void Head(pipeline::Writer& w, std::string_view packageName, std::string_view Name) {
    pipeline::FrameLine<"package %s">(w, packageName);
    pipeline::FrameLine<"/**">(w);
    pipeline::FrameLine<"由 %s.proto 文件生成 ...">(w, Name);
    pipeline::FrameLine<"author:kovar  2024.11.27">(w);
    pipeline::FrameLine<"*/">(w);
  }
  static void Tail(pipeline::Writer&, std::string_view, std::string_view) {}

  static EnumInfo NewEnum(const schema::Node& p) { return NewEnumGoTableInfo(p); }
  static ClassInfo NewClass() { return NewClassGoTableInfo(); }
  static pipeline::Item<Go> NewItem();
};

using PbToGoItem = pipeline::Item<Go>;
using PbToGoMain = pipeline::Main<Go>;
inline PbToGoItem NewPbToGoItem() { return {}; }
inline PbToGoItem Go::NewItem() { return NewPbToGoItem(); }

}  // namespace to_go
