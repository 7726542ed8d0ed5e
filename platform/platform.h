// Every call into the operating system that a run makes, behind names that say
// what each is for. common.cc holds what every system shares, posix.cc the
// POSIX calls, linux.cc the faster ones that Linux adds (each with the POSIX
// path beside it in posix.cc), windows.cc the wide-character Win32 ones. Paths
// and names are UTF-8 texts with '/' between their parts on every system.
//
// A failure is an Error: what was being done, to which path, and the system's
// reason as a number: errno's numbers, which the Windows part maps its errors
// to where Linux has a counterpart; kInUse or kNotADiskFile; or a Windows
// error without either, as its negated code. Describe turns it into the text
// the console shows.
#pragma once

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// ---- Errors ---------------------------------------------------------------

// The reason of a file that another program holds open so that it cannot be
// opened, renamed or replaced now (Windows' sharing and lock violations, a
// file mapped by another program, one whose removal is pending). POSIX has no
// such locks and never gives it.
inline constexpr int kInUse = -0x10000;  // beyond every errno and Windows error

class Error {
 public:
  Error() = default;
  Error(std::string_view what, int reason, std::string_view path = {})
      : op(what), code(reason), path_(path.empty() ? nullptr : new std::string(path)) {}
  Error(const Error& other) : op(other.op), code(other.code), path_(other.path_ ? new std::string(*other.path_) : nullptr) {}
  Error& operator=(const Error& other) { return *this = Error(other); }
  Error(Error&&) noexcept = default;
  Error& operator=(Error&&) noexcept = default;

  std::string_view op;  // "open", "mkdir", "rename", ...; a text that lives for ever
  int code = 0;         // the reason; 0: no failure

  // What the failure names.
  std::string_view path() const { return path_ ? std::string_view(*path_) : std::string_view(); }
  void set_path(std::string_view path) { path_.reset(path.empty() ? nullptr : new std::string(path)); }

  bool failed() const { return code != 0; }
  explicit operator bool() const { return failed(); }
  // Nothing is at the path (or at a folder on the way to it).
  bool missing() const { return code == ENOENT; }
  bool in_use() const { return code == kInUse; }

 private:
  // Held apart, so that an Error that is no failure, as nearly every one is,
  // costs nothing to make, pass on and drop.
  std::unique_ptr<const std::string> path_;
};

// "op path: reason", the form of every failure of the file system.
std::string Describe(const Error& error);
// The reason alone, as glibc words it ("No such file or directory") on every
// system; "In use by another program" for kInUse.
std::string Reason(int code);

// ---- Files and folders ----------------------------------------------------

enum class PathState { Exists, Missing, Unknown };

// Status query that tells "does not exist" apart from other outcomes.
PathState Probe(const std::string& path);

// Creates `path` and any missing parents (POSIX: permission bits 0777, the
// umask applies). The error names the folder that could not be made.
Error MakeDirs(const std::string& path);

// Every entry name of a folder (without "." and ".."), in the order the
// system gives them. The folder is opened as a file first, so a regular file
// at `path` opens and then fails to list ("readdir").
struct Listing {
  // Views of `text`, which holds the names one after the other: one block
  // of room for all of them, not a string each. Good while the listing is.
  std::vector<std::string_view> names;
  std::vector<char> text;
  Error error;  // "open" when the folder could not be opened, "readdir" when it could not be listed

  // For those that make listings: the names are added one by one as they come
  // ("." and ".." are left out), then indexed once the text has stopped
  // growing; a failure drops what was added.
  void Add(std::string_view name) {
    if (name == "." || name == "..") return;
    text.insert(text.end(), name.begin(), name.end());
    ends_.push_back(text.size());
  }
  void Finish();
  void Fail(Error failure);

 private:
  std::vector<std::size_t> ends_;  // where each name ends in the text, as it grows
};
Listing ListDir(const std::string& path);

// A file's native handle: a descriptor on POSIX, a HANDLE on Windows.
using Handle = std::intptr_t;
inline constexpr Handle kNoHandle = -1;

