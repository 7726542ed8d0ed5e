// quorvi: the schema file job and driver for TypeScript output.
#pragma once

#include "pipeline/item.h"
#include "to_ts/table_info.h"

namespace to_ts {

struct Ts {
  using EnumInfo = EnumTsTableInfo;
  using ClassInfo = ClassTsTableInfo;
  static constexpr std::string_view kOutput = "./Protocal";
  static constexpr pipeline::Template kPathTemplate = "%s/%s.ts";
  static constexpr std::string_view kLabel = "Ts";
  // The file frame: its lines before the blocks and after them.
  static void Head(pipeline::Writer& w, std::string_view packageName, std::string_view Name) {
    pipeline::FrameLine<"/**">(w);
    pipeline::FrameLine<"由 %s.proto 文件生成 ...">(w, Name);
    pipeline::FrameLine<"author:kovar ">(w);
    pipeline::FrameLine<"*/">(w);
    pipeline::FrameLine<"export namespace %s {">(w, packageName);
  }
  static void Tail(pipeline::Writer& w, std::string_view, std::string_view) { pipeline::FrameLine<"}">(w); }

  static EnumInfo NewEnum(const schema::Node& p) { return NewEnumTsTableInfo(p); }
  static ClassInfo NewClass() { return NewClassTsTableInfo(); }
  static pipeline::Item<Ts> NewItem();
};

using PbToTsItem = pipeline::Item<Ts>;
using PbToTsMain = pipeline::Main<Ts>;
inline PbToTsItem NewPbToTsItem() { return {}; }
inline PbToTsItem Ts::NewItem() { return NewPbToTsItem(); }

}  // namespace to_ts
