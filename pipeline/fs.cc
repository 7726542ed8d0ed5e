#include "pipeline/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

namespace pipeline {
namespace {

std::string SysError(std::string_view op, std::string_view path, int err) {
  std::string s;
  s.append(op).append(" ").append(path).append(": ").append(std::strerror(err));
  return s;
}

bool IsDir(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Writes every piece, in order, with as few gathered writes as the system
// allows: one, unless the pieces outnumber IOV_MAX or a write is cut short.
bool WriteAll(int fd, std::span<const std::string_view> pieces, int& err) {
  std::vector<iovec> iov;
  iov.reserve(pieces.size());
  for (std::string_view p : pieces) {
    if (!p.empty()) iov.push_back({const_cast<char*>(p.data()), p.size()});
  }
  std::size_t first = 0;
  while (first < iov.size()) {
    const int count = static_cast<int>(std::min<std::size_t>(iov.size() - first, IOV_MAX));
    ssize_t n = ::writev(fd, iov.data() + first, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
    // Step over what went out: whole pieces, then part of the next one.
    auto left = static_cast<std::size_t>(n);
    while (first < iov.size() && left >= iov[first].iov_len) left -= iov[first++].iov_len;
    if (left > 0) {
      iov[first].iov_base = static_cast<char*>(iov[first].iov_base) + left;
      iov[first].iov_len -= left;
    }
  }
  return true;
}

std::string DirOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Temporary files are named ".<program>-<pid>-<n>.tmp", so that a later run
// of the same program can tell its own leftovers and who made them.
const std::string& TempPrefix() {
  static const std::string prefix = std::string(".") + program_invocation_short_name + "-";
  return prefix;
}

// The pid in a temporary name of this program, or 0 for any other name.
pid_t TempOwner(std::string_view name) {
  const std::string& prefix = TempPrefix();
  constexpr std::string_view kSuffix = ".tmp";
  if (name.size() <= prefix.size() + kSuffix.size() || !name.starts_with(prefix) || !name.ends_with(kSuffix)) {
    return 0;
  }
  name = name.substr(prefix.size(), name.size() - prefix.size() - kSuffix.size());
  const std::size_t dash = name.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash + 1 == name.size()) return 0;
  long pid = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (i == dash) continue;
    if (c < '0' || c > '9') return 0;
    if (i < dash) {
      pid = pid * 10 + (c - '0');
      if (pid > 0x3fffffff) return 0;  // beyond any pid the system hands out
    }
  }
  return static_cast<pid_t>(pid);
}

// Once per folder and run, before the first file is saved there: removes the
// temporary files that an earlier run of this program left when it was killed
// mid-save. Only names of this program whose process is gone are touched; a
// live run's file, or another program's, stays.
void SweepOnce(const std::string& dir) {
  static std::unordered_set<std::string> swept;
  if (swept.count(dir) != 0) return;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) {
    if (errno != ENOENT) swept.insert(dir);  // a missing folder is looked at again once made
    return;
  }
  swept.insert(dir);
  const pid_t self = ::getpid();
  while (dirent* e = ::readdir(d)) {
    const pid_t owner = TempOwner(e->d_name);
    if (owner <= 0 || owner == self) continue;
    if (::kill(owner, 0) != 0 && errno == ESRCH) ::unlinkat(::dirfd(d), e->d_name, 0);
  }
  ::closedir(d);
}

enum class NewFile { Done, UseNamedTemp };

// Writes a file that does not exist yet without ever showing it under its
// name half-written: the content goes to an unnamed file in the target's
// folder, which is then linked in whole. Gives UseNamedTemp, having changed
// nothing, when the system has no unnamed files or the link cannot be made
// (a file appeared under the name meanwhile); otherwise Done, with `error`
// set on failure.
NewFile WriteUnnamed(const std::string& path, const std::string& dir, std::span<const std::string_view> pieces,
                     std::string& error, int* failed_errno) {
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
  auto fail = [&](std::string_view op, int err) {
    if (failed_errno != nullptr) *failed_errno = err;
    error = SysError(op, path, err);
    return NewFile::Done;
  };
  if (fd < 0) {
    const int err = errno;
    if (err == EOPNOTSUPP || err == EISDIR || err == EINVAL) return NewFile::UseNamedTemp;
    return fail("open", err);
  }
  int err = 0;
  if (!WriteAll(fd, pieces, err)) {
    ::close(fd);  // the unnamed file goes with its descriptor
    return fail("write", err);
  }
  // Linking a descriptor by itself needs CAP_DAC_READ_SEARCH; its /proc name
  // works for everyone where /proc is mounted.
  static bool by_proc = false;
  int linked = -1;
  if (!by_proc) {
    linked = ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH);
    if (linked != 0 && errno == ENOENT) by_proc = true;
  }
  if (by_proc) {
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    linked = ::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
  }
  if (linked != 0) {
    ::close(fd);
    return NewFile::UseNamedTemp;
  }
  if (::close(fd) != 0) {
    err = errno;
    ::unlink(path.c_str());
    return fail("close", err);
  }
  return NewFile::Done;
}

}  // namespace

