// What a run reads and writes, through its System: the schemas it loads, the
// folders it looks at, lists and makes, the outputs its Saver writes. Console
// lines do not go here: they go to the run's Console, which each job is
// handed.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "pipeline/patience.h"
#include "pipeline/save.h"
#include "pipeline/system.h"
#include "schema/parse.h"

namespace pipeline {

class Host {
 public:
  explicit Host(System& system) : system_(system), waits_(system), saver_(system, &waits_) {}
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Reads and parses the schema file at `path`, waiting a little for one that
  // another program holds (see Patience). The error of the open when it could
  // not be opened; otherwise `parsed` holds the outcome.
  Error Load(const std::string& path, schema::ParseResult& parsed) {
    Patience patience(waits_, path);
    return patience.Try([&] { return system_.Load(path, parsed); });
  }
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
};

}  // namespace pipeline
