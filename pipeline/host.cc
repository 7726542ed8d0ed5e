#include "pipeline/host.h"

#include <algorithm>

#include "pipeline/patience.h"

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

schema::ParseResult ReadAndParse(System& system, Handle file) {
  // Read straight into the text: a regular file in one go, anything else in
  // growing steps.
  std::size_t step = std::size_t{1} << 16;
  std::size_t file_size = 0;
  const bool regular = system.IsRegular(file, file_size);
  if (regular && file_size > 0) step = std::min(file_size + 1, kMaxInput + 1);
  schema::Source source;
  for (;;) {
    const std::size_t length = source.size();
    if (length == source.capacity()) {
      if (length > kMaxInput) return ReadFailure("the input is larger than 1 GiB");
      source.Reserve(std::min(std::max(step, 2 * length), kMaxInput + 1));
    }
    std::size_t got = 0;
    if (const Error error = system.Read(file, source.end(), source.capacity() - length, got))
      return ReadFailure(Reason(error.code));
    if (got == 0) break;
    source.Resize(length + got);
    // A regular file that gave all the bytes its size promised is at its
    // end (some file systems give less than asked for before the end).
    if (regular && source.size() == file_size) break;
  }
  return schema::Parse(std::move(source));
}

Error Host::Load(const std::string& path, schema::ParseResult& parsed) {
  Patience patience(system_);
  Handle handle = kNoHandle;
  if (Error error = patience.Try([&] { return system_.OpenForRead(path, handle); })) return error;
  OpenFile file(system_, handle);
  parsed = ReadAndParse(system_, file.get());
  return {};
}

}  // namespace pipeline
