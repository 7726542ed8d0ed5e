#include "pipeline/save.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string_view>
#include <vector>

#include "../numbered.h"
#include "folder_test.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace pipeline {
namespace {

// The console's text of a save's outcome: "" for success.
std::string Text(const Error& error) { return error ? platform::Describe(error) : std::string(); }

class SaveTest : public FolderTest {
 protected:
  static std::string Save(Saver& saver, const std::string& path, std::string_view text) {
    return Text(saver.Write(path, std::span<const std::string_view>(&text, 1)));
  }
  std::string Save(const std::string& path, std::string_view text) {
    return Save(saver_, path, text);
  }
  PlatformSystem system_;
  Saver saver_{system_};  // a fresh one per case, as a run starts with
};

TEST_F(SaveTest, WriteReplacesTheTargetWithMode0644AndLeavesNothingElse) {
  const fs::path target = dir_ / "out.java";
  std::ofstream(target) << "old content that is longer than the new one";
  mode_t old = umask(022);
  EXPECT_EQ(Save(target.string(), "new"), "");
  umask(old);
  EXPECT_EQ(Read(target), "new");
  struct stat st;
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(SaveTest, WriteHandlesLongNamesLinksAndExistingModes) {
  // A name close to the system's limit still gets its temporary file.
  const fs::path longest = dir_ / (std::string(250, 'a') + ".java");
  EXPECT_EQ(Save(longest.string(), "long"), "");
  EXPECT_EQ(Read(longest), "long");

  // A link at the target is written through and stays a link.
  fs::create_directory(dir_ / "real");
  std::ofstream(dir_ / "real" / "a.go") << "old";
  fs::create_symlink("real/a.go", dir_ / "a.go");
  EXPECT_EQ(Save((dir_ / "a.go").string(), "new"), "");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir_ / "a.go")));
  EXPECT_EQ(Read(dir_ / "real" / "a.go"), "new");

  // A link that leads nowhere is replaced by the file, and nothing is made
  // where it pointed, though that folder is there.
  fs::create_symlink("real/made.go", dir_ / "b.go");
  EXPECT_EQ(Save((dir_ / "b.go").string(), "new"), "");
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status(dir_ / "b.go")));
  EXPECT_EQ(Read(dir_ / "b.go"), "new");
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / "real" / "made.go")));

  // An existing file keeps its permission bits.
  fs::permissions(dir_ / "real" / "a.go", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Save((dir_ / "real" / "a.go").string(), "newer"), "");
  EXPECT_EQ(fs::status(dir_ / "real" / "a.go").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "real"), fs::directory_iterator()), 1);
}

TEST_F(SaveTest, NamesTakenAndFreeInAnyOrderAreEachWrittenWhole) {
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
      {"t1.go", ""},
      {"t2.go", ""},
      {"f1.go", ""},
      {"f2.go", ""},
      {"t4.go", ""},
      {"f3.go", ""},
      {"d.go", "rename " + (dir_ / "d.go").string() + ": Is a directory"},
      {"f4.go", ""},
      {"l.go", ""},
      {"f5.go", ""},
  };
  for (int round = 0; round < 2; ++round) {
    for (const auto& [name, error] : saves) {
      const std::string text = name + " of round " + std::to_string(round);
      EXPECT_EQ(Save((dir_ / name).string(), text), error) << name;
      if (error.empty()) {
        EXPECT_EQ(Read(dir_ / name), text) << name;
      }
    }
  }
  EXPECT_TRUE(fs::is_directory(dir_ / "d.go"));
  EXPECT_EQ(fs::status(dir_ / "t4.go").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  // The dangling link was replaced by the file, and no temporary file is left.
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status(dir_ / "l.go")));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 10);
}

TEST_F(SaveTest, FailedWriteKeepsTheTargetAndRemovesTheTemporaryFile) {
  const fs::path target = dir_ / "out.go";
  fs::create_directory(target);  // a folder where the file belongs
  std::string error = Save(target.string(), "text");
  EXPECT_EQ(error, "rename " + target.string() + ": Is a directory");
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

  const fs::path no_dir = dir_ / "missing" / "x.ts";
  EXPECT_EQ(Save(no_dir.string(), "text"),
            "open " + no_dir.string() + ": No such file or directory");
}