// An open file, closed when it goes, on every path.
class File {
 public:
  explicit File(Handle handle = kNoHandle) : handle_(handle) {}
  ~File();
  File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = kNoHandle; }
  File& operator=(File&&) = delete;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  Handle get() const { return handle_; }
  bool ok() const { return handle_ != kNoHandle; }
  // The handle, which the caller closes from now on.
  Handle Release() {
    const Handle h = handle_;
    handle_ = kNoHandle;
    return h;
  }

  // Opens a file for reading, and never waits for a writer to appear (a pipe
  // without one reads as empty); others may go on reading, writing, renaming
  // or removing it meanwhile. On Windows only a file on a disk opens: a
  // device is refused (kNotADiskFile). Not ok(), with `error` set, on failure.
  static File OpenForRead(const std::string& path, Error& error);
  // True for a regular file, whose size is then in `size`.
  bool IsRegular(std::size_t& size) const;
  // Reads up to `n` bytes into `into`: their count in `got`, 0 at the end;
  // perhaps fewer before the end too. A pipe that has no data yet is waited
  // for. A read that a signal interrupted before any byte came fails with
  // EINTR (POSIX), for the caller to make again. The error names no path.
  Error Read(char* into, std::size_t n, std::size_t& got) const;
  // Writes every piece, in order, with as few gathered writes as the system
  // allows (EIO for a write that takes no byte). The error names no path.
  Error WriteAll(std::span<const std::string_view> pieces) const;
  // Closes the file; the error of the close may be the first to tell that a
  // write did not reach the disk. The error names no path.
  Error Close();

 private:
  Handle handle_;
};

// The reason of a path that names a device, not a file on a disk (Windows).
inline constexpr int kNotADiskFile = -0x10001;

// ---- The save of an output file ---------------------------------------------

// What a look-up of a path that does not follow a link at its end finds.
struct PathInfo {
  enum class Kind { Missing, Regular, Link, Folder, Other, Failed } kind = Kind::Missing;
  std::size_t size = 0;  // of a regular file
  unsigned mode = 0;     // its permission bits (POSIX)
  int error = 0;         // for Missing and Failed
};
PathInfo LookUp(const std::string& path);
// Where the link `path` leads, as a path without links, and what is there;
// false when that cannot be told.
bool FollowLink(const std::string& path, std::string& target, PathInfo& info);
// Whether the existing file `path` may be written over as its user made it:
// not when an open for writing would be refused (POSIX; root may write a file
// without write permission, as ever) or it is marked read-only (Windows). The
// error is the open's.
Error MayWrite(const std::string& path);

// Writes a new file without it ever being seen half-written: unnamed in its
// folder until whole, then linked in under its name (Linux). Keeps what it
// learns of the system from one save to the next: how to link such files in.
class UnnamedFiles {
 public:
  struct Saved {
    bool supported = true;  // false: nothing was done; the system, the file
                            // system or the taken name allows no such file
    bool name_taken = false;  // not supported, and the name may be taken:
                              // its linking in failed, or (POSIX) the file
                              // system has no unnamed files to tell it
    Error error;            // of a supported save: "open", "write", "close"
  };
  // Writes `pieces` as the new file `path` in its folder `dir` ("" for the
  // current one, else ending in '/'). The error names `path`.
  Saved Save(const std::string& path, const std::string& dir, std::span<const std::string_view> pieces);

 private:
  [[maybe_unused]] bool by_proc_ = false;  // Linux: descriptors are linked by their /proc name
};

// Gives the file held open by TemporaryFiles::CreateHeld, now written, what
// the file it replaces or a new one is to have: the permission bits `mode`
// (POSIX; -1 keeps those it was created with), no longer hidden (Windows).
// The error names no path.
Error Finish(const File& file, int mode);

// The temporary files of a run's saves, one at a time, each from its
// creation to its rename over the file it replaces, or its removal. POSIX
// renames and removes by name, once the file is closed. Windows renames and
// removes through the handle that created the file, so that it is opened
// once: Close leaves that handle open for them, and they close it. The run
// keeps one for all its saves.
class TemporaryFiles {
 public:
  TemporaryFiles() = default;
  ~TemporaryFiles();  // removes a file created and never renamed or removed
  TemporaryFiles(const TemporaryFiles&) = delete;
  TemporaryFiles& operator=(const TemporaryFiles&) = delete;

  // Creates the file `path`, which must not exist (EEXIST), for writing, and
  // holds it so that a sweep by another run leaves it alone while it is open
  // (a lock on POSIX, no sharing of its deletion on Windows); hidden on
  // Windows, where a leading dot hides nothing. Not ok(), with `error` set,
  // on failure. The file is released from the File and closed by Close.
  File CreateHeld(const std::string& path, Error& error);
  // Closes `file`, an open file of any kind: its error, as File::Close's.
  // The temporary file created last stays open on Windows, for its rename.
  Error Close(Handle file);
  // Renames `from` over `to`, which is replaced whole if it exists, even
  // while other programs read it where the system allows that (Windows 10
  // 1809 and later). The error names `to`.
  Error Replace(const std::string& from, const std::string& to);
  // Removes the file `path`, if it can.
  void Remove(const std::string& path);

