// The ways of saving a file that a run falls back on when the quicker one is
// refused, each forced by strace's fault injection on a normal build: the
// system or the file system has no unnamed files, a descriptor may not be
// linked, /proc is missing. Every run must give the same files and console as
// a run without faults, and leave no temporary file. A write that takes no
// byte fails its file instead of being tried for ever.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "run.h"
#include "strace.h"

namespace fs = std::filesystem;

namespace {

using e2e::Target;

using e2e::ReadTree;

void WriteSchemas(const fs::path& work) {
  for (int i = 0; i < 3; ++i) {
    std::string name = "s";
    name += std::to_string(i);
    e2e::WriteFile(work / "Protol" / (name + ".proto"),
                   "syntax = \"proto3\";\npackage p;\n// Kind.\nenum Kind" + std::to_string(i) +
                       " { A = 0; B = 1; }\nmessage M" + std::to_string(i) + " { int32 id = 1; string name = 2; }\n");
  }
}

struct Fault {
  std::string name;
  std::vector<std::string> inject;  // strace options
  std::string taken;                // what the trace shows of the way taken instead, if it
                                    // shows more than the calls on the path it watches
};

std::vector<Fault> Faults(const std::string& out) {
  const std::string dir = "./" + out + "/";
  return {
      // Unnamed files are refused as a file system without them refuses them
      // (the folder's listing by the sweep is refused too, and skipped).
      {"no_unnamed_files_EOPNOTSUPP", {"-P", dir, "-e", "inject=openat:error=EOPNOTSUPP"}, ""},
      {"no_unnamed_files_EISDIR", {"-P", dir, "-e", "inject=openat:error=EISDIR"}, ""},
      // Unnamed files are made, but cannot be linked in by any way.
      {"link_refused", {"-e", "inject=linkat:error=EPERM"}, "rename("},
      // No right to link a descriptor, and no /proc to link it by.
      {"no_proc", {"-e", "inject=linkat:error=ENOENT"}, "rename("},
      // No right to link a descriptor: its /proc name serves.
      {"link_by_proc", {"-e", "inject=linkat:error=ENOENT:when=1"}, "linkat(AT_FDCWD, \"/proc/self/fd/"},
  };
}

// True when the trace shows an unnamed file opened.
bool MadeAnUnnamedFile(const std::string& trace) {
  constexpr std::string_view kOpened = "O_TMPFILE, 0644) = ";
  for (std::size_t at = trace.find(kOpened); at != std::string::npos; at = trace.find(kOpened, at + 1)) {
    const std::size_t result = at + kOpened.size();
    if (result < trace.size() && trace[result] >= '0' && trace[result] <= '9') return true;
  }
  return false;
}

class SaveFallback : public testing::TestWithParam<int> {};

TEST_P(SaveFallback, GivesTheSameFilesAndConsole) {
  std::string strace;
  if (std::string why = FindUsableStrace(strace); !why.empty()) GTEST_SKIP() << why;
  for (const Target& t : e2e::Targets()) {
    SCOPED_TRACE(t.program);
    const std::string binary = e2e::ProgramNamed(t.program).binary;
    const Fault fault = Faults(t.out)[static_cast<std::size_t>(GetParam())];
    e2e::ScratchDir scratch;
    const fs::path clean = scratch.path() / "clean";
    const fs::path work = scratch.path() / "work";
    WriteSchemas(clean);
    WriteSchemas(work);
    const fs::path log = scratch.path() / "trace";
    const fs::path console = scratch.path() / "console";
    const std::vector<std::string> traced = {"-f", "-o", log.string(), "-e", "trace=openat,linkat,rename,writev"};

    // Without the fault first: the files, the console, and whether unnamed
    // files are made here at all.
    std::vector<std::string> args = traced;
    args.insert(args.end(), {"--", binary});
    const int status = Strace(strace, clean, args, console);
    const std::string expected = e2e::ReadFile(console);
    const std::string clean_trace = e2e::ReadFile(log);
    if (clean_trace.find("O_TMPFILE") == std::string::npos) {
      GTEST_SKIP() << "this build saves without unnamed files, so there is nothing to fall back from";
    }
    if (!MadeAnUnnamedFile(clean_trace)) {
      GTEST_SKIP() << "this file system refuses unnamed files itself, so every run here falls back";
    }

    args = traced;
    args.insert(args.end(), fault.inject.begin(), fault.inject.end());
    args.insert(args.end(), {"--", binary});
    EXPECT_EQ(Strace(strace, work, args, console), status);
    const std::string trace = e2e::ReadFile(log);
    EXPECT_NE(trace.find("(INJECTED)"), std::string::npos) << fault.name << ": the fault was never met";
    if (!fault.taken.empty()) {
      EXPECT_NE(trace.find(fault.taken), std::string::npos) << fault.name << ": no " << fault.taken << " in\n" << trace;
    }
    EXPECT_EQ(e2e::ReadFile(console), expected);
    EXPECT_TRUE(ReadTree(work / t.out) == ReadTree(clean / t.out))
        << fault.name << ": the files differ from those of a run without faults, or a temporary file was left";
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, SaveFallback, testing::Range(0, 5), [](const testing::TestParamInfo<int>& param_info) {
  return Faults("out")[static_cast<std::size_t>(param_info.param)].name;
});

TEST(SaveFault, AWriteThatTakesNothingFailsItsFile) {
  std::string strace;
  if (std::string why = FindUsableStrace(strace); !why.empty()) GTEST_SKIP() << why;
  for (const Target& t : e2e::Targets()) {
    SCOPED_TRACE(t.program);
    e2e::ScratchDir scratch;
    const fs::path work = scratch.path() / "work";
    WriteSchemas(work);
    const fs::path console = scratch.path() / "console";
    const int status = Strace(strace, work,
                              {"-f", "-o", "/dev/null", "-e", "trace=writev", "-e", "inject=writev:retval=0", "--",
                               e2e::ProgramNamed(t.program).binary},
                              console, 60);
    ASSERT_NE(status, kTimedOut) << "the run kept trying a write that takes nothing";
    EXPECT_EQ(status, 1);
    const std::string out = e2e::ReadFile(console);
    for (int i = 0; i < 3; ++i) {
      const std::string path = "./" + t.out + "/s" + std::to_string(i) + t.ext;
      EXPECT_NE(out.find("失败 配置文件" + path + " err=write " + path + ": Input/output error \n"), std::string::npos)
          << out;
    }
    EXPECT_TRUE(ReadTree(work / t.out).empty()) << "a file was left after writes that took nothing";
  }
}

// An earlier output that cannot be opened or read for the comparison is
// replaced, as a changed one would be: the same console, the same bytes.
TEST(SaveFault, AnOldFileThatCannotBeComparedIsReplaced) {
  std::string strace;
  if (std::string why = FindUsableStrace(strace); !why.empty()) GTEST_SKIP() << why;
  for (const Target& t : e2e::Targets()) {
    SCOPED_TRACE(t.program);
    const std::string binary = e2e::ProgramNamed(t.program).binary;
    const std::string old_file = "./" + t.out + "/s1" + t.ext;
    for (const std::string& inject : {std::string("inject=openat:error=EACCES"), std::string("inject=read:error=EIO")}) {
      SCOPED_TRACE(inject);
      e2e::ScratchDir scratch;
      const fs::path work = scratch.path() / "work";
      WriteSchemas(work);
      const fs::path console = scratch.path() / "console";
      // The earlier run, then one over its output without the fault (whose
      // status is that of a traced run of this build: a sanitizer's may differ).
      Strace(strace, work, {"-o", "/dev/null", "--", binary}, console);
      const int status = Strace(strace, work, {"-o", "/dev/null", "--", binary}, console);
      const std::string expected = e2e::ReadFile(console);
      const e2e::Tree files = ReadTree(work / t.out);
      struct stat before;
      ASSERT_EQ(stat((work / old_file).c_str(), &before), 0);
      const fs::path log = scratch.path() / "trace";
      EXPECT_EQ(Strace(strace, work, {"-f", "-o", log.string(), "-P", old_file, "-e", inject, "--", binary}, console),
                status);
      EXPECT_NE(e2e::ReadFile(log).find("(INJECTED)"), std::string::npos) << "the fault was never met";
      EXPECT_EQ(e2e::ReadFile(console), expected);
      EXPECT_TRUE(ReadTree(work / t.out) == files);
      struct stat after;
      ASSERT_EQ(stat((work / old_file).c_str(), &after), 0);
      EXPECT_NE(after.st_ino, before.st_ino) << "not replaced";
    }
  }
}

}  // namespace
