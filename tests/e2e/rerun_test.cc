// A run over the output of an earlier one, as every build after the first
// makes: the files and the console are those of a run into an empty output
// folder, and an output whose bytes do not change is left as it was (its
// inode and its modification time), so that nothing that watches or depends
// on it sees a change.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>

#include "../numbered.h"
#include "run.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

// Schema `i`; `edited` changes what it declares.
std::string Schema(int i, bool edited) {
  const std::string n = std::to_string(i);
  std::string s = "syntax = \"proto3\";\npackage p;\n// Kind " + n + ".\nenum Kind" + n +
                  " { A = 0; B = 1; }\n";
  s += "message M" + n + " { int32 id = 1; string name = 2; }\n";
  if (edited) s += "message Added" + n + " { bool flag = 1; }\n";
  return s;
}

struct Identity {
  ino_t ino;
  timespec mtime;
};
std::map<std::string, Identity> Identities(const fs::path& dir) {
  std::map<std::string, Identity> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    struct stat st;
    if (stat(e.path().c_str(), &st) == 0)
      out[e.path().filename().string()] = {st.st_ino, st.st_mtim};
  }
  return out;
}

TEST(Rerun, OverAHalfOldOutputFolderReplacesOnlyWhatChanged) {
  for (const Target& t : Targets()) {
    SCOPED_TRACE(t.program);
    const std::string binary = ProgramNamed(t.program).binary;
    ScratchDir scratch;
    constexpr int kSchemas = 8;
    // The earlier run, over the schemas before the edit.
    const fs::path work = scratch.path() / "work";
    // The schemas, made in one order so that two folders list them alike;
    // then every other one edited in place.
    const auto write_schemas = [](const fs::path& dir, bool edit) {
      for (int i = 0; i < kSchemas; ++i)
        WriteFile(dir / "Protol" / testing_build::Numbered("s", i, ".proto"), Schema(i, false));
      for (int i = 1; edit && i < kSchemas; i += 2) {
        WriteFile(dir / "Protol" / testing_build::Numbered("s", i, ".proto"), Schema(i, true));
      }
    };
    write_schemas(work, false);
    ASSERT_EQ(RunIn(work, binary).status, 0);
    // Outputs from long ago, so that a file written now cannot share their time.
    for (const auto& e : fs::directory_iterator(work / t.out)) {
      const timespec past[2] = {{1000000000, 123456789}, {1000000000, 123456789}};
      ASSERT_EQ(utimensat(AT_FDCWD, e.path().c_str(), past, 0), 0);
    }
    // Every other schema edited, and one output gone.
    write_schemas(work, true);
    fs::remove(work / t.out / ("s2" + t.ext));
    const std::map<std::string, Identity> before = Identities(work / t.out);

    // The same schemas into an empty output folder, for the expected files and console.
    const fs::path fresh = scratch.path() / "fresh";
    fs::create_directories(fresh / t.out);
    write_schemas(fresh, true);
    const RunResult expected = RunIn(fresh, binary);
    ASSERT_EQ(expected.status, 0);

    const RunResult rerun = RunIn(work, binary);
    EXPECT_EQ(rerun.status, expected.status);
    EXPECT_EQ(rerun.out, expected.out);
    EXPECT_EQ(rerun.err, "");
    EXPECT_TRUE(ReadTree(work / t.out) == ReadTree(fresh / t.out))
        << "the files differ from a first run's";
    const std::map<std::string, Identity> after = Identities(work / t.out);
    EXPECT_EQ(after.size(), static_cast<std::size_t>(kSchemas));
    for (int i = 0; i < kSchemas; ++i) {
      const std::string name = testing_build::Numbered("s", i, t.ext);
      SCOPED_TRACE(name);
      ASSERT_TRUE(after.count(name));
      if (i % 2 == 1 || i == 2) {
        if (before.count(name)) {
          EXPECT_NE(after.at(name).ino, before.at(name).ino) << "not replaced";
        }
        EXPECT_NE(after.at(name).mtime.tv_sec, 1000000000);
        continue;
      }
      EXPECT_EQ(after.at(name).ino, before.at(name).ino)
          << "replaced, though its bytes are the same";
      EXPECT_EQ(after.at(name).mtime.tv_sec, before.at(name).mtime.tv_sec);
      EXPECT_EQ(after.at(name).mtime.tv_nsec, before.at(name).mtime.tv_nsec);
    }
  }
}

}  // namespace
}  // namespace e2e
