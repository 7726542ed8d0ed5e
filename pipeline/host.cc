#include "pipeline/host.h"

#include <algorithm>

#include "pipeline/patience.h"

namespace pipeline {
namespace {

schema::ParseResult ReadFailure(std::string_view reason) {
  schema::ParseResult failed;
  failed.error = "<input>: read failed: ";
  failed.error += reason;
  failed.error += '\n';
  return failed;
}

// "the input is larger than 1 GiB": `max_input` in GiB where it is whole ones.
std::string TooLarge(std::size_t max_input) {
  constexpr std::size_t kGiB = std::size_t{1} << 30;
  std::string reason = "the input is larger than ";
  if (max_input % kGiB == 0) {
    reason += std::to_string(max_input / kGiB) + " GiB";
  } else {
    reason += std::to_string(max_input) + " bytes";
  }
  return reason;
}

}  // namespace

schema::ParseResult ReadAndParse(Files& files, const OpenFile& file, std::size_t max_input) {
  // Read straight into the text: a regular file in one go, anything else in
  // growing steps. The size is the file's when it was looked at: a file that
  // has grown since reads on while its reads give more, one that has shrunk
  // ends where its reads do.
  std::size_t step = std::size_t{1} << 16;
  std::size_t file_size = 0;
  const bool regular = files.IsRegular(file, file_size);
  if (regular && file_size > 0) step = std::min(file_size + 1, max_input + 1);
  schema::Source source;
  for (;;) {
    const std::size_t length = source.size();
    if (length == source.capacity()) source.Reserve(std::min(std::max(step, 2 * length), max_input + 1));
    // No read takes more than one byte past the cap, wherever the room ends.
    const std::size_t room = std::min(source.capacity(), max_input + 1) - length;
    std::size_t got = 0;
    if (const Error error = ReadSome(files, file, source.end(), room, got)) return ReadFailure(Reason(error.code));
    if (got == 0) break;
    source.Resize(length + got);
    if (source.size() > max_input) return ReadFailure(TooLarge(max_input));
    // A regular file that gave all the bytes its size promised is at its
    // end (some file systems give less than asked for before the end).
    if (regular && source.size() == file_size) break;
  }
  return schema::Parse(std::move(source));
}

Error Host::Load(const std::string& path, schema::ParseResult& parsed) {
  Patience patience(waits_, path);
  OpenFile file;
  if (Error error = patience.Try([&] { return system_.OpenForRead(path, file); })) return error;
  parsed = ReadAndParse(system_, file, max_input_);
  return {};
}

}  // namespace pipeline
