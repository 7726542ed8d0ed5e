// The schema file job, written once for every target language. `Lang`
// describes one language: its output directory, path template, completion
// label and file frame, and what its builders take from it (table_info.h).
#pragma once

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "languages.h"
#include "pipeline/console.h"
#include "pipeline/diagnostics.h"
#include "pipeline/format.h"
#include "pipeline/host.h"
#include "pipeline/job.h"
#include "pipeline/names.h"
#include "pipeline/table_info.h"
#include "schema/tree.h"
#include "schema/walk.h"

namespace pipeline {

// A language's output folder as its program names it: "./" and the folder of
// its row in the table of languages (languages.h).
template <const languages::Language& row>
inline constexpr auto kOutputFolderText = [] {
  std::array<char, 2 + row.folder.size()> text{'.', '/'};
  std::copy(row.folder.begin(), row.folder.end(), text.begin() + 2);
  return text;
}();
template <const languages::Language& row>
inline constexpr std::string_view kOutputFolder{kOutputFolderText<row>.data(), kOutputFolderText<row>.size()};

// The template of an output's path, "%s/%s" and the extension of the
// language's row: the output folder, "/", the schema's name without
// ".proto", the extension.
template <const languages::Language& row>
consteval auto OutputPath() {
  constexpr std::string_view head = "%s/%s";
  char text[head.size() + row.extension.size() + 1] = {};
  std::copy(head.begin(), head.end(), text);
  std::copy(row.extension.begin(), row.extension.end(), text + head.size());
  return Template<sizeof(text)>(text);
}

// The comment that heads every output file, as frame lines: the schema it
// was made from, and by whom (`author`, a line each language has of its own).
// Its four lines are one template, written in one step.
template <Template author>
void Banner(Writer& w, std::string_view name) {
  w.Line<Joined<AsLine<false, "/**">(), AsLine<false, "由 %s.proto 文件生成 ...">(), AsLine<false, author>(),
                AsLine<false, "*/">()>()>(name);
}

// The memory that the jobs of a run hand on, one to the next, owned by the
// run: the lists and texts of a job record, emptied when its job is done,
// for the fresh record of the next job to be made with, so that it takes no
// room from the allocator. Nothing that a job held passes on, only the room.
template <class Lang>
struct JobRoom {
  // Room larger than this goes back to the heap with its record: the run
  // then holds about what the job at hand needs, not what the largest job
  // before it needed, while the lists and texts of nearly every schema (a
  // few KB) are kept.
  static constexpr std::size_t kMostKept = std::size_t{16} << 10;

  // Empties `mine` and keeps its room in `kept`, unless there is more of it
  // than kMostKept.
  template <class T>
  static void HandOn(T& mine, T& kept) {
    mine.clear();
    std::size_t bytes = mine.capacity();
    if constexpr (requires { typename T::value_type; }) bytes *= sizeof(typename T::value_type);
    using std::swap;
    if (bytes <= kMostKept) swap(mine, kept);
  }

  std::vector<EnumTableInfo<Lang>> enums;
  std::vector<ClassTableInfo<Lang>> classes;
  schema::Bytes enum_text;
  schema::Bytes class_text;
  schema::Bytes head;
  schema::Bytes tail;
  std::string path;
};

template <class Lang>
struct Item {
  using EnumInfo = EnumTableInfo<Lang>;
  using ClassInfo = ClassTableInfo<Lang>;

  schema::Node m;  // the message handed to the message handler last; kept by the name the job always had, though nothing reads it
  // The texts the job is given (the output directory, the entry name, the
  // name without ".proto") and the package named in its tree: views, good
  // while the job runs.
  std::string_view output;
  // The text of the output file, in the order it is written: the head of the
  // frame, the enum blocks, the class blocks, the tail of the frame.
  std::span<const std::string_view> file_content;
  std::string_view fileName;
  std::string_view Name;
  std::vector<EnumInfo> EnumMap;
  std::vector<ClassInfo> ClassMap;
  std::string_view packageName;
  std::unique_ptr<schema::File> definition;  // the tree the builders refer into
  Host* host = nullptr;  // what the job reads and writes through; the run's
  Console* console = nullptr;  // the run's, where the job's lines go
  Diagnostics* diagnostics = nullptr;  // the run's, where its problems go; null: nowhere

  // The builders and file_content point into the record's own texts, so a
  // record stays where it was made.
  Item() = default;
  Item(const Item&) = delete;
  Item& operator=(const Item&) = delete;

