// An output that its user may not write, as Perforce leaves every file that
// is not checked out (mode 0444): a run whose bytes for it change fails that
// schema as an open for writing would, keeping the old file and its mode, so
// that the user learns the file needs checking out; one whose bytes are
// already right leaves it untouched and passes. Root, whom no mode stops,
// writes it as before. The user who is not root is this one, or nobody
// (uid 65534) when the tests run as root.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "run.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

constexpr uid_t kNobody = 65534;

std::string Schema(const std::string& message, bool edited) {
  return "syntax = \"proto3\";\npackage game;\nmessage " + message + " {\n  int32 id = 1;\n" +
         (edited ? "  string name = 2;\n" : "") + "}\n";
}

struct Row {
  const char* name;
  bool as_root;        // else as a user who is not root
  bool edited;         // b's schema changed since its output was written
  int status;          // the run's exit status
  bool refused;        // b fails with the open's "Permission denied"
  bool new_bytes;      // b holds the run's bytes afterwards, else its old ones
};
const Row kRows[] = {
    {"changed_as_user", false, true, 1, true, false},
    {"unchanged_as_user", false, false, 0, false, false},
    {"changed_as_root", true, true, 0, false, true},
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class ReadOnlyOutput : public testing::TestWithParam<Row> {};

void DropToNobody() {
  if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
      setresuid(kNobody, kNobody, kNobody) != 0) {
    std::perror("dropping to nobody");
    _exit(126);
  }
}

// Whether nobody may start `path`: a clone in a folder closed to other users
// (root's home, say) keeps it out.
bool NobodyMayRun(const std::string& path) {
  const pid_t pid = fork();
  if (pid == 0) {
    DropToNobody();
    _exit(access(path.c_str(), X_OK) == 0 ? 0 : 1);
  }
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_P(ReadOnlyOutput, IsRefusedWhereTheUserMayNotWriteIt) {
  const Row& row = GetParam();
  const bool root = geteuid() == 0;
  if (row.as_root && !root) GTEST_SKIP() << "needs root: the tests run as uid " << geteuid();
  for (const Target& t : Targets()) {
    SCOPED_TRACE(t.program);
    const std::string binary = ProgramNamed(t.program).binary;
    const bool drop = !row.as_root && root;
    if (drop && !NobodyMayRun(binary))
      GTEST_SKIP() << "nobody may not start " << binary << ": a folder on its way is closed to other users";
    ScratchDir scratch;
    const fs::path work = scratch.path() / "work";
    WriteFile(work / "Protol" / "a.proto", Schema("A", false));
    WriteFile(work / "Protol" / "b.proto", Schema("B", false));
    ASSERT_EQ(RunIn(work, binary).status, 0);
    const fs::path b = work / t.out / ("b" + t.ext);
    const std::string old_b = ReadFile(b);
    ASSERT_EQ(chmod(b.c_str(), 0444), 0);
    struct stat before {};
    ASSERT_EQ(stat(b.c_str(), &before), 0);

    // What a run of these schemas writes where nothing is in its way.
    WriteFile(work / "Protol" / "a.proto", Schema("A", true));
    WriteFile(work / "Protol" / "b.proto", Schema("B", row.edited));
    const fs::path fresh = scratch.path() / "fresh";
    fs::create_directories(fresh / "Protol");
    fs::copy(work / "Protol", fresh / "Protol");
    ASSERT_EQ(RunIn(fresh, binary).status, 0);
    const Tree expected = ReadTree(fresh / t.out);

    if (drop) {
      for (const auto& e : fs::recursive_directory_iterator(work))
        ASSERT_EQ(lchown(e.path().c_str(), kNobody, kNobody), 0) << e.path();
      ASSERT_EQ(lchown(work.c_str(), kNobody, kNobody), 0);
    }
    const RunResult run = Finish(Start(work, binary, "run", drop ? DropToNobody : std::function<void()>()));
    EXPECT_EQ(run.status, row.status) << run.out << run.err;
    const std::string path = "./" + t.out + "/b" + t.ext;
    const std::string refusal = "失败 配置文件" + path + " err=open " + path + ": Permission denied \n";
    EXPECT_EQ(run.out.find(refusal) != std::string::npos, row.refused) << run.out;
    EXPECT_EQ(run.out.find("配置文件已生成 " + path + "\n") != std::string::npos, !row.refused);
    EXPECT_NE(run.out.find("配置文件已生成 ./" + t.out + "/a" + t.ext + "\n"), std::string::npos);

    const Tree got = ReadTree(work / t.out);
    EXPECT_EQ(got.size(), expected.size()) << "a file left behind, or one missing";
    EXPECT_EQ(got.at("a" + t.ext), expected.at("a" + t.ext));
    EXPECT_EQ(got.at("b" + t.ext), row.new_bytes ? expected.at("b" + t.ext) : old_b);
    if (drop) {
      struct stat a {};
      ASSERT_EQ(stat((work / t.out / ("a" + t.ext)).c_str(), &a), 0);
      EXPECT_EQ(a.st_uid, kNobody) << "a, written anew, is not nobody's: the run was not";
    }
    struct stat after {};
    ASSERT_EQ(stat(b.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0444u) << "the mode is not kept";
    if (!row.new_bytes) {
      EXPECT_EQ(after.st_ino, before.st_ino) << "replaced";
      EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
      EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    }
  }
}

std::string RowName(const testing::TestParamInfo<Row>& row) { return row.param.name; }
INSTANTIATE_TEST_SUITE_P(Rows, ReadOnlyOutput, testing::ValuesIn(kRows), RowName);

}  // namespace
}  // namespace e2e
