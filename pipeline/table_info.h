// The two block builders of an emitter: one enum block per schema enum and
// one class block per message or extend block. The shape is the same for every
// language; each emitter defines Init, DoData and GetOTypeByPbType for its own
// `Lang`. `OType` is what the emitter's type map gives.
#pragma once

#include <string>
#include <string_view>

#include "pipeline/format.h"
#include "schema/tree.h"

namespace pipeline {

template <class Lang>
struct EnumTableInfo {
  const schema::Node* p = nullptr;
  std::string file_content;

  // Stores the enum in `p` and builds the whole block.
  void Init(const schema::Node& p);
  void WLine(const Template& format, Values values) { AppendBlockLine(file_content, format, values); }
  const std::string& GetDataContent() const { return file_content; }
};

template <class Lang, class OType = std::string_view>
struct ClassTableInfo {
  const schema::Node* m = nullptr;
  std::string file_content;

  // Builds the whole block, printing one trace line per ordinary field.
  void DoData(const schema::Node& m);
  static OType GetOTypeByPbType(std::string_view pbType);
  void WLine(const Template& format, Values values) { AppendBlockLine(file_content, format, values); }
  const std::string& GetDataContent() const { return file_content; }
};

// The trace line printed for every ordinary field as its class block is built.
void TraceField(const schema::Node& field);

}  // namespace pipeline
