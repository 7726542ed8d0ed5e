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
  static constexpr pipeline::FrameLine kHead[] = {
      {"/**"},
      {"由 %s.proto 文件生成 ...", pipeline::FrameLine::Takes::BaseName},
      {"author:kovar "},
      {"*/"},
      {"export namespace %s {", pipeline::FrameLine::Takes::PackageName},
  };
  static constexpr pipeline::FrameLine kTail[] = {{"}"}};

  static EnumInfo NewEnum(const schema::Node& p) { return NewEnumTsTableInfo(p); }
  static ClassInfo NewClass() { return NewClassTsTableInfo(); }
  static pipeline::Item<Ts> NewItem();
};

using PbToTsItem = pipeline::Item<Ts>;
using PbToTsMain = pipeline::Main<Ts>;
inline PbToTsItem NewPbToTsItem() { return {}; }
inline PbToTsItem Ts::NewItem() { return NewPbToTsItem(); }

}  // namespace to_ts
