// What a run reads and writes, through its System: the schemas it loads, the
// folders it looks at, lists and makes, the outputs its Saver writes. Console
// lines do not go here: they go to the run's Console, which each job is
// handed.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "pipeline/patience.h"
#include "pipeline/save.h"
#include "pipeline/system.h"
#include "schema/parse.h"

namespace pipeline {

// Far beyond any real schema; an endless input (a link to /dev/zero, say)
// stops here instead of taking all memory.
inline constexpr std::size_t kMaxInput = std::size_t{1} << 30;

// Reads everything from the open file `file` of `files`, then parses it. A
// read failure, and an input of more than `max_input` bytes, is reported as
// a lexical error line.
schema::ParseResult ReadAndParse(Files& files, const OpenFile& file, std::size_t max_input = kMaxInput);

class Host {
 public:
  // `max_input`: the most bytes a schema may have (see ReadAndParse).
  explicit Host(System& system, std::size_t max_input = kMaxInput)
      : system_(system), waits_(system), saver_(system, &waits_), max_input_(max_input) {}
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Reads and parses the schema file at `path`, waiting a little for one that
  // another program holds (see Patience). The error of the open when it could
  // not be opened; otherwise `parsed` holds the outcome.
  Error Load(const std::string& path, schema::ParseResult& parsed);
  // Where the run tells of a long wait for a held file (null: nowhere).
  void TellWaits(Diagnostics* diagnostics) { waits_.Tell(diagnostics); }
  PathState Probe(const std::string& path) { return system_.Probe(path); }
  Listing List(const std::string& path) { return system_.List(path); }
  Error MakeDirs(const std::string& path) { return system_.MakeDirs(path); }
  // See Saver::Write.
  Error Write(const std::string& path, std::span<const std::string_view> pieces) {
    return saver_.Write(path, pieces);
  }

 private:
  System& system_;
  Waits waits_;  // the run's, for the files it loads and saves
  Saver saver_;
  const std::size_t max_input_;
};

}  // namespace pipeline
