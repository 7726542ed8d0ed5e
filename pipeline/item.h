// The schema file job, written once for every target language. `Lang`
// describes one language: its builders, output directory, path template,
// completion label and file frame.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pipeline/format.h"
#include "pipeline/job.h"
#include "pipeline/names.h"
#include "schema/tree.h"
#include "schema/walk.h"

namespace pipeline {

template <class Lang>
struct Item {
  using EnumInfo = typename Lang::EnumInfo;
  using ClassInfo = typename Lang::ClassInfo;

  const schema::Node* m = nullptr;
  std::string output;
  std::string file_content;
  std::string fileName;
  std::string Name;
  std::vector<EnumInfo> EnumMap;
  std::vector<ClassInfo> ClassMap;
  std::string packageName;
  std::unique_ptr<schema::File> definition;  // the tree the builders refer into

  // Runs the whole job for one schema file; false when any step failed.
  bool OpenProtoFile(std::string_view name, const std::string& path, std::string_view out) {
    fileName = name;
    output = out;
    Name = BaseName(name);
    file_content.clear();
    definition = LoadSchema(path);
    if (!definition) return false;
    DoSheetTable(*definition);
    DoAllIntegrate();
    return SaveFile();
  }

  void DoSheetTable(const schema::File& tree) {
    const schema::Handler handlers[] = {
        [this](const schema::Node& n) {
          if (n.kind == schema::Kind::Package) packageName = n.name;
        },
        [this](const schema::Node& n) {
          if (n.kind != schema::Kind::Enum) return;
          EnumInfo& info = EnumMap.emplace_back(Lang::NewEnum(n));
          info.file_content.reserve(512 + 32 * n.children.size());  // the frame and a line per value
          info.Init(n);
        },
        [this](const schema::Node& n) {
          if (n.kind != schema::Kind::Message && n.kind != schema::Kind::Extend) return;
          m = &n;
          ClassInfo& info = ClassMap.emplace_back(Lang::NewClass());
          info.file_content.reserve(64 + 48 * n.children.size());  // about a line per child
          info.DoData(n);
        },
    };
    schema::Walk(tree, handlers);
  }

  void DoAllIntegrate() {
    std::size_t size = 256;
    for (const EnumInfo& e : EnumMap) size += e.GetDataContent().size() + 1;
    for (const ClassInfo& c : ClassMap) size += c.GetDataContent().size() + 1;
    file_content.reserve(size);
    AppendFrame(file_content, Lang::kHead, packageName, Name);
    for (const EnumInfo& e : EnumMap) file_content.append(e.GetDataContent()).push_back('\n');
    for (const ClassInfo& c : ClassMap) file_content.append(c.GetDataContent()).push_back('\n');
    AppendFrame(file_content, Lang::kTail, packageName, Name);
  }

  bool SaveFile() {
    std::string path;
    AppendFormat(path, Lang::kPathTemplate, {output, Name});
    if (!SaveOutput(output, path, file_content)) return false;
    file_content.clear();
    return true;
  }

  void WLine(const Template& format, Values values) { AppendFrameLine(file_content, format, values); }
};

// The driver: one run over the input directory.
template <class Lang>
struct Main {
  bool Start(const std::string& dirPath) {
    return RunAll(dirPath, Lang::kLabel, [](const std::string& fileName, const std::string& filePath) {
      Item<Lang> item = Lang::NewItem();
      return item.OpenProtoFile(fileName, filePath, Lang::kOutput);
    });
  }
};

}  // namespace pipeline
