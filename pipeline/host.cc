#include "pipeline/host.h"

#include <algorithm>

namespace pipeline {
namespace {

// Far beyond any real schema; an endless input (a link to /dev/zero, say)
// stops here instead of taking all memory.
constexpr std::size_t kMaxInput = std::size_t{1} << 30;

schema::ParseResult ReadFailure(std::string_view reason) {
  schema::ParseResult failed;
  failed.error = "<input>: read failed: ";
  failed.error += reason;
  failed.error += '\n';
  return failed;
}

}  // namespace

schema::ParseResult ReadAndParse(const platform::File& file) {
  // Read straight into the text: a regular file in one go, anything else in
  // growing steps.
  std::size_t step = std::size_t{1} << 16;
  std::size_t file_size = 0;
  const bool regular = file.IsRegular(file_size);
  if (regular && file_size > 0) step = std::min(file_size + 1, kMaxInput + 1);
  schema::Source source;
  for (;;) {
    const std::size_t length = source.size();
    if (length == source.capacity()) {
      if (length > kMaxInput) return ReadFailure("the input is larger than 1 GiB");
      source.Reserve(std::min(std::max(step, 2 * length), kMaxInput + 1));
    }
    int error = 0;
    const std::ptrdiff_t n = file.Read(source.end(), source.capacity() - length, error);
    if (n < 0) return ReadFailure(platform::ErrorText(error));
    if (n == 0) break;
    source.Resize(length + static_cast<std::size_t>(n));
    // A regular file that gave all the bytes its size promised is at its
    // end (some file systems give less than asked for before the end).
    if (regular && source.size() == file_size) break;
  }
  return schema::Parse(std::move(source));
}

bool SystemHost::Load(const std::string& path, schema::ParseResult& parsed, std::string& error) {
  const platform::File file = platform::File::OpenForRead(path, error);
  if (!file.ok()) return false;
  parsed = ReadAndParse(file);
  return true;
}

PathState SystemHost::Probe(const std::string& path) { return platform::Probe(path); }

Listing SystemHost::List(const std::string& path) { return platform::ListDir(path); }

std::string SystemHost::MakeDirs(const std::string& path) { return platform::MakeDirs(path); }

std::string SystemHost::Write(const std::string& path, std::span<const std::string_view> pieces,
                              int* failed_errno) {
  return saver_.Write(path, pieces, failed_errno);
}

}  // namespace pipeline
