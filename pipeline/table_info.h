// The two block builders of an emitter: one enum block per schema enum and
// one class block per message or extend block, written once for every
// language. What a language has of its own stands in its traits `Lang`
// (to_<language>/<language>.h): the enum block (see Init), its type map and
// the class block's lines (see DoData).
//
// Some names are those the generators have always had, and stay though
// nothing reads them: the builders' `p` and `m`, the job's `m` (item.h), and
// each emitter's constructors New... (the job makes its builders and records
// empty as they do).
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "pipeline/format.h"
#include "schema/storage.h"
#include "schema/tree.h"

namespace pipeline {

class Console;

// Where a job's builders of one kind write: the job's text for the blocks of
// that kind, and the run's console, for their trace lines. One for all the
// builders of a kind, so that each builder holds only a pointer to it.
struct BlockOutput {
  schema::Bytes* text = nullptr;
  Console* console = nullptr;
};

// A block's text: a stretch of the job's text for blocks of its kind, where
// the builder writes it in place, so that it is never copied again.
struct BlockText {
  const BlockOutput* output = nullptr;
  std::size_t begin = 0;
  std::size_t end = 0;

  void Open(const BlockOutput& into) {
    output = &into;
    begin = end = into.text->size();
  }
  void Close() { end = output->text->size(); }
  std::string_view view() const { return {output->text->data() + begin, end - begin}; }
  // Appends the block that `lines` writes with WLine (see Write).
  template <class F>
  void Build(F&& lines) {
    Write(*output->text, lines);
  }
  // The console, where the builder prints its trace lines.
  Console& console() const { return *output->console; }
};

template <class Lang>
struct EnumTableInfo {
  schema::Node p;
  BlockText file_content;

  // Stores the enum in `p` and builds the whole block, as Lang::EnumBlock
  // writes it.
  void Init(const schema::Node& e) {
    p = e;
    Lang::EnumBlock(file_content, e);
  }
  // One block line, written by `w` while the block is built.
  template <Template format, class... V>
  static void WLine(Writer& w, const V&... values) {
    BlockLine<format>(w, values...);
  }
  std::string_view GetDataContent() const { return file_content.view(); }
};

template <class Lang>
struct ClassTableInfo {
  schema::Node m;
  BlockText file_content;

  // Builds the whole block, printing one trace line per ordinary field: the
  // first line Lang::kClassLine with the message's name, then for each
  // ordinary field the line Lang::FieldLine writes with its name and what
  // the type map gives for its type, then "}".
  void DoData(const schema::Node& m);
  // The type map: what the language writes for a field's type text.
  static auto GetOTypeByPbType(std::string_view pbType) { return Lang::TypeMap(pbType); }
  // One block line, written by `w` while the block is built.
  template <Template format, class... V>
  static void WLine(Writer& w, const V&... values) {
    BlockLine<format>(w, values...);
  }
  std::string_view GetDataContent() const { return file_content.view(); }
};

// An ordinary field of a message, as the class blocks read it.
struct Field {
  std::string_view name;
  std::string_view type;  // the type text, before the type map
};

// The ordinary fields of a message, in source order, read once for the
// block and its trace lines.
class Fields {
 public:
  explicit Fields(const schema::Node& message);
  Fields(const Fields&) = delete;
  Fields& operator=(const Fields&) = delete;
  const Field* begin() const { return data_; }
  const Field* end() const { return data_ + size_; }

 private:
  static constexpr std::size_t kInPlace = 32;
  // Reads them all into more_, for a message of more than kInPlace.
  void Overflow(const schema::Node& message);
  // Room for the first fields, left as it is until they are stored.
  union InPlace {
    InPlace() {}
    Field items[kInPlace];
  } in_place_;
  std::vector<Field> more_;  // all of them, when they are more
  const Field* data_ = in_place_.items;
  std::size_t size_ = 0;
};

// The trace lines printed on `out` for the ordinary fields as their class
// block is built.
void TraceFields(Console& out, const Fields& fields);

template <class Lang>
void ClassTableInfo<Lang>::DoData(const schema::Node& msg) {
  if constexpr (requires(BlockText& block) { Lang::ClassBlock(block, msg); }) {
    // A language whose members are more than a line per ordinary field
    // (lists, maps) writes its block whole, trace lines included.
    Lang::ClassBlock(file_content, msg);
  } else {
    const Fields fields(msg);
    TraceFields(file_content.console(), fields);
    file_content.Build([&](Writer& w) {
      WLine<Lang::kClassLine>(w, msg.name());
      for (const Field& f : fields) Lang::FieldLine(w, f.name, GetOTypeByPbType(f.type));
      WLine<"}">(w);
    });
  }
}

}  // namespace pipeline
