// The layer on POSIX systems: Linux, macOS, the BSDs. Where Linux has a faster
// call (linux.h), it is tried first and this path taken when it is not there.
#ifndef _WIN32

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "platform/internal.h"
#include "platform/linux.h"
#include "platform/platform.h"

#if !defined(MAP_ANONYMOUS) && defined(MAP_ANON)
#define MAP_ANONYMOUS MAP_ANON
#endif

namespace platform {
namespace {

int Fd(Handle handle) { return static_cast<int>(handle); }

#ifdef IOV_MAX
constexpr std::size_t kMaxPieces = IOV_MAX;
#else
constexpr std::size_t kMaxPieces = 16;  // the least POSIX allows
#endif

// Writes every piece, in order, with as few gathered writes as the system
// allows: one, unless the pieces outnumber IOV_MAX or a write is cut short.
// A write that takes no byte is a failure (EIO), not a reason to go on.
int WriteAllTo(int fd, std::span<const std::string_view> pieces) {
  // A file's text comes in a few pieces: their list is kept in place unless
  // there are more.
  constexpr std::size_t kInPlace = 8;
  iovec in_place[kInPlace];
  std::vector<iovec> more;
  if (pieces.size() > kInPlace) more.resize(pieces.size());
  iovec* const iov = pieces.size() > kInPlace ? more.data() : in_place;
  std::size_t used = 0;
  for (std::string_view p : pieces) {
    if (!p.empty()) iov[used++] = {const_cast<char*>(p.data()), p.size()};
  }
  std::size_t first = 0;
  while (first < used) {
    const int count = static_cast<int>(std::min<std::size_t>(used - first, kMaxPieces));
    ssize_t n = ::writev(fd, iov + first, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;  // no byte taken, and none would be on trying again
    // Step over what went out: whole pieces, then part of the next one.
    auto left = static_cast<std::size_t>(n);
    while (first < used && left >= iov[first].iov_len) left -= iov[first++].iov_len;
    if (left > 0) {
      iov[first].iov_base = static_cast<char*>(iov[first].iov_base) + left;
      iov[first].iov_len -= left;
    }
  }
  return 0;
}

PathInfo InfoOf(const struct stat& st) {
  PathInfo info;
  info.size = static_cast<std::size_t>(st.st_size);
  info.mode = static_cast<unsigned>(st.st_mode & 07777);
  if (S_ISREG(st.st_mode)) {
    info.kind = PathInfo::Kind::Regular;
  } else if (S_ISLNK(st.st_mode)) {
    info.kind = PathInfo::Kind::Link;
  } else if (S_ISDIR(st.st_mode)) {
    info.kind = PathInfo::Kind::Folder;
  } else {
    info.kind = PathInfo::Kind::Other;
  }
  return info;
}

PathInfo FailedLookUp(int error) {
  PathInfo info;
  info.kind = error == ENOENT ? PathInfo::Kind::Missing : PathInfo::Kind::Failed;
  info.error = error;
  return info;
}

}  // namespace

// ---- Errors ---------------------------------------------------------------

std::string ErrorText(int error) { return std::strerror(error); }

// ---- Files and folders ----------------------------------------------------

namespace internal {

int MakeOneDir(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno; }

bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace internal

PathState Probe(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return PathState::Exists;
  return errno == ENOENT ? PathState::Missing : PathState::Unknown;
}

Listing ListDir(const std::string& path) {
  Listing out;
  int fd = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    out.error = errno;
    out.open_error = FailureText("open", path, out.error);
    return out;
  }
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    out.error = errno;
    out.list_error = FailureText("readdir", path, out.error);
    ::close(fd);
    return out;
  }
  std::vector<std::size_t> ends;  // where each name ends in the text, as it grows
  for (;;) {
    errno = 0;
    dirent* ent = ::readdir(dir);
    if (ent == nullptr) {
      if (errno != 0) {
        out.error = errno;
        out.list_error = FailureText("readdir", path, out.error);
        ends.clear();
        out.text.clear();
      }
      break;
    }
    std::string_view name = ent->d_name;
    if (name == "." || name == "..") continue;
    out.text.insert(out.text.end(), name.begin(), name.end());
    ends.push_back(out.text.size());
  }
  ::closedir(dir);
  internal::IndexNames(out, ends);
  return out;
}

File::~File() {
  if (ok()) ::close(Fd(handle_));
}

File File::OpenForRead(const std::string& path, std::string& error) {
  // Non-blocking open, so that opening a FIFO named like a schema does not
  // wait for a writer to appear: one without a writer reads as empty. A FIFO
  // that has a writer is read for as long as that writer keeps it open, as
  // cat would read it. Regular files ignore the flag.
  File file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.get() < 0) {
    error = FailureText("open", path, errno);
    return File();
  }
  return file;
}

