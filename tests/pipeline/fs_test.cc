#include "pipeline/fs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "folder_test.h"

namespace fs = std::filesystem;

namespace pipeline {
namespace {

using FsTest = FolderTest;

TEST_F(FsTest, MakeDirsCreatesParentsAndNamesTheFailingFolder) {
  const fs::path deep = dir_ / "a" / "b" / "c";
  EXPECT_EQ(MakeDirs(deep.string()), "");
  EXPECT_TRUE(fs::is_directory(deep));
  EXPECT_EQ(MakeDirs(deep.string()), "");  // already there

  std::ofstream(dir_ / "file") << "x";
  EXPECT_EQ(MakeDirs((dir_ / "file" / "sub").string()),
            "mkdir " + (dir_ / "file").string() + ": Not a directory");
  EXPECT_EQ(MakeDirs((dir_ / "file").string()), "mkdir " + (dir_ / "file").string() + ": File exists");
}

TEST_F(FsTest, ListingTellsOpenFailuresFromListingFailures) {
  std::ofstream(dir_ / "b.proto") << "";
  std::ofstream(dir_ / "a.proto") << "";
  Listing ok = ListDir(dir_.string());
  EXPECT_EQ(ok.open_error, "");
  EXPECT_EQ(ok.list_error, "");
  std::vector<std::string> names(ok.names.begin(), ok.names.end());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.proto", "b.proto"}));  // views still good after the move

  Listing file = ListDir((dir_ / "a.proto").string());
  EXPECT_EQ(file.open_error, "");
  EXPECT_EQ(file.list_error, "readdir " + (dir_ / "a.proto").string() + ": Not a directory");

  Listing missing = ListDir((dir_ / "none").string());
  EXPECT_EQ(missing.open_error, "open " + (dir_ / "none").string() + ": No such file or directory");
  EXPECT_EQ(Probe((dir_ / "none").string()), PathState::Missing);
  EXPECT_EQ(Probe(dir_.string()), PathState::Exists);
}

}  // namespace
}  // namespace pipeline
