// The schema file job, written once for every target language. `Lang`
// describes one language: its builders, output directory, path template,
// completion label and file frame.
#pragma once

#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pipeline/format.h"
#include "pipeline/host.h"
#include "pipeline/job.h"
#include "pipeline/names.h"
#include "schema/tree.h"
#include "schema/walk.h"

namespace pipeline {

template <class Lang>
struct Item {
  using EnumInfo = typename Lang::EnumInfo;
  using ClassInfo = typename Lang::ClassInfo;

  schema::Node m;
  std::string output;
  // The text of the output file, in the order it is written: the head of the
  // frame, the enum blocks, the class blocks, the tail of the frame.
  std::span<const std::string_view> file_content;
  std::string fileName;
  std::string Name;
  std::vector<EnumInfo> EnumMap;
  std::vector<ClassInfo> ClassMap;
  std::string packageName;
  std::unique_ptr<schema::File> definition;  // the tree the builders refer into
  Host* host = &SystemHost();

  // The builders and file_content point into the record's own texts, so a
  // record stays where it was made.
  Item() = default;
  Item(const Item&) = delete;
  Item& operator=(const Item&) = delete;

  // Runs the whole job for one schema file; false when any step failed.
  bool OpenProtoFile(std::string_view name, const std::string& path, std::string_view out) {
    fileName = name;
    output = out;
    Name.assign(BaseName(name));
    Reuse();
    definition = LoadSchema(*host, path);
    if (!definition) return false;
    try {
      DoSheetTable(*definition);
      DoAllIntegrate();
    } catch (const std::bad_alloc&) {
      // The blocks of this file do not fit in memory: it fails alone, and
      // what it held is given back before the failure is reported.
      Drop();
      ReportSaveFailure(OutputPath(), kOutOfMemory);
      return false;
    }
    return SaveFile();
  }

  void DoSheetTable(const schema::File& tree) {
    // The builder lists get their size first: growing them would copy them.
    const std::size_t enums = tree.enum_count();
    const std::size_t classes = tree.message_count();
    EnumMap.reserve(enums);
    ClassMap.reserve(classes);
    // A first guess at the room of the blocks, so that their texts seldom
    // grow line by line from nothing; they grow on from there as needed.
    enum_text_.reserve(enums * kRoomPerBlock);
    class_text_.reserve(classes * kRoomPerBlock);
    // Every block is built in place in the text of its kind, followed by the
    // line feed that separates it from the next.
    schema::WalkEach(
        tree,
        [this](const schema::Node& n) {
          if (n.kind() == schema::Kind::Package) packageName = n.name();
        },
        [this](const schema::Node& n) {
          if (n.kind() != schema::Kind::Enum) return;
          EnumInfo& info = EnumMap.emplace_back(Lang::NewEnum(n));
          info.file_content.Open(enum_text_);
          info.Init(n);
          info.file_content.Close();
          enum_text_.push_back('\n');
        },
        [this](const schema::Node& n) {
          if (n.kind() != schema::Kind::Message && n.kind() != schema::Kind::Extend) return;
          m = n;
          ClassInfo& info = ClassMap.emplace_back(Lang::NewClass());
          info.file_content.Open(class_text_);
          info.DoData(n);
          info.file_content.Close();
          class_text_.push_back('\n');
        });
  }

  void DoAllIntegrate() {
    head_.clear();
    tail_.clear();
    Write(head_, [&](Writer& w) { Lang::Head(w, packageName, Name); });
    Write(tail_, [&](Writer& w) { Lang::Tail(w, packageName, Name); });
    pieces_[0] = head_.view();
    pieces_[1] = enum_text_.view();
    pieces_[2] = class_text_.view();
    pieces_[3] = tail_.view();
    file_content = pieces_;
  }

  bool SaveFile() { return SaveOutput(*host, output, OutputPath(), file_content); }

 private:
  // Good until the next call.
  const std::string& OutputPath() {
    path_.clear();
    Write(path_, [&](Writer& w) { w.Line<Lang::kPathTemplate>(output, Name); });
    return path_;
  }
  // Readies the record for the next schema: what the last one left goes, and
  // the room of its lists and texts stays for the next one, which then takes
  // none from the allocator, unless it is large.
  void Reuse() {
    file_content = {};
    packageName.clear();
    definition.reset();
    Empty(EnumMap);
    Empty(ClassMap);
    Empty(enum_text_);
    Empty(class_text_);
  }
  static constexpr std::size_t kKeptRoom = std::size_t{1} << 14;
  template <class T>
  static void Empty(std::vector<T>& list) {
    if (list.capacity() * sizeof(T) > kKeptRoom) list = {};
    list.clear();
  }
  static void Empty(schema::Bytes& text) {
    if (text.capacity() > kKeptRoom) text = {};
    text.clear();
  }
  void Drop() {
    file_content = {};
    EnumMap = {};
    ClassMap = {};
    definition.reset();
    enum_text_ = {};
    class_text_ = {};
  }

  static constexpr std::size_t kRoomPerBlock = 256;
  schema::Bytes enum_text_;   // the enum blocks, one after the other
  schema::Bytes class_text_;  // the class blocks, one after the other
  schema::Bytes head_;
  schema::Bytes tail_;
  std::string_view pieces_[4];
  std::string path_;  // the output path, in the same room for every schema
};

// The driver: one run over the input directory.
template <class Lang>
struct Main {
  bool Start(const std::string& dirPath) {
    // One record serves every schema in turn (see Item::Reuse).
    Item<Lang> item = Lang::NewItem();
    return RunAll(dirPath, Lang::kLabel, [&item](std::string_view fileName, const std::string& filePath) {
      return item.OpenProtoFile(fileName, filePath, Lang::kOutput);
    });
  }
};

}  // namespace pipeline
