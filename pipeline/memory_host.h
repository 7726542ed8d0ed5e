// A Host in memory: schema texts given by path, output files and directories
// kept in maps. For the fuzz target and in-memory runs of the job.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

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
  // The names of the inputs directly in the folder `path`, in their order.
  Listing List(const std::string& path) override {
    Listing out;
    if (!dirs.contains(path)) {
      out.error = 2;  // ENOENT
      out.open_error = "open " + path + ": No such file or directory";
      return out;
    }
    std::vector<std::size_t> ends;
    for (const auto& [input, text] : inputs) {
      const std::size_t slash = input.rfind('/');
      if (slash == std::string::npos || std::string_view(input).substr(0, slash) != path) continue;
      const std::string_view name = std::string_view(input).substr(slash + 1);
      out.text.insert(out.text.end(), name.begin(), name.end());
      ends.push_back(out.text.size());
    }
    std::size_t begin = 0;
    for (std::size_t end : ends) {
      out.names.emplace_back(out.text.data() + begin, end - begin);
      begin = end;
    }
    return out;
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
