// Every program of the table of languages over every real-world schema of the
// corpus, one run per corpus folder: every file parses, is written, and is
// reported once.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../e2e/run.h"
#include "realworld.h"

namespace realworld {
namespace {

struct Run {
  std::string folder;
  e2e::Target target;
};

std::string RunName(const testing::TestParamInfo<Run>& info) {
  std::string name = info.param.target.program + "_" + info.param.folder;
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  return name;
}

void PrintTo(const Run& r, std::ostream* os) {
  *os << r.target.program << " on " << r.folder;
}

class CorpusRun : public testing::TestWithParam<Run> {};

// The lines of a console, each with its line end, in byte order.
std::vector<std::string> SortedLines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    // When the last line has no line end, find gives npos and min falls back on the last byte: for
    // "a\nb" the second round starts at 2, min(npos, 2) + 1 is 3, and "b" is taken. The loop runs
    // only while text is left, so size() - 1 cannot wrap.
    const std::size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
    lines.push_back(text.substr(at, end - at));
    at = end;
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST_P(CorpusRun, EveryFileParsesAndIsWritten) {
  const e2e::Target& target = GetParam().target;
  const fs::path folder = fs::path(PROTOGEN_CORPUS_DIR) / GetParam().folder;
  if (!fs::is_directory(folder)) {
    GTEST_SKIP() << "corpus folder " << folder << " not found; set PROTOGEN_CORPUS_DIR to use it";
  }
  const std::vector<Schema> schemas = SchemasBelow(folder);
  ASSERT_FALSE(schemas.empty()) << "no .proto file below " << folder;
  e2e::ScratchDir scratch;
  ASSERT_TRUE(LayOut(schemas, scratch.path() / "Protol"));

  const e2e::RunResult run = e2e::RunIn(scratch.path(), e2e::ProgramNamed(target.program).binary);

  // Parse failures, with the schema they name.
  std::istringstream lines(run.out);
  std::string line;
  std::map<std::string, int> saved;
  int parse_errors = 0;
  const std::string save_prefix = "配置文件已生成 ./" + target.out + "/";
  while (std::getline(lines, line)) {
    if (line.starts_with("Error parsing")) {
      if (++parse_errors <= 20) ADD_FAILURE() << line;
    } else if (line.starts_with(save_prefix)) {
      ++saved[line.substr(save_prefix.size())];
    }
  }
  EXPECT_EQ(parse_errors, 0) << "of " << schemas.size() << " files in " << folder;
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");

  int missing = 0;
  for (const Schema& s : schemas) {
    const std::string out_name = s.Stem() + target.ext;
    const int lines_for_it = saved.contains(out_name) ? saved[out_name] : 0;
    saved.erase(out_name);
    const bool written = fs::is_regular_file(scratch.path() / target.out / out_name);
    if ((lines_for_it != 1 || !written) && ++missing <= 20) {
      ADD_FAILURE() << s.source << ": " << lines_for_it << " save lines, output file "
                    << (written ? "written" : "missing");
    }
  }
  EXPECT_EQ(missing, 0) << "of " << schemas.size() << " files in " << folder;
  for (const auto& [name, count] : saved) {
    ADD_FAILURE() << count << " save lines for " << name << ", which no schema gives";
  }

  // Programs of another build (another architecture, say) give the same
  // console and the same files as this build's own; where they list the
  // folder in another order, the same lines.
  if (e2e::TestingOtherPrograms()) {
    e2e::ScratchDir reference;
    ASSERT_TRUE(LayOut(schemas, reference.path() / "Protol"));
    const e2e::RunResult built = e2e::RunIn(reference.path(), e2e::BuiltProgram(target.program).binary);
    if (e2e::OtherListingOrder()) {
      EXPECT_TRUE(SortedLines(run.out) == SortedLines(built.out)) << "the console's lines differ from this build's";
    } else {
      EXPECT_TRUE(run.out == built.out) << "the console differs from this build's";
    }
    int differing = 0;
    for (const auto& e : fs::directory_iterator(reference.path() / target.out)) {
      const fs::path other = scratch.path() / target.out / e.path().filename();
      if (e2e::ReadFile(e.path()) != e2e::ReadFile(other) && ++differing <= 20) {
        ADD_FAILURE() << other.filename() << " differs from this build's";
      }
    }
    EXPECT_EQ(differing, 0);
  }
}

std::vector<Run> AllRuns() {
  std::vector<Run> runs;
  for (const e2e::Target& t : e2e::Targets()) {
    for (const std::string& folder : CorpusFolders()) runs.push_back({folder, t});
  }
  return runs;
}

// A single case can be picked by a filter such as
// Corpus/CorpusRun.EveryFileParsesAndIsWritten/tarnel_protobuf.
INSTANTIATE_TEST_SUITE_P(Corpus, CorpusRun, testing::ValuesIn(AllRuns()), RunName);

}  // namespace
}  // namespace realworld
