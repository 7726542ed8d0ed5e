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
  static constexpr pipeline::FrameLine kHead[] = {
      {"package %s", pipeline::FrameLine::Takes::PackageName},
      {"/**"},
      {"由 %s.proto 文件生成 ...", pipeline::FrameLine::Takes::BaseName},
      {"author:kovar  2024.11.27"},
      {"*/"},
  };
  static constexpr std::span<const pipeline::FrameLine> kTail{};

  static EnumInfo NewEnum(const schema::Node& p) { return NewEnumGoTableInfo(p); }
  static ClassInfo NewClass() { return NewClassGoTableInfo(); }
  static pipeline::Item<Go> NewItem();
};

using PbToGoItem = pipeline::Item<Go>;
using PbToGoMain = pipeline::Main<Go>;
inline PbToGoItem NewPbToGoItem() { return {}; }
inline PbToGoItem Go::NewItem() { return NewPbToGoItem(); }

}  // namespace to_go