TEST_F(SaveTest, PiecesGoOutInOrderAsOneWholeFile) {
  // More pieces than one gathered write takes, some of them empty.
  std::vector<std::string> texts;
  for (int i = 0; i < 3000; ++i)
    texts.push_back(i % 7 == 0 ? "" : "line " + std::to_string(i) + "\n");
  std::vector<std::string_view> pieces(texts.begin(), texts.end());
  // Empty pieces with no data behind them, as a default string_view has.
  pieces.insert(pieces.begin(), std::string_view());
  pieces.push_back(std::string_view());
  std::string joined;
  for (const std::string& t : texts) joined += t;

  const fs::path target = dir_ / "out.ts";
  mode_t old = umask(022);
  EXPECT_EQ(Text(saver_.Write(target.string(), pieces)), "");  // a new file
  umask(old);
  EXPECT_EQ(Read(target), joined);
  EXPECT_EQ(fs::status(target).permissions(), static_cast<fs::perms>(0644));

  std::reverse(pieces.begin(), pieces.end());
  EXPECT_EQ(Text(saver_.Write(target.string(), pieces)), "");  // replacing it
  std::string reversed;
  for (auto it = texts.rbegin(); it != texts.rend(); ++it) reversed += *it;
  EXPECT_EQ(Read(target), reversed);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

  // The same pieces again: compared through every piece, and left as it is.
  struct stat before {}, after {};
  ASSERT_EQ(stat(target.c_str(), &before), 0);
  EXPECT_EQ(Text(saver_.Write(target.string(), pieces)), "");
  ASSERT_EQ(stat(target.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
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
  if (read(ready[0], &ok, 1) != 1 || ok != 'y')
    ADD_FAILURE() << "the lock on " << path << " was not taken";
  close(ready[0]);
  return pid;
}

TEST_F(SaveTest, FirstSaveIntoAFolderRemovesOnlyTemporaryFilesThatNobodyCanStillWrite) {
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  waitpid(ended, nullptr, 0);
  const std::string program = platform::ProgramName(nullptr);
  const std::string system = platform::InstanceId();
  const std::string other_system = system == "0badf00d" ? "0badf00e" : "0badf00d";
  const std::string dead = std::to_string(ended);
  const auto temp = [&](const std::string& of, const std::string& process, unsigned serial) {
    return Saver::TempFileName(program, of, process, serial);
  };
  // The name that versions before the system's id was added gave.
  const auto earlier = [&](unsigned serial) {
    std::string name = ".";  // built in steps: GCC 12 -O2 warns falsely (-Wrestrict) on "." + text
    name += program;
    name += '-';
    name += dead;
    name += '-';
    name += std::to_string(serial);
    name += ".tmp";
    return name;
  };
  // One of the form but for its serial, which is no number.
  std::string not_of_the_form = temp(system, dead, 0);
  not_of_the_form[not_of_the_form.size() - 5] = 'x';
  const auto hours_ago = std::chrono::hours(2);
  struct Case {
    std::string name;
    bool old;     // last written two hours ago
    bool locked;  // a live process holds a lock on it
    bool removed;
  };
  const std::vector<Case> cases = {
      {temp(system, dead, 0), false, false, true},                        // its run ended here
      {temp(system, std::to_string(getppid()), 3), false, false, false},  // its run is still going
      {temp(system, dead, 1), false, true, false},  // its recorded writer ended, yet it is locked
      {temp(other_system, dead, 0), false, false, false},  // another system's, young: its writer may live
      {temp(other_system, dead, 1), true, false, true},    // another system's, long unchanged
      {temp(other_system, dead, 2), true, true, false},    // another system's, old but locked
      {earlier(0), false, false, false},                   // an earlier version's name, young
      {earlier(1), true, false, true},                     // and long unchanged
      {Saver::TempFileName("otherprogram", system, dead, 0), true, false, false},
      {not_of_the_form, true, false, false},
      {temp(system, dead, 0) + ".bak", true, false, false},
      {"keep.java", true, false, false},
  };
  std::vector<pid_t> holders;
  for (const Case& c : cases) {
    std::ofstream(dir_ / c.name) << "half";
    if (c.old) fs::last_write_time(dir_ / c.name, fs::file_time_type::clock::now() - hours_ago);
    if (c.locked) holders.push_back(HoldLock(dir_ / c.name));
  }

  EXPECT_EQ(Save((dir_ / "out.java").string(), "new"), "");
  for (pid_t holder : holders) {
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
  }
  for (const Case& c : cases) EXPECT_EQ(!fs::exists(dir_ / c.name), c.removed) << c.name;
  EXPECT_EQ(Read(dir_ / "out.java"), "new");
}

// A path without a folder is saved in the working directory, which is swept
// like any other folder.
TEST_F(SaveTest, ASaveIntoTheWorkingDirectorySweepsIt) {
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  waitpid(ended, nullptr, 0);
  const std::string leftover =
      Saver::TempFileName(platform::ProgramName(nullptr), platform::InstanceId(), std::to_string(ended), 0);
  std::ofstream(dir_ / leftover) << "half";
  const fs::path was = fs::current_path();
  fs::current_path(dir_);
  EXPECT_EQ(Save("out.txt", "new"), "");
  fs::current_path(was);
  EXPECT_EQ(Read(dir_ / "out.txt"), "new");
  EXPECT_FALSE(fs::exists(dir_ / leftover));
}

// What a save finds under the name decides whether the file is left as it
// is (the same inode, mode, links and modification time) or replaced.
TEST_F(SaveTest, AFileThatHoldsTheSameBytesIsLeftAsItIs) {
  const std::string text = "package p;\n\nclass A {\n  int id;\n}\n";
  // Larger than one read of the comparison takes, so that it reads in steps.
  const std::string large = [] {
    std::string t;
    for (int i = 0; t.size() < (std::size_t{3} << 19); ++i)
      t += "  int field" + std::to_string(i) + ";\n";
    return t;
  }();
  std::string large_but_last = large;
  large_but_last.back() = ' ';
  std::string same_size = text;
  same_size[same_size.size() - 2] = ']';
  struct Case {
    std::string name;
    std::string content;                          // what the save writes
    std::function<void(const fs::path&)> before;  // makes what is under the name
    bool kept;                                    // the file found there stays
    std::string error;
  };
  const auto file = [](const std::string& bytes) {
    return [bytes](const fs::path& p) { std::ofstream(p, std::ios::binary) << bytes; };
  };
  const std::vector<Case> cases = {
      {"unchanged", text, file(text), true, ""},
      {"unchanged_large", large, file(large), true, ""},
      {"same_size_other_bytes", text, file(same_size), false, ""},
      {"large_but_the_last_byte", large, file(large_but_last), false, ""},
      {"longer", text, file(text + "\n"), false, ""},
      {"shorter", text, file(text.substr(0, text.size() - 1)), false, ""},
      {"empty_over_empty", "", file(""), true, ""},
      // A link to a file with the same bytes: link and file stay.
      {"link_to_same", text,
       [&](const fs::path& p) {
         file(text)(p.string() + ".real");
         fs::create_symlink(p.filename().string() + ".real", p);
       },
       true, ""},
      // A file of two names: it keeps both.
      {"two_names", text,
       [&](const fs::path& p) {
         file(text)(p);
         fs::create_hard_link(p, p.string() + ".other");
       },
       true, ""},
      // Nobody may read or write it (root may): refused where it may not be
      // written, as an open for writing would be, and kept either way.
      {"unreadable", text,
       [&](const fs::path& p) {
         file(text)(p);
         fs::permissions(p, fs::perms::none);
       },
       true, geteuid() == 0 ? "" : "open "},
      {"folder_in_the_way", text, [](const fs::path& p) { fs::create_directory(p); }, true,
       "rename "},
  };
  // Each case twice: in a folder that held files when the saver first came
  // to it, where a name is looked up first, and in one that was empty then,
  // where a new file is linked in first and the name looked up only when the
  // link finds it taken.
  for (const bool empty_at_first : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name + (empty_at_first ? ", folder empty at first" : ", folder of files"));
      const fs::path folder = dir_ / (c.name + (empty_at_first ? "-2" : "-1"));
      fs::create_directory(folder);
      PlatformSystem system;
      Saver saver(system);
      if (empty_at_first) {
        EXPECT_EQ(Save(saver, (folder / "new.java").string(), "new"), "");
      }
      const fs::path target = folder / "a.java";
      c.before(target);
      // Times set in the past, so that a replaced file cannot share them.
      const timespec past[2] = {{1000000000, 123456789}, {1000000000, 123456789}};
      ASSERT_EQ(utimensat(AT_FDCWD, target.c_str(), past, 0), 0);
      struct stat old_st;
      ASSERT_EQ(stat(target.c_str(), &old_st), 0);

      const std::string error = Save(saver, target.string(), c.content);
      if (!c.error.empty()) {
        EXPECT_EQ(error.substr(0, c.error.size()), c.error);
      } else {
        EXPECT_EQ(error, "");
      }
      struct stat st;
      ASSERT_EQ(stat(target.c_str(), &st), 0);
      EXPECT_EQ(st.st_ino == old_st.st_ino, c.kept);
      EXPECT_EQ(st.st_mtim.tv_sec == old_st.st_mtim.tv_sec &&
                    st.st_mtim.tv_nsec == old_st.st_mtim.tv_nsec,
                c.kept);
      EXPECT_EQ(st.st_mode, old_st.st_mode);
      if (c.kept) {
        EXPECT_EQ(st.st_nlink, old_st.st_nlink);
      }
      if (S_ISREG(st.st_mode) && access(target.c_str(), R_OK) == 0) {
        EXPECT_EQ(Read(target), c.content);
      }
      if (c.name == "link_to_same") {
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(target)));
      }
      // Nothing but what the case made, and the new name.
      std::size_t entries = 0;
      for (const auto& e : fs::directory_iterator(folder)) {
        ++entries;
        EXPECT_FALSE(e.path().filename().string().ends_with(".tmp")) << e.path();
      }
      const std::size_t made = c.name == "link_to_same" || c.name == "two_names" ? 2 : 1;
      EXPECT_EQ(entries, made + (empty_at_first ? 1 : 0));
    }
  }
}