PathState Probe(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return PathState::Exists;
  return errno == ENOENT ? PathState::Missing : PathState::Unknown;
}

std::string MakeDirs(const std::string& path) {
  if (IsDir(path)) return {};
  // Create each missing prefix in turn, from the top down.
  std::size_t pos = 0;
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    std::string prefix = path.substr(0, pos);
    if (prefix.empty() || prefix == "." || prefix == "..") continue;
    if (::mkdir(prefix.c_str(), 0777) == 0) continue;
    int err = errno;
    if (err == EEXIST) {
      if (IsDir(prefix)) continue;
      // Something other than a folder is in the way: of a parent, that means
      // the path cannot be a folder at all.
      if (pos != std::string::npos) err = ENOTDIR;
    }
    return SysError("mkdir", prefix, err);
  }
  return {};
}

Listing ListDir(const std::string& path) {
  Listing out;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    out.open_error = SysError("open", path, errno);
    return out;
  }
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    out.list_error = SysError("readdir", path, errno);
    ::close(fd);
    return out;
  }
  for (;;) {
    errno = 0;
    dirent* ent = ::readdir(dir);
    if (ent == nullptr) {
      if (errno != 0) {
        out.list_error = SysError("readdir", path, errno);
        out.names.clear();
      }
      break;
    }
    std::string_view name = ent->d_name;
    if (name == "." || name == "..") continue;
    out.names.emplace_back(name);
  }
  ::closedir(dir);
  return out;
}

int OpenForRead(const std::string& path, std::string& error) {
  // Non-blocking open so that a FIFO named like a schema cannot stall the run.
  // Regular files ignore the flag; the reader waits when a pipe has no data yet.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) error = SysError("open", path, errno);
  return fd;
}

void CloseFd(int fd) {
  if (fd >= 0) ::close(fd);
}

std::string WriteFileReplacing(const std::string& path, std::string_view content, int* failed_errno) {
  return WriteFileReplacing(path, std::span<const std::string_view>(&content, 1), failed_errno);
}

std::string WriteFileReplacing(const std::string& path, std::span<const std::string_view> pieces,
                               int* failed_errno) {
  SweepOnce(DirOf(path));
  // A link at the target is written through, as opening the target would.
  std::string target = path;
  struct stat st;
  bool found = ::lstat(path.c_str(), &st) == 0;
  if (!found && errno == ENOENT) {
    std::string error;
    if (WriteUnnamed(path, DirOf(path), pieces, error, failed_errno) == NewFile::Done) return error;
    found = ::lstat(path.c_str(), &st) == 0;  // a file may have appeared meanwhile
  }
  if (found && S_ISLNK(st.st_mode)) {
    found = false;
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      target = real;
      std::free(real);
      found = ::stat(target.c_str(), &st) == 0;
    }
  }
  // The name is taken (by an earlier output, a link, a folder), or the system
  // has no unnamed files: the content goes to a temporary file beside the
  // target that is then renamed over it, so that the target is never seen
  // truncated or half-written. An existing file keeps its permission bits.
  const bool replacing = found && S_ISREG(st.st_mode);
  const std::string dir = DirOf(target);
  SweepOnce(dir);
  // The temporary name is short and fixed in form, so that any target name
  // short enough to exist also has a temporary file beside it.
  static const std::string stem = TempPrefix() + std::to_string(::getpid()) + "-";
  static unsigned serial = 0;
  std::string tmp;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    tmp = dir + stem + std::to_string(serial++) + ".tmp";
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && (errno != EEXIST || attempt >= 100)) {
      if (failed_errno != nullptr) *failed_errno = errno;
      return SysError("open", path, errno);
    }
  }
  auto fail = [&](std::string_view op, int err) {
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    if (failed_errno != nullptr) *failed_errno = err;
    return SysError(op, path, err);
  };
  int err = 0;
  if (replacing && ::fchmod(fd, st.st_mode & 07777) != 0) return fail("chmod", errno);
  if (!WriteAll(fd, pieces, err)) return fail("write", err);
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return fail("close", errno);
  if (::rename(tmp.c_str(), target.c_str()) != 0) return fail("rename", errno);
  return {};
}

std::string JoinPath(std::string_view dir, std::string_view name) {
  std::string joined;
  joined.reserve(dir.size() + 1 + name.size());
  joined.append(dir).append("/").append(name);
  return CleanPath(joined);
}

std::string CleanPath(std::string_view path) {
  if (path.empty()) return ".";
  const bool rooted = path.front() == '/';
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view part = path.substr(i, j - i);
    i = j + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(part);
      }
      continue;
    }
    parts.push_back(part);
  }
  std::string out = rooted ? "/" : "";
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k != 0) out.push_back('/');
    out.append(parts[k]);
  }
  if (out.empty()) out.push_back('.');  // not `= "."`: GCC 12 -O2 warns falsely (-Wrestrict) on that
  return out;
}

}  // namespace pipeline
