/*
 * Carries out the calls of a run on the real system by handing each to the platform layer. Most
 * calls pass straight through; those that create, close, rename or remove temporary files share
 * the member temporaries_, and unnamed saves go through unnamed_. An open file travels as an
 * OpenFile, while the platform layer works on its own File, so the code here converts between the
 * two and keeps exactly one of them the owner of a handle.
 */
#include "pipeline/system.h"

namespace pipeline {
namespace {

// A handle the platform layer's File takes over, for one call, and gives back.
class Borrowed {
 public:
  explicit Borrowed(const OpenFile& file) : file_(file.get()) {}
  // Without this release both the File here and the caller's OpenFile would own the handle.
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

Error PlatformSystem::OpenForRead(const std::string& path, OpenFile& file) {
  Error error;
  // The File gives up its handle in the same statement, so the OpenFile alone owns it afterwards.
  // `file` is assigned on failure too: callers go by the returned error.
  file = OpenFile(*this, platform::File::OpenForRead(path, error).Release());
  return error;
}

bool PlatformSystem::IsRegular(const OpenFile& file, std::size_t& size) { return Borrowed(file)->IsRegular(size); }

Error PlatformSystem::Read(const OpenFile& file, char* into, std::size_t n, std::size_t& got) {
  return Borrowed(file)->Read(into, n, got);
}

Error PlatformSystem::CreateHeld(const std::string& path, OpenFile& file) {
  Error error;
  file = OpenFile(*this, temporaries_.CreateHeld(path, error).Release());
  return error;
}

Error PlatformSystem::WriteAll(const OpenFile& file, std::span<const std::string_view> pieces) {
  return Borrowed(file)->WriteAll(pieces);
}

// The borrowed File lives until the end of the full expression, hence through the whole call.
Error PlatformSystem::Finish(const OpenFile& file, int mode) { return platform::Finish(*Borrowed(file), mode); }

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

bool PlatformSystem::OpenLeftover(const std::string& path, OpenFile& file, long& age_seconds) {
  // No error is handed back: a leftover that can't be opened shows only as a file that is not
  // ok().
  file = OpenFile(*this, platform::OpenLeftover(path, age_seconds).Release());
  return file.ok();
}

void PlatformSystem::RemoveLeftover(const std::string& path, OpenFile& file) {
  // Taken, not borrowed: the handle passes to `leftover` for good, so the caller's OpenFile must
  // not be used for it afterwards.
  platform::File leftover(TakeHandle(file));
  platform::RemoveLeftover(path, leftover);
}

std::string PlatformSystem::ProgramName() { return platform::ProgramName(argv0_); }

std::string PlatformSystem::InstanceId() { return platform::InstanceId(); }

std::string PlatformSystem::ProcessTag() { return platform::ProcessTag(); }

bool PlatformSystem::ProcessEnded(std::string_view tag) { return platform::ProcessEnded(tag); }

void PlatformSystem::Pause(std::chrono::milliseconds pause) { platform::Pause(pause); }

}  // namespace pipeline
