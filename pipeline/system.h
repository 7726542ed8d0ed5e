// The one seam between a run and the system it runs on: everything a run
// reads, writes, names or waits for goes through a System. PlatformSystem
// is the real one, through the platform layer; MemorySystem
// (memory_system.h) keeps its files in memory, for the fuzz targets and for
// tests that inject faults where a real disk cannot cheaply have them.
#pragma once

#include <chrono>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "schema/parse.h"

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

// Each call is the platform layer's of the same name (platform/platform.h
// says what each does); a handle stands for an open file until its Close.
class System {
 public:
  virtual ~System() = default;

  // ---- Folders
  virtual PathState Probe(const std::string& path) = 0;
  virtual Error MakeDirs(const std::string& path) = 0;
  virtual Listing List(const std::string& path) = 0;

  // ---- Schemas: the file at `path` read whole and parsed into `parsed`
  // (see ReadAndParse); the error when it could not be opened.
  virtual Error Load(const std::string& path, schema::ParseResult& parsed) = 0;

  // ---- Open files
  virtual Error OpenForRead(const std::string& path, Handle& file) = 0;
  virtual Error Read(Handle file, char* into, std::size_t n, std::size_t& got) = 0;
  virtual Error CreateHeld(const std::string& path, Handle& file) = 0;
  virtual Error WriteAll(Handle file, std::span<const std::string_view> pieces) = 0;
  // `mode`: the permission bits the file is to have, or -1 for those it was
  // created with.
  virtual Error Finish(Handle file, int mode) = 0;
  virtual Error Close(Handle file) = 0;

  // ---- Names
  virtual PathInfo LookUp(const std::string& path) = 0;
  virtual bool FollowLink(const std::string& path, std::string& target, PathInfo& info) = 0;
  virtual Error MayWrite(const std::string& path) = 0;
  virtual Unnamed SaveUnnamed(const std::string& path, const std::string& dir,
                              std::span<const std::string_view> pieces) = 0;
  virtual Error Replace(const std::string& from, const std::string& to) = 0;
  virtual void Remove(const std::string& path) = 0;
  virtual void RemoveIfAbandoned(const std::string& path, bool here, std::string_view process,
                                 long stale_seconds) = 0;

  // ---- The process
  virtual std::string ProgramName() = 0;
  virtual std::string InstanceId() = 0;
  virtual std::string ProcessTag() = 0;
  virtual void Pause(std::chrono::milliseconds pause) = 0;
};

// An open file of a System, closed when it goes, on every path.
class OpenFile {
 public:
  OpenFile(System& system, Handle handle) : system_(system), handle_(handle) {}
  ~OpenFile() {
    if (handle_ != kNoHandle) system_.Close(handle_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  Handle get() const { return handle_; }
  // Closes it now: the close's error, which may be the first to tell that a
  // write did not reach the disk.
  Error Close() {
    if (handle_ == kNoHandle) return {};
    const Handle h = handle_;
    handle_ = kNoHandle;
    return system_.Close(h);
  }

 private:
  System& system_;
  Handle handle_;
};

// Reads everything from the open file `file`, then parses it. A read failure
// is reported as a lexical error line.
schema::ParseResult ReadAndParse(const platform::File& file);

// The system itself, through the platform layer.
class PlatformSystem final : public System {
 public:
  // `argv0`, main's argv[0] or null, names the program where the system does
  // not keep its name (see platform::ProgramName).
  explicit PlatformSystem(const char* argv0 = nullptr) : argv0_(argv0) {}

  PathState Probe(const std::string& path) override;
  Error MakeDirs(const std::string& path) override;
  Listing List(const std::string& path) override;
  Error Load(const std::string& path, schema::ParseResult& parsed) override;
  Error OpenForRead(const std::string& path, Handle& file) override;
  Error Read(Handle file, char* into, std::size_t n, std::size_t& got) override;
  Error CreateHeld(const std::string& path, Handle& file) override;
  Error WriteAll(Handle file, std::span<const std::string_view> pieces) override;
  Error Finish(Handle file, int mode) override;
  Error Close(Handle file) override;
  PathInfo LookUp(const std::string& path) override;
  bool FollowLink(const std::string& path, std::string& target, PathInfo& info) override;
  Error MayWrite(const std::string& path) override;
  Unnamed SaveUnnamed(const std::string& path, const std::string& dir,
                      std::span<const std::string_view> pieces) override;
  Error Replace(const std::string& from, const std::string& to) override;
  void Remove(const std::string& path) override;
  void RemoveIfAbandoned(const std::string& path, bool here, std::string_view process, long stale_seconds) override;
  std::string ProgramName() override;
  std::string InstanceId() override;
  std::string ProcessTag() override;
  void Pause(std::chrono::milliseconds pause) override;

 private:
  const char* argv0_;
  platform::UnnamedFiles unnamed_;  // what the system's unnamed files have shown of it so far
  platform::TemporaryFiles temporaries_;  // the saves' temporary files, each until its rename
};

}  // namespace pipeline
