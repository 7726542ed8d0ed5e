// Parse speed on the real-world corpus: every .proto file is read into memory
// first, then each iteration parses all of them.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "schema/parse.h"

namespace {

namespace fs = std::filesystem;

// Reads the files once, on the first call, and hands the same texts to both benchmarks, so disk
// time stays out of the timed loops. The environment variable wins over the folder compiled in; a
// path that is no folder gives an empty list, which callers must check.
const std::vector<std::string>& Corpus() {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> out;
    const char* env = std::getenv("PROTOGEN_CORPUS_DIR");
    const fs::path dir = env != nullptr ? env : PROTOGEN_CORPUS_DIR;
    if (!fs::is_directory(dir)) return out;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
      if (!e.is_regular_file() || e.path().extension() != ".proto") continue;
      std::ifstream in(e.path(), std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      out.push_back(text.str());
    }
    return out;
  }();
  return files;
}

void BM_ParseCorpus(benchmark::State& state) {
  const std::vector<std::string>& files = Corpus();
  if (files.empty()) {
    state.SkipWithError("corpus folder not found (set PROTOGEN_CORPUS_DIR)");
    return;
  }
  // Size of one pass over the corpus; multiplied by the iteration count below to give the
  // throughput.
  std::int64_t bytes = 0;
  for (const std::string& f : files) bytes += static_cast<std::int64_t>(f.size());
  for (auto _ : state) {
    for (const std::string& f : files) {
      schema::ParseResult r = schema::Parse(f);  // the copy stands for the file read
      if (!r.ok()) {
        state.SkipWithError(r.error.c_str());
        return;
      }
      // Keeps the compiler from dropping a parse whose result is otherwise unused.
      benchmark::DoNotOptimize(r.file->records().data());
    }
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["files"] = static_cast<double>(files.size());
}
BENCHMARK(BM_ParseCorpus)->Unit(benchmark::kMillisecond);

// One large schema (the corpus joined up to about 100 MB) in one piece.
void BM_ParseLargeFile(benchmark::State& state) {
  const std::vector<std::string>& files = Corpus();
  if (files.empty()) {
    state.SkipWithError("corpus folder not found (set PROTOGEN_CORPUS_DIR)");
    return;
  }
  std::string big;
  // Whole files are added, so the text ends at or just past 104857600 bytes. A 30 MiB corpus goes
  // in three times, then in part. The break leaves only the inner loop; the outer condition then
  // ends the build.
  while (big.size() < (100u << 20)) {
    for (const std::string& f : files) {
      big += f;
      // Keeps a last line without a line feed, such as a // comment, from swallowing the next
      // file's start. It also makes the text grow when every file is empty.
      big += '\n';
      if (big.size() >= (100u << 20)) break;
    }
  }
  for (auto _ : state) {
    schema::ParseResult r = schema::Parse(big);
    if (!r.ok()) {
      state.SkipWithError(r.error.c_str());
      return;
    }
    benchmark::DoNotOptimize(r.file->records().data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(big.size()));
}
BENCHMARK(BM_ParseLargeFile)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
