// Each program killed with SIGKILL in the middle of a run: at each write,
// open, read, link and rename it makes (by strace's fault injection), and at random
// moments. After every kill each file under a final name must be whole: the
// complete new output or the untouched older file. A clean run afterwards
// must leave exactly the expected files, no temporary ones.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../sanitized.h"
#include "pipeline/save.h"
#include "platform/platform.h"
#include "run.h"
#include "strace.h"

namespace fs = std::filesystem;

namespace {

using e2e::ReadFile;
using e2e::ScratchDir;
using e2e::WriteFile;

struct Target {
  std::string program, binary, out;
};

std::vector<Target> Targets() {
  std::vector<Target> targets;
  for (const e2e::Target& t : e2e::Targets()) {
    targets.push_back({t.program, e2e::ProgramNamed(t.program).binary, t.out});
  }
  return targets;
}

using e2e::ReadTree;
using e2e::Tree;

// Schema `i`, with `messages` messages; `older` gives a different text for
// each of them, as an earlier version of the schema would.
std::string Schema(int i, int messages, bool older) {
  std::string s = "syntax = \"proto3\";\npackage p" + std::to_string(i) + ";\n";
  for (int m = 0; m < messages; ++m) {
    const std::string n = std::to_string(i) + "_" + std::to_string(m);
    s += "// Colour " + n + ".\nenum Colour" + n + " {\n  RED = 0;\n  GREEN = 1;\n}\n";
    s += "message Item" + n + " {\n  int32 id = 1;\n  string name = 2;\n";
    s += older ? "  bool old_flag = 3;\n" : "  int64 size = 3;\n  string label = 4;\n";
    s += "}\n";
  }
  return s;
}

void WriteSchemas(const fs::path& work, int files, int messages, bool older) {
  fs::remove_all(work / "Protol");
  fs::create_directories(work / "Protol");
  for (int i = 0; i < files; ++i) {
    std::string name = "s";  // built in steps: GCC 12 -O2 warns falsely (-Wrestrict) on "s" + to_string
    name += std::to_string(i);
    name += ".proto";
    WriteFile(work / "Protol" / name, Schema(i, messages, older));
  }
}

// A pid that no process has: that of a child that has ended.
pid_t DeadPid() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

bool IsTempOf(const std::string& program, const std::string& name) {
  const std::string prefix = "." + program + "-";
  return name.size() > prefix.size() + 4 && name.compare(0, prefix.size(), prefix) == 0 &&
         name.compare(name.size() - 4, 4, ".tmp") == 0;
}

// The output folders a run of `t` starts from.
enum class Outputs {
  None,     // no output folder
  Older,    // the outputs of older schemas, one output missing, and a
            // temporary file of a killed earlier run
  HalfOld,  // as Older, but every other output is the current one already
};
struct Start {
  std::string name;
  Outputs outputs;
};
const Start kStarts[] = {{"empty", Outputs::None}, {"full", Outputs::Older}, {"half_current", Outputs::HalfOld}};

class Fixture {
 public:
  Fixture(const Target& t, int files, int messages) : t_(t), files_(files), messages_(messages) {
    // The expected outputs, and those of the older schemas, by clean runs.
    expected_ = CleanRun(false, files_);
    older_ = CleanRun(true, files_ - 1);
  }
  const Tree& expected() const { return expected_; }
  const fs::path& work() const { return work_; }
  fs::path out() const { return work_ / t_.out; }

  // Sets the work folder up for a run from `start`.
  void Prepare(const Start& start) {
    fs::remove_all(out());
    WriteSchemas(work_, files_, messages_, false);
    if (start.outputs == Outputs::None) return;
    fs::create_directories(out());
    bool current = false;
    for (const auto& [name, content] : older_) {
      current = start.outputs == Outputs::HalfOld && !current;
      WriteFile(out() / name, current ? expected_.at(name) : content);
    }
    WriteFile(out() / pipeline::Saver::TempFileName(t_.program, platform::InstanceId(), std::to_string(DeadPid()), 0),
              "left by a killed run");
  }

  // After a kill: every file under a final name is whole, old or new.
  void CheckWhole(const std::string& what) const {
    for (const auto& [name, content] : ReadTree(out())) {
      if (expected_.count(name) != 0) {
        const bool whole = content == expected_.at(name) || (older_.count(name) != 0 && content == older_.at(name));
        EXPECT_TRUE(whole) << what << ": " << name << " is neither the new output nor the older file ("
                           << content.size() << " bytes, new has " << expected_.at(name).size() << ")";
      } else {
        EXPECT_TRUE(IsTempOf(t_.program, name)) << what << ": unexpected " << name << " in " << t_.out;
      }
    }
  }

  // A clean run afterwards leaves exactly the expected files.
  void CheckCleanRun(const std::string& what) const {
    e2e::RunResult r = e2e::RunIn(work_, t_.binary);
    EXPECT_EQ(r.signal, 0) << what;
    const Tree after = ReadTree(out());
    EXPECT_TRUE(after == expected_) << what << ": the clean run after the kill left " << after.size()
                                    << " entries, expected " << expected_.size();
    for (const auto& [name, content] : after) {
      if (expected_.count(name) == 0) ADD_FAILURE() << what << ": " << name << " left behind";
    }
  }

