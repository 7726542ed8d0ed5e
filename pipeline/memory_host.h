// A Host in memory: schema texts given by path, output files and directories
// kept in maps. For the fuzz target and in-memory runs of the job.
#pragma once

#include <map>
#include <set>
#include <string>

#include "pipeline/host.h"

namespace pipeline {

class MemoryHost final : public Host {
 public:
  std::map<std::string, std::string, std::less<>> inputs;  // schema texts by path
  std::map<std::string, std::string, std::less<>> files;   // written files by path
  std::set<std::string, std::less<>> dirs;                 // directories made

  bool Load(const std::string& path, schema::ParseResult& parsed, std::string& error) override {
    auto found = inputs.find(path);
    if (found == inputs.end()) {
      error = "open " + path + ": No such file or directory";
      return false;
    }
    parsed = schema::Parse(found->second);
    return true;
  }
  PathState Probe(const std::string& path) override {
    return dirs.contains(path) ? PathState::Exists : PathState::Missing;
  }
  std::string MakeDirs(const std::string& path) override {
    dirs.insert(path);
    return {};
  }
  std::string Write(const std::string& path, std::span<const std::string_view> pieces,
                    int* failed_errno) override {
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && !dirs.contains(std::string_view(path).substr(0, slash))) {
      if (failed_errno != nullptr) *failed_errno = 2;  // ENOENT
      return "open " + path + ": No such file or directory";
    }
    std::string& content = files[path];
    content.clear();
    for (std::string_view piece : pieces) content += piece;
    return {};
  }
};

}  // namespace pipeline
