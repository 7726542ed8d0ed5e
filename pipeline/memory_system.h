// A System in memory: folders, files and links in maps, open files by handle.
// For the fuzz target, in-memory runs of the job, and tests that inject
// faults a real disk cannot cheaply give: another program that makes a folder
// or a file meanwhile, changes a file between its look-up and its read, holds
// a file, refuses a rename, fills the disk; reads that give fewer bytes than
// asked for or are interrupted; files of any age, on a clock of its own.
// tests/pipeline/conformance_test.cc holds it to what real file systems do.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "pipeline/system.h"

namespace pipeline {

class MemorySystem final : public System {
 public:
  // The calls, as a fault sees them.
  enum class Call {
    Probe, MakeDirs, List, OpenForRead, IsRegular, Read, CreateHeld, WriteAll, Finish, Close,
    LookUp, FollowLink, MayWrite, SaveUnnamed, Replace, Remove, OpenLeftover, RemoveLeftover,
  };
  // Asked at the start of every call, with the call's path (a handle's: the
  // path it was opened by): an error it returns is the call's, which then
  // does nothing else (a Read interrupted by a signal: EINTR). It may change
  // the files meanwhile, as another program would, and throw, as a full
  // memory does. Calls without an error to give (IsRegular, Remove,
  // OpenLeftover, RemoveLeftover, and those that return no Error) take its
  // changes and ignore what it returns.
  std::function<Error(Call call, const std::string& path)> fault;
  // Whether the system has unnamed files (as Linux has).
  bool unnamed_files = true;
  // The most bytes one Read gives, as some file systems give fewer than
  // asked for before the end of a file.
  std::size_t most_per_read = std::numeric_limits<std::size_t>::max();
  // The bits taken from the permission bits of the files and folders made.
  unsigned umask = 022;
  // Whether the process may write any file, as root may (MayWrite).
  bool as_root = false;
  // The clock, in seconds: the files made or written get its time, and a
  // leftover's age is measured on it.
  long now = 1'000'000'000;
  // How many bytes the disk takes from now on: a write past them takes what
  // fits and fails with ENOSPC.
  std::size_t disk_room = std::numeric_limits<std::size_t>::max();
  // The ProcessTags of the processes of this system that still run; another
  // tag's temporary files are leftovers once nobody holds them.
  std::set<std::string, std::less<>> running = {"100"};
  // The paths that files were written by (CreateHeld, then WriteAll), in
  // order: the names under which a file was seen while it was written.
  std::vector<std::string> written;
  // What Pause was asked for, in all.
  std::chrono::milliseconds paused{0};
  int pauses = 0;

  // ---- The files, as a test makes and reads them. Paths are cleaned by their
  // text: "./a//b/" is "a/b"; "." is the top folder, which is always there.
  void AddFolder(std::string_view path);  // and its parents
  void AddFile(std::string_view path, std::string_view bytes, unsigned mode = 0644);  // and its folders
  // The file at `path` gets `bytes` in place, as another program writing
  // into it: handles open on it read them.
  void Change(std::string_view path, std::string_view bytes);
  // The file at `path` was last written `seconds` before now.
  void SetAge(std::string_view path, long seconds);
  void AddLink(std::string_view path, std::string_view target);  // the target as a link holds it
  void Erase(std::string_view path);
  // The bytes of the file at `path` (a link followed), or null.
  const std::string* FileAt(std::string_view path) const;
  // The permission bits of the file at `path`, or 0.
  unsigned ModeOf(std::string_view path) const;
  // The names directly in the folder `path`, sorted.
  std::vector<std::string> Names(std::string_view path) const;
  // Every file below the folder `path`, by its path, with its bytes.
  std::map<std::string, std::string> Files(std::string_view path = ".") const;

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
  std::string ProgramName() override { return "memory"; }
  std::string InstanceId() override { return "0e0e0e0e"; }
  std::string ProcessTag() override { return "100"; }
  bool ProcessEnded(std::string_view tag) override { return !running.contains(tag); }
  void Pause(std::chrono::milliseconds pause) override;

  // How many files are open now.
  std::size_t OpenCount() const { return open_.size(); }

 private:
  struct Node {
    enum class Kind { File, Folder, Link } kind = Kind::File;
    std::string bytes;  // a file's, or where a link leads
    unsigned mode = 0644;
    int writers = 0;    // open handles that hold it (CreateHeld)
    long written = 0;   // when it was last written, on the clock
  };
  struct Open {
    std::shared_ptr<Node> node;
    std::string path;
    std::size_t at = 0;  // where the next read starts
    bool writing = false;
  };

  Error Close(Handle file) override;
  // The fault's error for `call` on `path`, if a fault is set.
  Error Fault(Call call, const std::string& path);
  std::shared_ptr<Node> NewNode(Node::Kind kind, std::string bytes, unsigned mode) const;
  // The node at the cleaned path, or null.
  std::shared_ptr<Node> At(const std::string& clean) const;
  // The node at the cleaned path with links followed, and its path.
  std::shared_ptr<Node> Resolve(std::string clean, std::string* where = nullptr) const;
  // What stands in the way of a new name at the cleaned path: ENOENT or
  // ENOTDIR for its folder, EEXIST for the name; 0 when nothing does.
  int InTheWay(const std::string& clean) const;
  Error Write(Node& node, std::span<const std::string_view> pieces);
  Open* Opened(const OpenFile& file);

  std::shared_ptr<Node> top_ = std::make_shared<Node>(Node{Node::Kind::Folder, {}, 0755, 0, 0});  // "."
  std::map<std::string, std::shared_ptr<Node>, std::less<>> names_;  // by cleaned path, but "."
  std::map<Handle, Open> open_;
  Handle next_handle_ = 3;
};

}  // namespace pipeline
