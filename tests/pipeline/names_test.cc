/*
 * Checks, by tables of names and expected results, how a schema file is recognised by its ending,
 * cut to its base name and joined to its folder as a cleaned path.
 */
#include "pipeline/names.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace pipeline