 private:
  Tree CleanRun(bool older, int files) {
    fs::remove_all(out());
    WriteSchemas(work_, files, messages_, older);
    e2e::RunResult r = e2e::RunIn(work_, t_.binary);
    EXPECT_EQ(r.signal, 0);
    Tree tree = ReadTree(out());
    EXPECT_EQ(tree.size(), static_cast<std::size_t>(files));
    return tree;
  }

  Target t_;
  int files_, messages_;
  ScratchDir scratch_;
  fs::path work_ = scratch_.path() / "work";
  Tree expected_, older_;
};

// The system calls a kill is injected at: every way a run writes, opens,
// reads, links, renames or removes a file.
const char* const kCalls[] = {"write", "writev", "openat", "read", "linkat", "rename", "unlinkat"};

// How often a clean run of `binary` in `cwd` makes each of kCalls.
std::map<std::string, int> CountCalls(const std::string& strace, const fs::path& cwd, const std::string& binary) {
  std::string set = "trace=";
  for (const char* c : kCalls) set += std::string(set.size() > 6 ? "," : "") + c;
  const fs::path log = cwd.string() + ".calls";
  Strace(strace, cwd, {"-f", "-o", log.string(), "-e", set, "--", binary});
  std::map<std::string, int> counts;
  std::istringstream lines(ReadFile(log));
  fs::remove(log);
  for (std::string line; std::getline(lines, line);) {
    // "PID name(args) = result"
    const std::size_t space = line.find(' ');
    const std::size_t paren = line.find('(');
    if (space == std::string::npos || paren == std::string::npos || paren < space) continue;
    std::string name = line.substr(space + 1, paren - space - 1);
    while (!name.empty() && name.front() == ' ') name.erase(0, 1);
    ++counts[name];
  }
  return counts;
}

// What a kill leaves depends on the calls the programs make, not on how they
// are built: the kills run on the plain and the portable builds' programs,
// not again on the sanitizers', whose runs take many times longer.
constexpr char kKillsNotUnderSanitizers[] = "the kills are tested on the builds without the sanitizers";

TEST(Crash, KilledAtEachWriteOpenLinkAndRenameLeavesOnlyWholeFiles) {
  if (testing_build::kSanitized) GTEST_SKIP() << kKillsNotUnderSanitizers;
  std::string strace;
  if (std::string why = FindUsableStrace(strace); !why.empty()) GTEST_SKIP() << why;
  int kills = 0;
  for (const Target& t : Targets()) {
    SCOPED_TRACE(t.program);
    Fixture fx(t, 3, 2);
    for (const Start& start : kStarts) {
      fx.Prepare(start);
      const std::map<std::string, int> counts = CountCalls(strace, fx.work(), t.binary);
      for (const auto& [call, count] : counts) {
        for (int n = 1; n <= count; ++n) {
          const std::string what = start.name + " folder, killed at " + call + " #" + std::to_string(n);
          fx.Prepare(start);
          Strace(strace, fx.work(),
                 {"-f", "-o", "/dev/null", "-e", "trace=" + call,
                  "-e", "inject=" + call + ":signal=KILL:when=" + std::to_string(n), "--", t.binary});
          ++kills;
          fx.CheckWhole(what);
          fx.CheckCleanRun(what);
        }
      }
    }
  }
  std::printf("%d runs killed by fault injection\n", kills);
}

TEST(Crash, KilledAtRandomMomentsLeavesOnlyWholeFiles) {
  if (testing_build::kSanitized) GTEST_SKIP() << kKillsNotUnderSanitizers;
  constexpr int kKillsPerProgram = 12;
  std::mt19937 random(12);  // fixed, so that a failure can be replayed
  int mid_run = 0;
  for (const Target& t : Targets()) {
    SCOPED_TRACE(t.program);
    Fixture fx(t, 200, 8);
    // How long a whole run takes here, to spread the kills over it: the
    // shortest of three, so that a run slowed by the machine does not spread
    // them past the end of the others.
    auto span = std::chrono::microseconds::max();
    for (int i = 0; i < 3; ++i) {
      fx.Prepare(kStarts[1]);
      const auto begin = std::chrono::steady_clock::now();
      e2e::RunIn(fx.work(), t.binary);
      span = std::min(span, std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begin));
    }
    std::uniform_int_distribution<long> delay(0, span.count());
    for (int i = 0; i < kKillsPerProgram; ++i) {
      const Start& start = kStarts[i % 3];
      const long after = delay(random);
      const std::string what = start.name + " folder, killed after " + std::to_string(after) + " us";
      fx.Prepare(start);
      e2e::Started run = e2e::Start(fx.work(), t.binary);
      std::this_thread::sleep_for(std::chrono::microseconds(after));
      kill(run.pid, SIGKILL);
      if (e2e::Finish(run).signal == SIGKILL) ++mid_run;
      fx.CheckWhole(what);
      fx.CheckCleanRun(what);
    }
  }
  std::printf("%d of %d runs killed before they ended\n", mid_run, 3 * kKillsPerProgram);
  // A kill after the run has ended tests nothing: most must land mid-run.
  EXPECT_GE(mid_run, 3 * kKillsPerProgram / 2) << "too few kills landed while the programs ran";
}

}  // namespace
