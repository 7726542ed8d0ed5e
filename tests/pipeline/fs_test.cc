#include "pipeline/fs.h"

#include <fcntl.h>
#include <signal.h>

#include <gtest/gtest.h>
#include <errno.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string_view>
#include <vector>

#include "pipeline/platform.h"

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

TEST_F(FsTest, NamesTakenAndFreeInAnyOrderAreEachWrittenWhole) {
  // Whether a save finds its name taken or free does not depend on the one
  // before it: free names after taken ones, taken after free, a folder and a
  // dangling link in the way, and the same names once more, all taken then.
  std::ofstream(dir_ / "t1.go") << "old one";
  std::ofstream(dir_ / "t2.go") << "old two";
  std::ofstream(dir_ / "t4.go") << "old four";
  fs::permissions(dir_ / "t4.go", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directory(dir_ / "d.go");
  fs::create_symlink("gone/x.go", dir_ / "l.go");
  const std::vector<std::pair<std::string, std::string>> saves = {
      {"t1.go", ""}, {"t2.go", ""}, {"f1.go", ""}, {"f2.go", ""}, {"t4.go", ""},
      {"f3.go", ""}, {"d.go", "rename " + (dir_ / "d.go").string() + ": Is a directory"},
      {"f4.go", ""}, {"l.go", ""}, {"f5.go", ""},
  };
  for (int round = 0; round < 2; ++round) {
    for (const auto& [name, error] : saves) {
      const std::string text = name + " of round " + std::to_string(round);
      EXPECT_EQ(WriteFileReplacing((dir_ / name).string(), text), error) << name;
      if (error.empty()) {
        EXPECT_EQ(Read(dir_ / name), text) << name;
      }
    }
  }
  EXPECT_TRUE(fs::is_directory(dir_ / "d.go"));
  EXPECT_EQ(fs::status(dir_ / "t4.go").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  // The dangling link was replaced by the file, and no temporary file is left.
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status(dir_ / "l.go")));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 10);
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

// A process that holds a write lock on `path` until it is killed.
pid_t HoldLock(const fs::path& path) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(path.c_str(), O_RDWR);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const char ok = fd >= 0 && fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
    if (write(ready[1], &ok, 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  close(ready[1]);
  char ok = 'n';
  if (read(ready[0], &ok, 1) != 1 || ok != 'y') ADD_FAILURE() << "the lock on " << path << " was not taken";
  close(ready[0]);
  return pid;
}

TEST_F(FsTest, FirstSaveIntoAFolderRemovesOnlyTemporaryFilesThatNobodyCanStillWrite) {
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  waitpid(ended, nullptr, 0);
  std::string me = ".";  // built in steps: GCC 12 -O2 warns falsely (-Wrestrict) on "." + text
  me += platform::ProgramName();
  me += '-';
  const std::string here = me + platform::InstanceId() + "-";
  const std::string elsewhere = me + (platform::InstanceId() == "0badf00d" ? "0badf00e" : "0badf00d") + "-";
  const std::string dead = std::to_string(ended);
  const auto hours_ago = std::chrono::hours(2);
  struct Case {
    std::string name;
    bool old;     // last written two hours ago
    bool locked;  // a live process holds a lock on it
    bool removed;
  };
  const std::vector<Case> cases = {
      {here + dead + "-0.tmp", false, false, true},                      // its run ended here
      {here + std::to_string(getppid()) + "-3.tmp", false, false, false},  // its run is still going
      {here + dead + "-1.tmp", false, true, false},       // its recorded writer ended, yet it is locked
      {elsewhere + dead + "-0.tmp", false, false, false},  // another system's, young: its writer may live
      {elsewhere + dead + "-1.tmp", true, false, true},    // another system's, long unchanged
      {elsewhere + dead + "-2.tmp", true, true, false},    // another system's, old but locked
      {me + dead + "-0.tmp", false, false, false},         // an earlier version's name, young
      {me + dead + "-1.tmp", true, false, true},           // and long unchanged
      {".otherprogram-" + platform::InstanceId() + "-" + dead + "-0.tmp", true, false, false},
      {here + dead + "-x.tmp", true, false, false},  // not of the form
      {here + dead + "-0.tmp.bak", true, false, false},
      {"keep.java", true, false, false},
  };
  std::vector<pid_t> holders;
  for (const Case& c : cases) {
    std::ofstream(dir_ / c.name) << "half";
    if (c.old) fs::last_write_time(dir_ / c.name, fs::file_time_type::clock::now() - hours_ago);
    if (c.locked) holders.push_back(HoldLock(dir_ / c.name));
  }

  EXPECT_EQ(WriteFileReplacing((dir_ / "out.java").string(), "new"), "");
  for (pid_t holder : holders) {
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
  }
  for (const Case& c : cases) EXPECT_EQ(!fs::exists(dir_ / c.name), c.removed) << c.name;
  EXPECT_EQ(Read(dir_ / "out.java"), "new");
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
