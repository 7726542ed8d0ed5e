// The one seam between a run and the system it runs on: everything a run
// reads, writes, names or waits for goes through a System, which has two
// parts: its Files (files and folders) and its Process (the program's name,
// the ids that tell this run and its system, pauses). It hands back bytes:
// what they mean (a schema, an unchanged output) is worked out above it.
// PlatformSystem is the real one, through the platform layer; MemorySystem
// (memory_system.h) keeps its files in memory, for the fuzz targets and for
// tests that inject faults where a real disk cannot cheaply have them.
#pragma once

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace pipeline {

// A failure as it crosses the seam, and the one place that words it for the
// console.
using platform::Describe;
using platform::Error;
using platform::Handle;
using platform::kNoHandle;
using platform::Listing;
using platform::PathInfo;
using platform::PathState;
using platform::Reason;
using Unnamed = platform::UnnamedFiles::Saved;

class Files;

// A file that a Files opened, closed when it goes, on every path.
class OpenFile {
 public:
  OpenFile() = default;
  OpenFile(Files& files, Handle handle) : files_(&files), handle_(handle) {}
  ~OpenFile() { Close(); }
  OpenFile(OpenFile&& other) noexcept : files_(other.files_), handle_(other.handle_) { other.handle_ = kNoHandle; }
  OpenFile& operator=(OpenFile&& other) noexcept;
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  bool ok() const { return handle_ != kNoHandle; }
  Handle get() const { return handle_; }
  // Closes it now: the close's error, which may be the first to tell that a
  // write did not reach the disk. Nothing to do when it is not open.
  Error Close();

 private:
  friend class Files;
  Files* files_ = nullptr;
  Handle handle_ = kNoHandle;
};

// Files and folders. Each call is the platform layer's of the same name
// (platform/platform.h says what each does), but for the open files, which
// come as OpenFiles.
class Files {
 public:
  virtual ~Files() = default;

  // ---- Folders
  virtual PathState Probe(const std::string& path) = 0;
  virtual Error MakeDirs(const std::string& path) = 0;
  virtual Listing List(const std::string& path) = 0;

  // ---- Open files
  virtual Error OpenForRead(const std::string& path, OpenFile& file) = 0;
  // True for a regular file, whose size is then in `size`.
  virtual bool IsRegular(const OpenFile& file, std::size_t& size) = 0;
  // Up to `n` bytes into `into`, their count in `got`; 0 at the end. A read
  // may give fewer bytes than asked for before the end too, and one that a
  // signal interrupted fails with EINTR, having read nothing (see ReadSome).
  virtual Error Read(const OpenFile& file, char* into, std::size_t n, std::size_t& got) = 0;
  virtual Error CreateHeld(const std::string& path, OpenFile& file) = 0;
  virtual Error WriteAll(const OpenFile& file, std::span<const std::string_view> pieces) = 0;
  // `mode`: the permission bits the file is to have, or -1 for those it was
  // created with.
  virtual Error Finish(const OpenFile& file, int mode) = 0;

  // ---- Names
  virtual PathInfo LookUp(const std::string& path) = 0;
  virtual bool FollowLink(const std::string& path, std::string& target, PathInfo& info) = 0;
  virtual Error MayWrite(const std::string& path) = 0;
  virtual Unnamed SaveUnnamed(const std::string& path, const std::string& dir,
                              std::span<const std::string_view> pieces) = 0;
  virtual Error Replace(const std::string& from, const std::string& to) = 0;
  virtual void Remove(const std::string& path) = 0;

  // ---- Temporary files that earlier runs left
  // Opens the temporary file `path` so that it can be judged, unless its
  // writer still holds it: false then, or when it is gone or no regular file.
  // `age_seconds`: how long ago it was last written.
  virtual bool OpenLeftover(const std::string& path, OpenFile& file, long& age_seconds) = 0;
  // Removes the file `path` that `file` (of OpenLeftover) holds, and closes it.
  virtual void RemoveLeftover(const std::string& path, OpenFile& file) = 0;

 protected:
  // An OpenFile closes its handle through this, once.
  friend class OpenFile;
  virtual Error Close(Handle file) = 0;
  // The handle of `file`, which the caller closes from now on.
  static Handle TakeHandle(OpenFile& file) {
    const Handle handle = file.handle_;
    file.handle_ = kNoHandle;
    return handle;
  }
};

// Reads up to `n` bytes from `file`, reading again when a signal interrupted
// the read: what every reader above the seam reads with.
inline Error ReadSome(Files& files, const OpenFile& file, char* into, std::size_t n, std::size_t& got) {
  for (;;) {
    Error error = files.Read(file, into, n, got);
    if (error.code != EINTR) return error;
  }
}

// Here, where Files is whole, so that the calls of each open file cost no
// more than the handle's close.
inline OpenFile& OpenFile::operator=(OpenFile&& other) noexcept {
  if (this != &other) {
    Close();
    files_ = other.files_;
    handle_ = other.handle_;
    other.handle_ = kNoHandle;
  }
  return *this;
}

inline Error OpenFile::Close() {
  if (handle_ == kNoHandle) return {};
  const Handle h = handle_;
  handle_ = kNoHandle;
  return files_->Close(h);
}

// The process: the program's name, the ids that tell this system and this
// process from others that share a folder, and pauses.
class Process {
 public:
  virtual ~Process() = default;
  virtual std::string ProgramName() = 0;
  virtual std::string InstanceId() = 0;
  virtual std::string ProcessTag() = 0;
  // True when the process `tag` (a ProcessTag of this system) has ended, or
  // never was.
  virtual bool ProcessEnded(std::string_view tag) = 0;
  virtual void Pause(std::chrono::milliseconds pause) = 0;
};

// Both parts, as a run has them.
class System : public Files, public Process {};

// The system itself, through the platform layer.
class PlatformSystem final : public System {
 public:
  // `argv0`, main's argv[0] or null, names the program where the system does
  // not keep its name (see platform::ProgramName).
  explicit PlatformSystem(const char* argv0 = nullptr) : argv0_(argv0) {}

  PathState Probe(const std::string& path) override;
  Error MakeDirs(const std::string& path) override;
  Listing List(const std::string& path) override;
  Error OpenForRead(const std::string& path, OpenFile& file) override;
  bool IsRegular(const OpenFile& file, std::size_t& size) override;
  Error Read(const OpenFile& file, char* into, std::size_t n, std::size_t& got) override;
  Error CreateHeld(const std::string& path, OpenFile& file) override;
  Error WriteAll(const OpenFile& file, std::span<const std::string_view> pieces) override;
  Error Finish(const OpenFile& file, int mode) override;
  PathInfo LookUp(const std::string& path) override;
  bool FollowLink(const std::string& path, std::string& target, PathInfo& info) override;
  Error MayWrite(const std::string& path) override;
  Unnamed SaveUnnamed(const std::string& path, const std::string& dir,
                      std::span<const std::string_view> pieces) override;
  Error Replace(const std::string& from, const std::string& to) override;
  void Remove(const std::string& path) override;
  bool OpenLeftover(const std::string& path, OpenFile& file, long& age_seconds) override;
  void RemoveLeftover(const std::string& path, OpenFile& file) override;
  std::string ProgramName() override;
  std::string InstanceId() override;
  std::string ProcessTag() override;
  bool ProcessEnded(std::string_view tag) override;
  void Pause(std::chrono::milliseconds pause) override;

 private:
  Error Close(Handle file) override;

  const char* argv0_;
  platform::UnnamedFiles unnamed_;  // what the system's unnamed files have shown of it so far
  platform::TemporaryFiles temporaries_;  // the saves' temporary files, each until its rename
};

}  // namespace pipeline
