// Runs that overlap in one folder, as when a file watcher fires twice for two
// saved schemas or a build starts while the watcher's run is still going:
// every run exits 0 and reports every schema saved, the files are those of a
// lone run, and no temporary file is left behind. In a fresh folder the runs
// race to make the output folder; over stale outputs, to replace them. The
// programs under test run here when they are this build's own; others (the
// Windows ones under Wine, say) when PROTOGEN_OVERLAP_ROUNDS asks for them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../numbered.h"
#include "../sanitized.h"
#include "run.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

constexpr int kRuns = 8;
constexpr int kSchemas = 300;

// Rounds of each program and mode: PROTOGEN_OVERLAP_ROUNDS, else a few for
// this build's programs, and more in the sanitizer build, whose slower runs
// overlap longer; none for other programs, whose runners (qemu, Wine) make
// every round cost many times more.
int Rounds() {
  if (const char* set = std::getenv("PROTOGEN_OVERLAP_ROUNDS"); set != nullptr && *set != '\0')
    return std::atoi(set);
  if (TestingOtherPrograms()) return 0;
  return testing_build::kSanitized ? 5 : 3;
}

std::string Schema(int i) {
  const std::string n = std::to_string(i);
  return "syntax = \"proto3\";\npackage game.p" + n + ";\n// Kind " + n + ".\nenum Kind" + n +
         " { KIND_NONE = 0; KIND_A = 1; KIND_B = 2; }\nmessage Row" + n +
         " {\n  int32 id = 1;\n  string name = 2;\n  Kind" + n +
         " kind = 3;\n  repeated int64 costs = 4;\n  bool hidden = 5;\n}\n";
}

void WriteSchemas(const fs::path& work) {
  for (int i = 0; i < kSchemas; ++i)
    WriteFile(work / "Protol" / testing_build::Numbered("s", i, ".proto"), Schema(i));
}

// What went wrong in one run's console, or "" when it reports every schema
// saved and nothing else failed: the first line that tells of a failure.
std::string ConsoleFault(const Target& t, const std::string& console) {
  for (const char* failure : {"失败", "Failed", "Error"}) {
    const std::size_t at = console.find(failure);
    if (at == std::string::npos) continue;
    const std::size_t start = console.rfind('\n', at) + 1;  // npos + 1 is 0
    return console.substr(start, console.find('\n', at) - start);
  }
  for (int i = 0; i < kSchemas; ++i) {
    const std::string line =
        "配置文件已生成 ./" + t.out + "/" + testing_build::Numbered("s", i, t.ext) + "\n";
    if (console.find(line) == std::string::npos) return "no line " + line;
  }
  return {};
}

class Overlap : public testing::TestWithParam<Target> {};

TEST_P(Overlap, RunsStartedTogetherInOneFolderAreEachRight) {
  const int rounds = Rounds();
  if (rounds <= 0) GTEST_SKIP() << "no rounds for other programs unless PROTOGEN_OVERLAP_ROUNDS sets them";
  const Target& t = GetParam();
  const std::string binary = ProgramNamed(t.program).binary;
  ScratchDir scratch;
  const fs::path lone = scratch.path() / "lone";
  WriteSchemas(lone);
  ASSERT_EQ(RunIn(lone, binary).status, 0);
  const Tree expected = ReadTree(lone / t.out);
  ASSERT_EQ(expected.size(), static_cast<std::size_t>(kSchemas));

  for (const bool stale : {false, true}) {
    SCOPED_TRACE(stale ? "over stale outputs" : "in a fresh folder");
    for (int round = 0; round < rounds; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      const fs::path work = scratch.path() / testing_build::Numbered("work", round, stale ? "s" : "f");
      WriteSchemas(work);
      if (stale) {
        // Every other output out of date, the rest as a lone run leaves them.
        int i = 0;
        for (const auto& [name, text] : expected)
          WriteFile(work / t.out / name, i++ % 2 == 0 ? text : "stale\n");
      }
      std::vector<Started> started;
      for (int r = 0; r < kRuns; ++r)
        started.push_back(Start(work, binary, testing_build::Numbered("run", r, "")));
      for (int r = 0; r < kRuns; ++r) {
        const RunResult result = Finish(started[r]);
        EXPECT_EQ(result.status, 0) << "run " << r;
        EXPECT_EQ(ConsoleFault(t, result.out), "") << "run " << r;
      }
      const Tree got = ReadTree(work / t.out);
      EXPECT_TRUE(got == expected) << got.size() << " files, not the lone run's " << expected.size();
      for (const auto& [name, text] : got) EXPECT_NE(name[0], '.') << "left behind: " << name;
      fs::remove_all(work);
      if (HasFailure()) return;
    }
  }
}

// One test per program, named after it, so that a runner of some programs
// alone can pick theirs.
std::string TargetName(const testing::TestParamInfo<Target>& target) { return target.param.program; }
INSTANTIATE_TEST_SUITE_P(Programs, Overlap, testing::ValuesIn(Targets()), TargetName);

}  // namespace
}  // namespace e2e
