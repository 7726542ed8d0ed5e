#include "pipeline/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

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

bool WriteAll(int fd, std::string_view data, int& err) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Creates `path`, which must not exist yet, and writes `content` to it: the
// cheapest way to a new file, with nothing to rename. Gives false, having
// changed nothing, when the name is taken; otherwise true, with `error` set on
// failure. A file that could not be written whole is removed again: it was
// made here, and half of it must not stay.
bool WriteNew(const std::string& path, std::string_view content, std::string& error,
              int* failed_errno) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  int err = 0;
  std::string_view op = "open";
  if (fd < 0) {
    if (errno == EEXIST) return false;
    err = errno;
  } else if (!WriteAll(fd, content, err)) {
    op = "write";
    ::close(fd);
  } else if (::close(fd) != 0) {
    op = "close";
    err = errno;
  }
  if (err == 0) return true;
  if (fd >= 0) ::unlink(path.c_str());
  if (failed_errno != nullptr) *failed_errno = err;
  error = SysError(op, path, err);
  return true;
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

std::string WriteFileReplacing(const std::string& path, std::string_view content,
                               int* failed_errno) {
  {
    std::string error;
    if (WriteNew(path, content, error, failed_errno)) return error;
  }
  // The name is taken: by an earlier output, a link, a folder. A link at the
  // target is written through, as opening the target would.
  std::string target = path;
  struct stat st;
  bool found = ::lstat(path.c_str(), &st) == 0;
  if (found && S_ISLNK(st.st_mode)) {
    found = false;
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      target = real;
      std::free(real);
      found = ::stat(target.c_str(), &st) == 0;
    }
  }
  // An existing file keeps its permission bits.
  const bool replacing = found && S_ISREG(st.st_mode);
  const std::size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  // The temporary name is short and fixed in form, so that any target name
  // short enough to exist also has a temporary file beside it.
  static const std::string pid = std::to_string(::getpid());
  std::string tmp;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    tmp = dir + ".tmp-" + pid + "-" + std::to_string(attempt);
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
  if (!WriteAll(fd, content, err)) return fail("write", err);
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
