// What a run reads and writes goes through a Host: the file system (through
// the platform layer) for the programs, memory for the fuzz target and
// in-memory runs. Console lines do not: they go to the run's Console, which
// each job is handed.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "pipeline/fs.h"
#include "pipeline/save.h"
#include "schema/parse.h"

namespace pipeline {

class Host {
 public:
  virtual ~Host() = default;
  // Reads and parses the schema file at `path`. False when it could not be
  // opened, with the reason in `error`; otherwise `parsed` holds the outcome.
  virtual bool Load(const std::string& path, schema::ParseResult& parsed, std::string& error) = 0;
  virtual PathState Probe(const std::string& path) = 0;
  // The entry names of the folder `path` (see platform::ListDir).
  virtual Listing List(const std::string& path) = 0;
  // As platform::MakeDirs and Saver::Write.
  virtual std::string MakeDirs(const std::string& path) = 0;
  virtual std::string Write(const std::string& path, std::span<const std::string_view> pieces,
                            int* failed_errno) = 0;
};

// The file system, with the Saver of the run.
// Reads everything from the open file `file`, then parses it. A read failure
// is reported as a lexical error line.
schema::ParseResult ReadAndParse(const platform::File& file);

class SystemHost final : public Host {
 public:
  // `argv0`: see Saver.
  explicit SystemHost(const char* argv0 = nullptr) : saver_(argv0) {}
  bool Load(const std::string& path, schema::ParseResult& parsed, std::string& error) override;
  PathState Probe(const std::string& path) override;
  Listing List(const std::string& path) override;
  std::string MakeDirs(const std::string& path) override;
  std::string Write(const std::string& path, std::span<const std::string_view> pieces,
                    int* failed_errno) override;

 private:
  Saver saver_;
};

}  // namespace pipeline
