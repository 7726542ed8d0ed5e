// libFuzzer target: a whole schema file job in memory for Java, Go and
// TypeScript output on arbitrary bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string problem = fuzz::CheckJob({reinterpret_cast<const char*>(data), size});
  if (!problem.empty()) {
    std::fprintf(stderr, "fuzz_job: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