// A run over a folder of which some outputs are current and some are not:
// the current ones stay, the others are replaced, new ones appear.
TEST_F(SaveTest, AHalfOldHalfNewFolderGetsOnlyItsChangedFilesReplaced) {
  std::vector<std::pair<fs::path, ino_t>> current, stale;
  for (int i = 0; i < 20; ++i) {
    const fs::path p = dir_ / testing_build::Numbered("f", i, ".go");
    if (i % 4 == 3) continue;  // no output yet
    std::ofstream(p) << (i % 2 == 0 ? "content " + std::to_string(i) : "older");
    struct stat st;
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    (i % 2 == 0 ? current : stale).emplace_back(p, st.st_ino);
  }
  for (int i = 0; i < 20; ++i) {
    const fs::path p = dir_ / testing_build::Numbered("f", i, ".go");
    EXPECT_EQ(Save(saver_, p.string(), "content " + std::to_string(i)), "");
    EXPECT_EQ(Read(p), "content " + std::to_string(i));
  }
  for (const auto& [p, ino] : current) {
    struct stat st;
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, ino) << p << " was replaced";
  }
  for (const auto& [p, ino] : stale) {
    struct stat st;
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    EXPECT_NE(st.st_ino, ino) << p << " was not replaced";
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 20);
}

}  // namespace
}  // namespace pipeline
