#include "pipeline/host.h"

namespace pipeline {
namespace {

class System final : public Host {
 public:
  bool Load(const std::string& path, schema::ParseResult& parsed, std::string& error) override {
    const Fd fd = OpenForRead(path, error);
    if (!fd.ok()) return false;
    parsed = schema::ParseFd(fd.get());
    return true;
  }
  PathState Probe(const std::string& path) override { return pipeline::Probe(path); }
  std::string MakeDirs(const std::string& path) override { return pipeline::MakeDirs(path); }
  std::string Write(const std::string& path, std::span<const std::string_view> pieces,
                    int* failed_errno) override {
    return WriteFileReplacing(path, pieces, failed_errno);
  }
};

}  // namespace

Host& SystemHost() {
  static System host;
  return host;
}

}  // namespace pipeline
