#include "pipeline/names.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pipeline/console.h"
#include "pipeline/diagnostics.h"
#include "pipeline/fs.h"

namespace pipeline {
namespace {

// Only the very end of the name counts, and case matters: ".proto" alone passes, while "a.PROTO"
// and "a.proto~" do not.
TEST(Names, ProtoExtension) {
  struct Row {
    const char* name;
    bool schema;
  } rows[] = {
      {"shop.proto", true},   {"a.b.proto", true},   {"..proto", true},    {".proto", true},
      {"x.proto.proto", true}, {"a.PROTO", false},   {"a.proto.bak", false}, {"a.proto~", false},
      {"proto", false},       {"shop", false},       {"a.proto/b", false}, {"", false},
  };
  for (const Row& r : rows) EXPECT_EQ(HasProtoExtension(r.name), r.schema) << r.name;
}

// One ending is cut, once: "x.proto.proto" keeps its first ".proto", and ".proto" leaves an empty
// base.
TEST(Names, BaseNameDropsOnlyTheFinalExtension) {
  struct Row {
    const char* name;
    const char* base;
  } rows[] = {
      {"shop.proto", "shop"},
      {"a.protobuf.proto", "a.protobuf"},
      {"x.proto.proto", "x.proto"},
      {".proto", ""},
      {"..proto", "."},
      {"pct%s.proto", "pct%s"},
  };
  for (const Row& r : rows) EXPECT_EQ(BaseName(r.name), r.base) << r.name;
}

// Empty and "." parts vanish, and ".." takes away the part before it, stays when nothing precedes
// it, and is dropped at the root. An empty folder still gets its slash, so "" gives "/x.proto"
// while "./" gives "x.proto".
TEST(Names, JoinedPathIsCleaned) {
  struct Row {
    const char* dir;
    const char* name;
    const char* path;
  } rows[] = {
      {"./Protol", "shop.proto", "Protol/shop.proto"},
      {"./Protol/", "..proto", "Protol/..proto"},
      {"a//b/./c", "x.proto", "a/b/c/x.proto"},
      {"a/../b", "x.proto", "b/x.proto"},
      {"../up", "x.proto", "../up/x.proto"},
      {"/abs/./dir", "x.proto", "/abs/dir/x.proto"},
      {"/..", "x.proto", "/x.proto"},
      // Folders that are clean as written, or once a leading "./" is gone,
      // and those that are not.
      {"Protol", "x.proto", "Protol/x.proto"},
      {"./a/b", "x.proto", "a/b/x.proto"},
      {"./", "x.proto", "x.proto"},
      {"", "x.proto", "/x.proto"},
      {"././a", "x.proto", "a/x.proto"},
      {"./a/", "x.proto", "a/x.proto"},
      {"./Protol", "..", "."},
  };
  // JoinPath must replace what the row before left here; the last row expects just "." after
  // "a/x.proto".
  std::string path;  // one room for all of them, as the driver has it
  for (const Row& r : rows) {
    JoinPath(r.dir, r.name, path);
    EXPECT_EQ(path, r.path);
  }
}

// Outputs that are one file where names ignore case are told once each,
// naming the schema saved first, among many that are not (the table grows
// past them); names that differ otherwise (in signs that a hash ignoring
// case may take for one another too), or only past ".proto", are not.
TEST(Names, OutputsThatAreOneFileWhereNamesIgnoreCaseAreTold) {
  std::vector<std::string> names;
  for (int i = 0; i < 1000; ++i) names.push_back("item" + std::to_string(i) + ".proto");
  for (const char* name : {"Item7.proto", "ITEM999.proto", "Item7.proto.proto", "item7x.proto", ".proto",
                           "Ab.proto", "aB.proto", "É.proto", "é.proto", "x[1]_.proto", "x{1}\x7f.proto",
                           "longer than eight bytes_[.proto", "LONGER THAN EIGHT BYTES_{.proto"}) {
    names.push_back(name);
  }
  Console console(platform::kNoHandle);
  Diagnostics diagnostics(console, platform::kNoHandle, platform::kNoHandle, "test");
  diagnostics.Capture(true);
  OutputsIgnoringCase outputs("./out", ".java");
  std::string path;
  for (const std::string& name : names) {
    JoinPath("./Protol", name, path);
    outputs.Saved(name, path, diagnostics);
  }
  const std::string tail = " are one file where names ignore case (Windows, macOS): one of them is lost there\n";
  EXPECT_EQ(diagnostics.Captured(),
            "Protol/Item7.proto: warning: its output out/Item7.java and that of Protol/item7.proto" + tail +
                "Protol/ITEM999.proto: warning: its output out/ITEM999.java and that of Protol/item999.proto" + tail +
                "Protol/aB.proto: warning: its output out/aB.java and that of Protol/Ab.proto" + tail);
}

// The hash takes a name in steps of sixteen and eight bytes and its last
// bytes apart: a capital at any place of a name of any length up to three
// steps is told as the same file, and a letter changed there is not.
TEST(Names, ACapitalAnywhereInANameOfAnyLengthIsTheSameFile) {
  std::vector<std::string> names;
  std::size_t told = 0;
  for (std::size_t size = 1; size <= 48; ++size) {
    const std::string lower(size, 'k');
    names.push_back(lower + ".proto");
    for (std::size_t at = 0; at < size; ++at) {
      std::string capital = lower;
      capital[at] = 'K';
      names.push_back(capital + ".proto");
      std::string other = lower;
      other[at] = 'j';
      names.push_back(other + ".proto");
      ++told;
    }
  }
  Console console(platform::kNoHandle);
  Diagnostics diagnostics(console, platform::kNoHandle, platform::kNoHandle, "test");
  diagnostics.Capture(true);
  OutputsIgnoringCase outputs("./out", ".cs");
  std::string path;
  for (const std::string& name : names) {
    JoinPath("./Protol", name, path);
    outputs.Saved(name, path, diagnostics);
  }
  const std::string_view captured = diagnostics.Captured();
  EXPECT_EQ(static_cast<std::size_t>(std::count(captured.begin(), captured.end(), '\n')), told);
  EXPECT_EQ(captured.find('j'), std::string::npos) << captured;
}

}  // namespace
}  // namespace pipeline
