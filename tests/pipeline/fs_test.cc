#include "pipeline/fs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "folder_test.h"
#include "pipeline/host.h"
#include "schema/dump.h"

namespace fs = std::filesystem;

namespace pipeline {
namespace {

using FsTest = FolderTest;
using platform::ListDir;
using platform::Probe;

// The console's text of an error: "" for none.
std::string Text(const Error& error) { return error ? platform::Describe(error) : std::string(); }
std::string MakeDirs(const std::string& path) { return Text(platform::MakeDirs(path)); }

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
  EXPECT_EQ(Text(ok.error), "");
  std::vector<std::string> names(ok.names.begin(), ok.names.end());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.proto", "b.proto"}));  // views still good after the move

  Listing file = ListDir((dir_ / "a.proto").string());
  EXPECT_EQ(Text(file.error), "readdir " + (dir_ / "a.proto").string() + ": Not a directory");

  Listing missing = ListDir((dir_ / "none").string());
  EXPECT_EQ(Text(missing.error), "open " + (dir_ / "none").string() + ": No such file or directory");
  EXPECT_TRUE(missing.error.missing());
  EXPECT_EQ(Probe((dir_ / "none").string()), PathState::Missing);
  EXPECT_EQ(Probe(dir_.string()), PathState::Exists);
}

// A schema is read whole from whatever the file is: a folder fails in the form
// of a lexical error, a pipe is read until its writer closes it, and an empty
// file is an empty schema even when the heap holds stale bytes where its text
// goes (a text without its end mark would show).
using ReadAndParseTest = FolderTest;
TEST_F(ReadAndParseTest, ReadsEveryKindOfFile) {
  PlatformSystem system;
  const auto read_and_parse = [&](const std::string& path) {
    OpenFile file;
    EXPECT_EQ(Text(system.OpenForRead(path, file)), "");
    return ReadAndParse(system, file);
  };
  schema::ParseResult r = read_and_parse(".");
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.error, "<input>: read failed: Is a directory\n");

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const std::string text = "syntax = \"proto3\";\nmessage A { int32 a = 1; }\n";
  ASSERT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fds[1]);
  r = read_and_parse("/dev/fd/" + std::to_string(fds[0]));
  close(fds[0]);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(schema::Dump(*r.file), "Syntax proto3\nMessage A\n  Field int32 a = 1\n");

  for (std::size_t size : {std::size_t{1} << 16, (std::size_t{1} << 16) + 1}) {
    std::string stale(size, '@');
    stale.clear();
    stale.shrink_to_fit();
  }
  std::ofstream(dir_ / "empty.proto").close();
  r = read_and_parse((dir_ / "empty.proto").string());
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_TRUE(r.file->elements().empty());
  EXPECT_EQ(r.file->source().size(), 0u);
}

}  // namespace
}  // namespace pipeline