bool File::IsRegular(std::size_t& size) const {
  struct stat st {};
  if (::fstat(Fd(handle_), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  size = static_cast<std::size_t>(st.st_size);
  return true;
}

std::ptrdiff_t File::Read(char* into, std::size_t n, int& error) const {
  for (;;) {
    const ssize_t got = ::read(Fd(handle_), into, n);
    if (got >= 0) return got;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // A pipe opened without blocking: wait until it has data or ends.
      pollfd wait{Fd(handle_), POLLIN, 0};
      ::poll(&wait, 1, -1);
    } else if (errno != EINTR) {
      error = errno;
      return -1;
    }
  }
}

int File::WriteAll(std::span<const std::string_view> pieces) const {
  return WriteAllTo(Fd(handle_), pieces);
}

int File::Close() {
  const int fd = Fd(handle_);
  handle_ = kNoHandle;
  return ::close(fd) == 0 ? 0 : errno;
}

// ---- The save of an output file ---------------------------------------------

PathInfo LookUp(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return FailedLookUp(errno);
  return InfoOf(st);
}

bool FollowLink(const std::string& path, std::string& target, PathInfo& info) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return false;
  target = real;
  std::free(real);
  struct stat st;
  if (::stat(target.c_str(), &st) != 0) return false;
  info = InfoOf(st);
  return true;
}

UnnamedSave SaveUnnamed(const std::string& path, const std::string& dir,
                        std::span<const std::string_view> pieces, bool& by_proc) {
  UnnamedSave out;
  const int fd = linux_extras::OpenUnnamed(dir);
  if (fd < 0) {
    const int err = errno;
    if (err == EOPNOTSUPP || err == ENOTSUP || err == EISDIR || err == EINVAL) {
      out.supported = false;
    } else {
      out.op = "open";
      out.error = err;
    }
    return out;
  }
  if (const int err = WriteAllTo(fd, pieces); err != 0) {
    ::close(fd);  // the unnamed file goes with its descriptor
    out.op = "write";
    out.error = err;
    return out;
  }
  if (!linux_extras::LinkUnnamed(fd, path, by_proc)) {
    ::close(fd);
    out.supported = false;
    return out;
  }
  if (::close(fd) != 0) {
    out.op = "close";
    out.error = errno;
    ::unlink(path.c_str());
  }
  return out;
}

File CreateHeld(const std::string& path, int& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = errno;
    return File();
  }
  // Held until the file is closed, so that a sweep on another system leaves
  // the file alone; where locks are not kept, it goes without.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ::fcntl(fd, F_SETLK, &lock);
  return File(fd);
}

int SetMode(const File& file, unsigned mode) {
  return ::fchmod(Fd(file.get()), static_cast<mode_t>(mode)) == 0 ? 0 : errno;
}

int Replace(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

void Remove(const std::string& path) { ::unlink(path.c_str()); }

void RemoveIfAbandoned(const std::string& path, bool here, long pid, long stale_seconds) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  bool abandoned = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (abandoned && ::fcntl(fd, F_SETLK, &lock) != 0) {
    abandoned = errno != EAGAIN && errno != EACCES;  // otherwise a writer holds it
  }
  if (abandoned) {
    const bool ended_here = here && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
    abandoned = ended_here || std::time(nullptr) - st.st_mtime > stale_seconds;
  }
  if (abandoned) ::unlink(path.c_str());
  ::close(fd);  // the lock goes with it
}

// ---- The console ------------------------------------------------------------

Handle StandardOutput() { return STDOUT_FILENO; }

std::ptrdiff_t WriteToConsole(Handle out, const char* data, std::size_t n) {
  for (;;) {
    const ssize_t wrote = ::write(Fd(out), data, n);
    if (wrote > 0) return wrote;
    if (wrote < 0 && errno == EINTR) continue;
    // A reader that went away, or no standard output at all.
    if (wrote < 0 && (errno == EPIPE || errno == EBADF)) return -1;
    return 0;
  }
}

// ---- Memory -----------------------------------------------------------------

char* MapRoom(std::size_t bytes) {
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  linux_extras::AskForHugePages(p, bytes);
  return static_cast<char*>(p);
}

char* GrowRoom(char* data, std::size_t capacity, std::size_t bytes, std::size_t keep) {
  // Linux grows a mapping where it lies, moving no bytes; elsewhere a larger
  // mapping takes over the bytes.
  if (void* p = linux_extras::GrowMapping(data, capacity, bytes); p != nullptr) {
    linux_extras::AskForHugePages(static_cast<char*>(p) + capacity, bytes - capacity);
    return static_cast<char*>(p);
  }
  if (errno != EOPNOTSUPP) throw std::bad_alloc();
  char* p = MapRoom(bytes);
  if (keep > 0) std::memcpy(p, data, keep);
  ::munmap(data, capacity);
  return p;
}

void UnmapRoom(char* data, std::size_t capacity) { ::munmap(data, capacity); }

// ---- The process --------------------------------------------------------------

std::string ProgramName(const char* argv0) {
  if (const char* kept = linux_extras::KeptProgramName(); kept != nullptr && *kept != '\0') return kept;
  std::string_view name = argv0 != nullptr ? argv0 : "";
  const std::size_t slash = name.rfind('/');
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  return std::string(name.empty() ? "protogen" : name);
}

std::string InstanceId() {
  // The boot and the process-id namespace where Linux tells them, with the
  // host's name, which stands for the system alone elsewhere.
  std::string who;
  linux_extras::AppendBootAndNamespace(who);
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) == 0) who += host;
  return internal::HexDigest(who);
}

long ProcessId() { return static_cast<long>(::getpid()); }

void IgnoreBrokenPipe() { ::signal(SIGPIPE, SIG_IGN); }

}  // namespace platform

#endif  // !_WIN32