  // Runs the whole job for one schema file; false when any step failed.
  bool OpenProtoFile(std::string_view name, const std::string& path, std::string_view out) {
    fileName = name;
    output = out;
    Name = BaseName(name);
    file_content = {};
    schemaPath_ = path;
    definition = LoadSchema(*host, report(), path);
    if (!definition) return false;
    try {
      DoSheetTable(*definition);
      DoAllIntegrate();
    } catch (const std::bad_alloc&) {
      // The blocks of this file do not fit in memory: it fails alone, and
      // what it held is given back before the failure is reported.
      Drop();
      ReportSaveFailure(report(), schemaPath_, OutputPath(), kOutOfMemory);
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
    enum_output_ = {&enum_text_, console};
    class_output_ = {&class_text_, console};
    schema::WalkEach(
        tree,
        [this](const schema::Node& n) {
          if (n.kind() == schema::Kind::Package) packageName = n.name();
        },
        [this](const schema::Node& n) {
          if (n.kind() != schema::Kind::Enum) return;
          EnumInfo& info = EnumMap.emplace_back();
          info.file_content.Open(enum_output_);
          info.Init(n);
          info.file_content.Close();
          enum_text_.push_back('\n');
        },
        [this](const schema::Node& n) {
          if (n.kind() != schema::Kind::Message && n.kind() != schema::Kind::Extend) return;
          m = n;
          ClassInfo& info = ClassMap.emplace_back();
          info.file_content.Open(class_output_);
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

  bool SaveFile() { return SaveOutput(*host, report(), output, schemaPath_, OutputPath(), file_content); }

  // A fresh record takes the room that the job before it handed on (see
  // JobRoom); its fields stay empty.
  void TakeRoom(JobRoom<Lang>& room) {
    EachRoom(room, [](auto& mine, auto& kept) {
      using std::swap;
      swap(mine, kept);
    });
  }
  // After its job: empties the lists and texts and hands their room on (see
  // JobRoom::HandOn).
  void GiveRoom(JobRoom<Lang>& room) {
    file_content = {};
    EachRoom(room, [](auto& mine, auto& kept) { JobRoom<Lang>::HandOn(mine, kept); });
  }

 private:
  // Calls `f` with each list and text of the record and its place in `room`.
  template <class F>
  void EachRoom(JobRoom<Lang>& room, F f) {
    f(EnumMap, room.enums);
    f(ClassMap, room.classes);
    f(enum_text_, room.enum_text);
    f(class_text_, room.class_text);
    f(head_, room.head);
    f(tail_, room.tail);
    f(path_, room.path);
  }
  Report report() const { return {*console, diagnostics}; }
  // Good until the next call.
  const std::string& OutputPath() {
    path_.clear();
    Write(path_, [&](Writer& w) { w.Line<Lang::kPathTemplate>(output, Name); });
    return path_;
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
  BlockOutput enum_output_;
  BlockOutput class_output_;
  schema::Bytes head_;
  schema::Bytes tail_;
  std::string_view pieces_[4];
  std::string path_;  // the output path
  std::string_view schemaPath_;  // the schema's path, as the job was given it
};

// The row of the table of languages whose output folder `Lang` writes to.
template <class Lang>
consteval const languages::Language& RowOf() {
  for (const languages::Language& row : languages::kAll) {
    if (Lang::kOutput.substr(2) == row.folder) return row;
  }
  throw "no row of the table of languages writes to this output folder";
}

// The driver: one run over the input directory, every job reading and
// writing through `host`, its console lines written to standard output by
// the end of the run, its problems to standard error.
template <class Lang>
struct Main {
  bool Start(const std::string& dirPath, Host& host) {
    static constexpr const languages::Language& row = RowOf<Lang>();
    // Each stream is asked once what it is (on Windows a request to the
    // console), for the console and the diagnostics alike.
    const platform::Output standard_output = platform::StandardOutput();
    Console out(standard_output);
    Diagnostics diagnostics(out, standard_output, platform::StandardError(), row.program);
    host.TellWaits(&diagnostics);
    JobRoom<Lang> room;
    OutputsIgnoringCase outputs(Lang::kOutput, row.extension);
    const bool ok = RunAll(host, dirPath, Lang::kLabel, {out, &diagnostics},
                           [&](std::string_view fileName, const std::string& filePath) {
                             Item<Lang> item;
                             item.host = &host;
                             item.console = &out;
                             item.diagnostics = &diagnostics;
                             item.TakeRoom(room);
                             const bool saved = item.OpenProtoFile(fileName, filePath, Lang::kOutput);
                             item.GiveRoom(room);
                             return saved;
                           },
                           &outputs);
    host.TellWaits(nullptr);
    return ok;
  }
};

}  // namespace pipeline
