// Every call into the operating system that a run makes, behind names that say
// what each is for. posix.cc holds the POSIX calls, linux.cc the faster ones
// that Linux adds (each with the POSIX path beside it in posix.cc), windows.cc
// the wide-character Win32 ones. Paths and names are UTF-8 texts with '/'
// between their parts on every system.
//
// Failures are told by an error number: errno's numbers, which the Windows
// part maps its errors to where Linux has a counterpart; a Windows error
// without one is given as its negated code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// ---- Errors ---------------------------------------------------------------

// The reason for the error number `error`, as glibc words it ("No such file
// or directory"), on every system.
std::string ErrorText(int error);

// "op path: reason", the form of every failure of the file system.
std::string FailureText(std::string_view op, std::string_view path, int error);

// ---- Files and folders ----------------------------------------------------

enum class PathState { Exists, Missing, Unknown };

// Status query that tells "does not exist" apart from other outcomes.
PathState Probe(const std::string& path);

// Creates `path` and any missing parents (POSIX: permission bits 0777, the
// umask applies). Returns an empty text on success, else "mkdir <the folder
// that failed>: reason".
std::string MakeDirs(const std::string& path);

// Every entry name of a folder (without "." and ".."), in the order the
// system gives them. The folder is opened as a file first, so a regular file
// at `path` opens and then fails to list.
struct Listing {
  // Views of `text`, which holds the names one after the other: one block
  // of room for all of them, not a string each. Good while the listing is.
  std::vector<std::string_view> names;
  std::vector<char> text;
  std::string open_error;  // set when the path could not be opened
  std::string list_error;  // set when it opened but could not be listed
  int error = 0;           // the error number of either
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

  // Opens a file for reading, and never waits for a writer to appear (a pipe
  // without one reads as empty); others may go on writing, renaming or
  // removing it meanwhile. Not ok(), with `error` set to "open path: reason",
  // on failure.
  static File OpenForRead(const std::string& path, std::string& error);
  // True for a regular file, whose size is then in `size`.
  bool IsRegular(std::size_t& size) const;
  // Reads up to `n` bytes into `into`: the count, 0 at the end, or -1 with
  // `error` set. A pipe that has no data yet is waited for.
  std::ptrdiff_t Read(char* into, std::size_t n, int& error) const;
  // Writes every piece, in order, with as few gathered writes as the system
  // allows. 0, or the error number (EIO for a write that takes no byte).
  int WriteAll(std::span<const std::string_view> pieces) const;
  // Closes the file: 0, or the error number of the close, which may be the
  // first to tell that a write did not reach the disk.
  int Close();

 private:
  Handle handle_;
};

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

// Writes `pieces` as the new file `path` in its folder `dir` ("" for the
// current one, else ending in '/') without it ever being seen there
// half-written: unnamed until whole, then linked in (Linux). Unsupported,
// having changed nothing, where the system or the file system has no such
// files or the link cannot be made (the name is taken). `by_proc` is the
// caller's record of how linking works here, learnt by the first save.
struct UnnamedSave {
  bool supported = true;
  const char* op = "";  // of a failure: "open", "write", "close"
  int error = 0;
};
UnnamedSave SaveUnnamed(const std::string& path, const std::string& dir,
                        std::span<const std::string_view> pieces, bool& by_proc);

// Creates the file `path`, which must not exist (EEXIST), for writing, and
// holds it so that a sweep by another run leaves it alone while it is open
// (a lock on POSIX, no sharing of its deletion on Windows). Not ok(), with
// `error` set, on failure.
File CreateHeld(const std::string& path, int& error);
// Gives the open file `file` the permission bits `mode` (POSIX; nothing on
// Windows). 0, or the error number.
int SetMode(const File& file, unsigned mode);
// Renames `from` over `to`, which is replaced whole if it exists. 0, or the
// error number.
int Replace(const std::string& from, const std::string& to);
// Removes the file `path`, if it can.
void Remove(const std::string& path);

// Removes the temporary file `path` when it is certainly not being written any
// more: nobody holds it (see CreateHeld), and its writer, process `pid`, was
// one of this system (`here`) that has ended, or the file has not changed for
// `stale_seconds`.
void RemoveIfAbandoned(const std::string& path, bool here, long pid, long stale_seconds);

// ---- The console ------------------------------------------------------------

// The standard output of the process.
Handle StandardOutput();
// Writes up to `n` bytes of UTF-8 text to the console `out`, as they are to a
// pipe or a file, shown as that text in a console window. The count taken
// (more than 0); 0 when nothing is taken now; -1 when nothing written from
// now on can arrive (its reader went away, or there is no output at all).
std::ptrdiff_t WriteToConsole(Handle out, const char* data, std::size_t n);

// ---- Memory -----------------------------------------------------------------

// Room of `bytes` (a multiple of 4096) of its own, zero-filled, in pages the
// system hands out as they are first touched. Throws std::bad_alloc.
char* MapRoom(std::size_t bytes);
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

// Eight hex digits that tell this system (its boot, and on Linux its
// process-id namespace, and its host's name) from others that may share a
// folder, so that a process id is only judged on the system that handed it
// out. Worked out anew on each call, from a few reads: callers keep it.
std::string InstanceId();

// The id of this process.
long ProcessId();

// A console whose reader goes away (a pipe into head, say) then fails its
// writes instead of ending the process; for the programs' entry. Nothing to
// do on Windows.
void IgnoreBrokenPipe();

}  // namespace platform