 private:
  // Windows: the temporary file created last and its path, until its
  // rename or removal.
  [[maybe_unused]] Handle held_ = kNoHandle;
  [[maybe_unused]] std::string held_path_;
  // Windows: the system refused the rename that replaces a file others read
  // (windows_replace.h).
  [[maybe_unused]] bool no_newer_rename_ = false;
};

// Opens the temporary file `path` of an earlier run so that it can be judged
// and removed: the regular file there, without following a link, unless a
// writer holds it (see TemporaryFiles::CreateHeld). Not ok() when it is held,
// gone, or no such file; else `age_seconds` tells how long ago it was last
// written.
File OpenLeftover(const std::string& path, long& age_seconds);
// Removes the file `path` that `leftover` (of OpenLeftover) holds open, then
// closes it.
void RemoveLeftover(const std::string& path, File& leftover);

// ---- The console ------------------------------------------------------------

// Where console text goes: a handle, and whether it is a console window
// (Windows), which takes text otherwise than a pipe or a file does. What a
// handle is stays so for its life: it is asked once, since asking is a request
// to the console each time.
struct Output {
  Output(Handle out = kNoHandle, bool in_window = false) : handle(out), window(in_window) {}
  Handle handle;
  bool window;
};

// The standard output and the standard error of the process.
Output StandardOutput();
Output StandardError();
// True when what goes to `out` and to `err` meets in one place where the
// order of the two shows: one terminal (both are terminals), or one pipe,
// socket or file (both lead to the same one). False when either leads
// nowhere or to a device that keeps nothing (/dev/null, NUL), where no order
// shows.
bool SamePlace(const Output& out, const Output& err);
// Writes up to `n` bytes of UTF-8 text to the console `out`, as they are to a
// pipe or a file, shown as that text in a console window. The count taken
// (more than 0); 0 when nothing is taken now; -1 when nothing written from
// now on can arrive (its reader went away, or there is no output at all).
std::ptrdiff_t WriteToConsole(const Output& out, const char* data, std::size_t n);

// ---- Memory -----------------------------------------------------------------

// Room of `bytes` (a multiple of 4096) of its own, zero-filled, in pages the
// system hands out as they are first touched. Throws std::bad_alloc.
char* MapRoom(std::size_t bytes);
// Room from MapRoom of `bytes` holding the first `keep` bytes at `data`.
// Throws std::bad_alloc.
char* MapRoomWith(const char* data, std::size_t keep, std::size_t bytes);
// Room of `bytes` holding the first `keep` bytes of the room `data` of
// `capacity` bytes from MapRoom, which is then gone; grown where it lies where
// the system can. Throws std::bad_alloc, `data` kept.
char* GrowRoom(char* data, std::size_t capacity, std::size_t bytes, std::size_t keep);
// Gives room from MapRoom or GrowRoom back.
void UnmapRoom(char* data, std::size_t capacity);

// ---- The process --------------------------------------------------------------

// The name the program was started under, without ".exe": the system's record
// of it where there is one, else the last part of `argv0` (main's argv[0], or
// null), else "protogen".
std::string ProgramName(const char* argv0);

// Eight hex digits that tell this system (on Linux its boot and its
// process-id namespace, and its host's name) from others that may share a
// folder, so that a process is only judged on the system that started it.
// Worked out anew on each call, from a few reads: callers keep it.
std::string InstanceId();

// What tells this process from every other of this system, even one that
// later gets its id: the process id, and on Windows the time it started
// ("<pid>" or "<pid>.<start in hex>"). Digits, letters a-f and dots.
std::string ProcessTag();

// True when the process `tag` (a ProcessTag of this system) has ended, or
// never was.
bool ProcessEnded(std::string_view tag);

// Sleeps for `pause`.
void Pause(std::chrono::milliseconds pause);

// A console whose reader goes away (a pipe into head, say) then fails its
// writes instead of ending the process; for the programs' entry. Nothing to
// do on Windows.
void IgnoreBrokenPipe();

}  // namespace platform
