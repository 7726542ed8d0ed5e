// The file-system operations of a run. Failures come back as texts naming the
// operation, the path and the system's reason: "open Protol/x.proto: ...".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pipeline {

// "op path: reason", the form of every failure of the file system.
std::string SysError(std::string_view op, std::string_view path, int err);

enum class PathState { Exists, Missing, Unknown };

// Status query that tells "does not exist" apart from other outcomes.
PathState Probe(const std::string& path);

// Creates `path` and any missing parents with permission bits 0777 (the
// umask applies). Returns an empty text on success, else the error.
std::string MakeDirs(const std::string& path);

// Lists every entry name of a directory (without "." and ".."), in the order
// the system returns them. The directory is opened as a file first, so a
// regular file at `path` opens and then fails to list.
struct Listing {
  // Views of `text`, which holds the names one after the other: one block
  // of room for all of them, not a string each. Good while the listing is.
  std::vector<std::string_view> names;
  std::vector<char> text;
  std::string open_error;  // set when the path could not be opened
  std::string list_error;  // set when it opened but could not be listed
};
Listing ListDir(const std::string& path);

// An open file descriptor, closed when it goes, on every path.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd();
  Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Fd& operator=(Fd&&) = delete;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

// Opens a file for reading; not ok(), with `error` set, on failure.
Fd OpenForRead(const std::string& path, std::string& error);

// Joins a directory and an entry name and cleans the result lexically:
// "./Protol" + "shop.proto" gives "Protol/shop.proto". Written into `path`,
// whatever it held, so that its room serves path after path.
void JoinPath(std::string_view dir, std::string_view name, std::string& path);
std::string CleanPath(std::string_view path);

}  // namespace pipeline
