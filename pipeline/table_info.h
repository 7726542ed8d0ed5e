// The two block builders of an emitter: one enum block per schema enum and
// one class block per message or extend block. The shape is the same for every
// language; each emitter defines Init, DoData and GetOTypeByPbType for its own
// `Lang`. `OType` is what the emitter's type map gives.
#pragma once

#include <cstddef>
#include <string_view>

#include "pipeline/format.h"
#include "schema/storage.h"
#include "schema/tree.h"

namespace pipeline {

// A block's text: a stretch of the job's text for blocks of its kind, where
// the builder writes it in place, so that it is never copied again.
struct BlockText {
  schema::Bytes* text = nullptr;
  std::size_t begin = 0;
  std::size_t end = 0;

  void Open(schema::Bytes& into) {
    text = &into;
    begin = end = into.size();
  }
  void Close() { end = text->size(); }
  std::string_view view() const { return {text->data() + begin, end - begin}; }
};

template <class Lang>
struct EnumTableInfo {
  schema::Node p;
  BlockText file_content;

  // Stores the enum in `p` and builds the whole block.
  void Init(const schema::Node& p);
  void WLine(const Template& format, Values values) { AppendBlockLine(*file_content.text, format, values); }
  std::string_view GetDataContent() const { return file_content.view(); }
};

template <class Lang, class OType = std::string_view>
struct ClassTableInfo {
  schema::Node m;
  BlockText file_content;

  // Builds the whole block, printing one trace line per ordinary field.
  void DoData(const schema::Node& m);
  static OType GetOTypeByPbType(std::string_view pbType);
  void WLine(const Template& format, Values values) { AppendBlockLine(*file_content.text, format, values); }
  std::string_view GetDataContent() const { return file_content.view(); }
};

// The trace line printed for every ordinary field as its class block is built.
void TraceField(const schema::Node& field);

}  // namespace pipeline
