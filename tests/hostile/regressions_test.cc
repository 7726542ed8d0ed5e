// Replays every input kept in fuzz/regressions/ through the same checks the
// fuzz targets make, so that each stays fixed in the ordinary test run and
// under the sanitizers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fuzz/harness.h"

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> Inputs() {
  std::vector<fs::path> inputs;
  for (const auto& e : fs::directory_iterator(FUZZ_REGRESSIONS_DIR)) {
    if (e.is_regular_file() && e.path().filename().string().rfind("README", 0) != 0) inputs.push_back(e.path());
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(FuzzRegressions, EveryKeptInputPasses) {
  const std::vector<fs::path> inputs = Inputs();
  ASSERT_FALSE(inputs.empty()) << "no inputs in " << FUZZ_REGRESSIONS_DIR;
  for (const fs::path& p : inputs) {
    const std::string data = Read(p);
    EXPECT_EQ(fuzz::CheckParse(data), "") << p.filename();
    EXPECT_EQ(fuzz::CheckJob(data), "") << p.filename();
  }
}

}  // namespace
