// Schema file jobs: one whose memory runs out at one step fails with that
// step's line, and the next job runs as usual; jobs that hand their room on to
// the next write what jobs of their own would.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <new>
#include <string>
#include <utility>

#include "../sanitized.h"
#include "pipeline/console.h"
#include "pipeline/diagnostics.h"
#include "pipeline/host.h"
#include "pipeline/memory_system.h"
#include "to_java/java.h"

namespace pipeline {
namespace {

using Call = MemorySystem::Call;

std::string RunJob(MemorySystem& system) {
  Host host(system);
  Console out(-1);
  out.Capture(true);
  to_java::PbToJavaItem item = to_java::NewPbToJavaItem();
  item.host = &host;
  item.console = &out;
  item.OpenProtoFile("a.proto", "Protol/a.proto", to_java::Java::kOutput);
  return std::string(out.Captured());
}

TEST(Job, MemoryThatRunsOutFailsThatFileInTheFormOfItsStep) {
  struct Case {
    Call starved;  // the call that finds no room
    std::string console;
  };
  const Case cases[] = {
      {Call::Read, "Error parsing .proto file: <input>: out of memory\n\n"},
      {Call::SaveUnnamed, "  Field: id:int32 \n失败 配置文件./Protocal_java/a.java err=out of memory \n"},
  };
  for (const Case& c : cases) {
    MemorySystem system;
    system.AddFile("Protol/a.proto", "message A { int32 id = 1; }\n");
    system.AddFolder("Protocal_java");
    system.fault = [&](Call call, const std::string&) -> Error {
      if (call == c.starved) throw std::bad_alloc();
      return {};
    };
    EXPECT_EQ(RunJob(system), c.console);
    EXPECT_TRUE(system.Files("Protocal_java").empty());
    // The next job has all it needs again.
    system.fault = nullptr;
    EXPECT_EQ(RunJob(system), "  Field: id:int32 \n配置文件已生成 ./Protocal_java/a.java\n");
    EXPECT_EQ(system.Files("Protocal_java").size(), 1u);
  }
}

// Another run makes the output folder just after a write found it missing,
// as when two runs start together in one folder: it is there when the job
// looks, and the file is saved into it without a line of its own.
TEST(Job, AnOutputFolderMadeByAnotherRunMeanwhileIsSavedInto) {
  MemorySystem system;
  system.AddFile("Protol/a.proto", "message A { int32 id = 1; }\n");
  system.fault = [&](Call call, const std::string& path) -> Error {
    if (call == Call::Probe && path == to_java::Java::kOutput) system.AddFolder(path);
    return {};
  };
  EXPECT_EQ(RunJob(system), "  Field: id:int32 \n配置文件已生成 ./Protocal_java/a.java\n");
  EXPECT_EQ(system.Files("Protocal_java").size(), 1u);
}

// The jobs of a run hand their room on, one to the next: each file and each
// console line is what a job with room of its own would give, whatever the
// schemas before it held (a package, enums, a block larger than the room
// kept, a syntax error).
TEST(Job, RoomHandedOnFromJobToJobLeavesNothingOfTheJobBefore) {
  std::string big = "package big;\nmessage Wide {\n";
  for (int i = 1; i <= 600; ++i) big += "  int32 field_number_" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
  big += "}\n";
  const std::pair<std::string, std::string> schemas[] = {
      {"a.proto", "package shop;\nenum Kind { NONE = 0; ONE = 1; }\nmessage Item { int32 id = 1; Kind kind = 2; }\n"},
      {"big.proto", big},
      {"bad.proto", "message {"},
      {"b.proto", "message Plain { string name = 1; }\n"},
      {"c.proto", "enum Alone { ZERO = 0; }\n"},
  };
  const auto fill = [&](MemorySystem& system) {
    for (const auto& [name, text] : schemas) system.AddFile("Protol/" + name, text);
    system.AddFolder("Protocal_java");
  };
  Console out(-1);
  out.Capture(true);
  MemorySystem shared_system;
  fill(shared_system);
  Host shared_host(shared_system);
  JobRoom<to_java::Java> room;
  for (const auto& [name, text] : schemas) {
    to_java::PbToJavaItem item = to_java::NewPbToJavaItem();
    item.host = &shared_host;
    item.console = &out;
    item.TakeRoom(room);
    item.OpenProtoFile(name, "Protol/" + name, to_java::Java::kOutput);
    item.GiveRoom(room);
  }
  const std::string shared_console(out.Captured());
  out.Clear();
  MemorySystem own_system;
  fill(own_system);
  Host own_host(own_system);
  for (const auto& [name, text] : schemas) {
    to_java::PbToJavaItem own = to_java::NewPbToJavaItem();
    own.host = &own_host;
    own.console = &out;
    own.OpenProtoFile(name, "Protol/" + name, to_java::Java::kOutput);
  }
  const std::string own_console(out.Captured());
  EXPECT_EQ(shared_system.Files("Protocal_java").size(), 4u);
  EXPECT_EQ(shared_system.Files(), own_system.Files());
  EXPECT_EQ(shared_console, own_console);
}

using testing_build::kSanitized;

// Runs `body` in a child that has room for `headroom` bytes more than it
// holds when it starts, and ends it with what `body` returns: its exit
// status (2: the room could not be set), or minus the signal that ended it.
template <class Body>
int WithLittleRoom(rlim_t headroom, Body body) {
  const pid_t child = fork();
  if (child == 0) {
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    if (pages == 0) _exit(2);
    const rlim_t limit = static_cast<rlim_t>(pages) * 4096 + headroom;
    const struct rlimit as = {limit, limit};
    if (setrlimit(RLIMIT_AS, &as) != 0) _exit(2);
    _exit(body());
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return 2;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

TEST(Console, MemoryThatRunsOutDropsALineAndNeverEndsTheRun) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than the limit leaves";
  // Lines go on being taken until the buffer cannot grow, and then some
  // more.
  EXPECT_EQ(WithLittleRoom(16u << 20, [] {
              Console console(-1);
              console.Capture(true);  // nothing is written out, so the buffer only grows
              const std::string line(1 << 20, 'x');
              for (int i = 0; i < 64; ++i) console.Line({line});
              return console.Captured().size() < (64u << 20) ? 0 : 3;
            }),
            0);
}

// The same for the diagnostics: a problem's line that finds no room is
// dropped, whichever step of making it runs out, and the run goes on.
TEST(Diagnostics, MemoryThatRunsOutDropsALineAndNeverEndsTheRun) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than the limit leaves";
  EXPECT_EQ(WithLittleRoom(64u << 20, [] {
              Console console(-1);
              Diagnostics diagnostics(console, -1, -1, "memory");
              diagnostics.Capture(true);  // nothing is written out, so the buffer only grows
              // Ever longer messages, each copied twice on its way into a
              // line, until the test itself finds no room for the next one.
              for (std::size_t mb = 1;; ++mb) {
                std::string reason;
                schema::ParseResult parsed;
                try {
                  reason.assign(mb << 20, 'x');
                  parsed.error = "<input>:1:1: " + reason + "\n";
                } catch (const std::bad_alloc&) {
                  break;
                }
                diagnostics.SaveFailed("Protol/a.proto", "./Protocal_java/a.java", reason);
                diagnostics.ParseFailed("Protol/a.proto", parsed);
              }
              diagnostics.Finish(64, 64);
              return diagnostics.Captured().size() < (64u << 20) ? 0 : 3;
            }),
            0);
}

}  // namespace
}  // namespace pipeline
