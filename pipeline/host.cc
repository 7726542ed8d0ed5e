#include "pipeline/host.h"

namespace pipeline {

bool SystemHost::Load(const std::string& path, schema::ParseResult& parsed, std::string& error) {
  const Fd fd = OpenForRead(path, error);
  if (!fd.ok()) return false;
  parsed = schema::ParseFd(fd.get());
  return true;
}

PathState SystemHost::Probe(const std::string& path) { return pipeline::Probe(path); }

std::string SystemHost::MakeDirs(const std::string& path) { return pipeline::MakeDirs(path); }

std::string SystemHost::Write(const std::string& path, std::span<const std::string_view> pieces,
                              int* failed_errno) {
  return saver_.Write(path, pieces, failed_errno);
}

}  // namespace pipeline
