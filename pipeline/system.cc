#include "pipeline/system.h"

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

// A handle the platform layer's File takes over, for one call, and gives back.
class Borrowed {
 public:
  explicit Borrowed(Handle handle) : file_(handle) {}
  ~Borrowed() { file_.Release(); }
  Borrowed(const Borrowed&) = delete;
  Borrowed& operator=(const Borrowed&) = delete;
  const platform::File& operator*() const { return file_; }
  const platform::File* operator->() const { return &file_; }

 private:
  platform::File file_;
};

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
    std::size_t got = 0;
    if (const Error error = file.Read(source.end(), source.capacity() - length, got))
      return ReadFailure(Reason(error.code));
    if (got == 0) break;
    source.Resize(length + got);
    // A regular file that gave all the bytes its size promised is at its
    // end (some file systems give less than asked for before the end).
    if (regular && source.size() == file_size) break;
  }
  return schema::Parse(std::move(source));
}

PathState PlatformSystem::Probe(const std::string& path) { return platform::Probe(path); }

Error PlatformSystem::MakeDirs(const std::string& path) { return platform::MakeDirs(path); }

Listing PlatformSystem::List(const std::string& path) { return platform::ListDir(path); }

Error PlatformSystem::Load(const std::string& path, schema::ParseResult& parsed) {
  Error error;
  const platform::File file = platform::File::OpenForRead(path, error);
  if (file.ok()) parsed = ReadAndParse(file);
  return error;
}

Error PlatformSystem::OpenForRead(const std::string& path, Handle& file) {
  Error error;
  file = platform::File::OpenForRead(path, error).Release();
  return error;
}

Error PlatformSystem::Read(Handle file, char* into, std::size_t n, std::size_t& got) {
  return Borrowed(file)->Read(into, n, got);
}

Error PlatformSystem::CreateHeld(const std::string& path, Handle& file) {
  Error error;
  file = temporaries_.CreateHeld(path, error).Release();
  return error;
}

Error PlatformSystem::WriteAll(Handle file, std::span<const std::string_view> pieces) {
  return Borrowed(file)->WriteAll(pieces);
}

Error PlatformSystem::Finish(Handle file, int mode) { return platform::Finish(*Borrowed(file), mode); }

Error PlatformSystem::Close(Handle file) { return temporaries_.Close(file); }

PathInfo PlatformSystem::LookUp(const std::string& path) { return platform::LookUp(path); }

bool PlatformSystem::FollowLink(const std::string& path, std::string& target, PathInfo& info) {
  return platform::FollowLink(path, target, info);
}

Error PlatformSystem::MayWrite(const std::string& path) { return platform::MayWrite(path); }

Unnamed PlatformSystem::SaveUnnamed(const std::string& path, const std::string& dir,
                                    std::span<const std::string_view> pieces) {
  return unnamed_.Save(path, dir, pieces);
}

Error PlatformSystem::Replace(const std::string& from, const std::string& to) {
  return temporaries_.Replace(from, to);
}

void PlatformSystem::Remove(const std::string& path) { temporaries_.Remove(path); }

void PlatformSystem::RemoveIfAbandoned(const std::string& path, bool here, std::string_view process,
                                       long stale_seconds) {
  platform::RemoveIfAbandoned(path, here, process, stale_seconds);
}

std::string PlatformSystem::ProgramName() { return platform::ProgramName(argv0_); }

std::string PlatformSystem::InstanceId() { return platform::InstanceId(); }

std::string PlatformSystem::ProcessTag() { return platform::ProcessTag(); }

void PlatformSystem::Pause(std::chrono::milliseconds pause) { platform::Pause(pause); }

}  // namespace pipeline
