#include "pipeline/system.h"

namespace pipeline {
namespace {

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

PathState PlatformSystem::Probe(const std::string& path) { return platform::Probe(path); }

Error PlatformSystem::MakeDirs(const std::string& path) { return platform::MakeDirs(path); }

Listing PlatformSystem::List(const std::string& path) { return platform::ListDir(path); }

Error PlatformSystem::OpenForRead(const std::string& path, Handle& file) {
  Error error;
  file = platform::File::OpenForRead(path, error).Release();
  return error;
}

bool PlatformSystem::IsRegular(Handle file, std::size_t& size) { return Borrowed(file)->IsRegular(size); }

Error PlatformSystem::Read(Handle file, char* into, std::size_t n, std::size_t& got) {
  return Borrowed(file)->Read(into, n, got);
}

Error PlatformSystem::CreateHeld(const std::string& path, Handle& file) {
  Error error;
  file = platform::CreateHeld(path, error).Release();
  return error;
}

Error PlatformSystem::WriteAll(Handle file, std::span<const std::string_view> pieces) {
  return Borrowed(file)->WriteAll(pieces);
}

Error PlatformSystem::Finish(Handle file, int mode) { return platform::Finish(*Borrowed(file), mode); }

Error PlatformSystem::Close(Handle file) { return platform::File(file).Close(); }

PathInfo PlatformSystem::LookUp(const std::string& path) { return platform::LookUp(path); }

bool PlatformSystem::FollowLink(const std::string& path, std::string& target, PathInfo& info) {
  return platform::FollowLink(path, target, info);
}

Error PlatformSystem::MayWrite(const std::string& path) { return platform::MayWrite(path); }

Unnamed PlatformSystem::SaveUnnamed(const std::string& path, const std::string& dir,
                                    std::span<const std::string_view> pieces) {
  return unnamed_.Save(path, dir, pieces);
}

Error PlatformSystem::Replace(const std::string& from, const std::string& to) { return platform::Replace(from, to); }

void PlatformSystem::Remove(const std::string& path) { platform::Remove(path); }

void PlatformSystem::RemoveIfAbandoned(const std::string& path, bool here, std::string_view process,
                                       long stale_seconds) {
  platform::RemoveIfAbandoned(path, here, process, stale_seconds);
}

std::string PlatformSystem::ProgramName() { return platform::ProgramName(argv0_); }

std::string PlatformSystem::InstanceId() { return platform::InstanceId(); }

std::string PlatformSystem::ProcessTag() { return platform::ProcessTag(); }

void PlatformSystem::Pause(std::chrono::milliseconds pause) { platform::Pause(pause); }

}  // namespace pipeline
