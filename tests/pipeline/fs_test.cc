#include "pipeline/fs.h"

#include <gtest/gtest.h>
#include <errno.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace pipeline {
namespace {

class FsTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "protogen-fs-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir_ = templ;
  }
  void TearDown() override { fs::remove_all(dir_); }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir_;
};

TEST_F(FsTest, WriteReplacesTheTargetWithMode0644AndLeavesNothingElse) {
  const fs::path target = dir_ / "out.java";
  std::ofstream(target) << "old content that is longer than the new one";
  mode_t old = umask(022);
  EXPECT_EQ(WriteFileReplacing(target.string(), "new"), "");
  umask(old);
  EXPECT_EQ(Read(target), "new");
  struct stat st;
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(FsTest, WriteHandlesLongNamesLinksAndExistingModes) {
  // A name close to the system's limit still gets its temporary file.
  const fs::path longest = dir_ / (std::string(250, 'a') + ".java");
  EXPECT_EQ(WriteFileReplacing(longest.string(), "long"), "");
  EXPECT_EQ(Read(longest), "long");

  // A link at the target is written through and stays a link.
  fs::create_directory(dir_ / "real");
  std::ofstream(dir_ / "real" / "a.go") << "old";
  fs::create_symlink("real/a.go", dir_ / "a.go");
  EXPECT_EQ(WriteFileReplacing((dir_ / "a.go").string(), "new"), "");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir_ / "a.go")));
  EXPECT_EQ(Read(dir_ / "real" / "a.go"), "new");

  // An existing file keeps its permission bits.
  fs::permissions(dir_ / "real" / "a.go", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(WriteFileReplacing((dir_ / "real" / "a.go").string(), "newer"), "");
  EXPECT_EQ(fs::status(dir_ / "real" / "a.go").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "real"), fs::directory_iterator()), 1);
}

TEST_F(FsTest, FailedWriteKeepsTheTargetAndRemovesTheTemporaryFile) {
  const fs::path target = dir_ / "out.go";
  fs::create_directory(target);  // a folder where the file belongs
  std::string error = WriteFileReplacing(target.string(), "text");
  EXPECT_EQ(error, "rename " + target.string() + ": Is a directory");
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

  const fs::path no_dir = dir_ / "missing" / "x.ts";
  EXPECT_EQ(WriteFileReplacing(no_dir.string(), "text"),
            "open " + no_dir.string() + ": No such file or directory");
}

TEST_F(FsTest, PiecesGoOutInOrderAsOneWholeFile) {
  // More pieces than one gathered write takes, some of them empty.
  std::vector<std::string> texts;
  for (int i = 0; i < 3000; ++i) texts.push_back(i % 7 == 0 ? "" : "line " + std::to_string(i) + "\n");
  std::vector<std::string_view> pieces(texts.begin(), texts.end());
  std::string joined;
  for (const std::string& t : texts) joined += t;

  const fs::path target = dir_ / "out.ts";
  mode_t old = umask(022);
  EXPECT_EQ(WriteFileReplacing(target.string(), pieces), "");  // a new file
  umask(old);
  EXPECT_EQ(Read(target), joined);
  EXPECT_EQ(fs::status(target).permissions(), static_cast<fs::perms>(0644));

  std::reverse(pieces.begin(), pieces.end());
  EXPECT_EQ(WriteFileReplacing(target.string(), pieces), "");  // replacing it
  std::string reversed;
  for (auto it = texts.rbegin(); it != texts.rend(); ++it) reversed += *it;
  EXPECT_EQ(Read(target), reversed);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(FsTest, FirstSaveIntoAFolderRemovesTheTemporaryFilesOfEndedRunsOnly) {
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  waitpid(ended, nullptr, 0);
  const std::string me = std::string(".") + program_invocation_short_name + "-";
  const std::string gone = me + std::to_string(ended) + "-0.tmp";
  const std::vector<std::string> kept = {
      me + std::to_string(getppid()) + "-3.tmp",      // a run that is still going
      ".otherprogram-" + std::to_string(ended) + "-0.tmp",  // not this program's
      me + std::to_string(ended) + "-x.tmp",           // not of the form
      me + std::to_string(ended) + "-0.tmp.bak",
      "keep.java",
  };
  std::ofstream(dir_ / gone) << "half";
  for (const std::string& name : kept) std::ofstream(dir_ / name) << "x";

  EXPECT_EQ(WriteFileReplacing((dir_ / "out.java").string(), "new"), "");
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
  std::set<std::string> expected(kept.begin(), kept.end());
  expected.insert("out.java");
  EXPECT_EQ(names, expected);
}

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
  EXPECT_EQ(ok.names.size(), 2u);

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
