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

}  // namespace

// ---- Errors ---------------------------------------------------------------

namespace internal {

std::string SystemReason(int code) { return std::strerror(code); }

}  // namespace internal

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
    out.Fail({"open", errno, path});
    return out;
  }
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    out.Fail({"readdir", errno, path});
    ::close(fd);
    return out;
  }
  for (;;) {
    errno = 0;
    dirent* ent = ::readdir(dir);
    if (ent == nullptr) {
      if (errno != 0) out.Fail({"readdir", errno, path});
      break;
    }
    out.Add(ent->d_name);
  }
  ::closedir(dir);
  out.Finish();
  return out;
}

File::~File() {
  if (ok()) ::close(Fd(handle_));
}

File File::OpenForRead(const std::string& path, Error& error) {
  // Non-blocking open, so that opening a FIFO named like a schema does not
  // wait for a writer to appear: one without a writer reads as empty. A FIFO
  // that has a writer is read for as long as that writer keeps it open, as
  // cat would read it. Regular files ignore the flag.
  File file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.get() < 0) {
    error = {"open", errno, path};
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

Error File::Read(char* into, std::size_t n, std::size_t& got) const {
  for (;;) {
    const ssize_t count = ::read(Fd(handle_), into, n);
    if (count >= 0) {
      got = static_cast<std::size_t>(count);
      return {};
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK) return {"read", errno, {}};
    // A pipe opened without blocking: wait until it has data or ends.
    pollfd wait{Fd(handle_), POLLIN, 0};
    ::poll(&wait, 1, -1);
  }
}

Error File::WriteAll(std::span<const std::string_view> pieces) const {
  if (const int code = WriteAllTo(Fd(handle_), pieces); code != 0) return {"write", code, {}};
  return {};
}

Error File::Close() {
  const int fd = Fd(Release());
  if (::close(fd) != 0) return {"close", errno, {}};
  return {};
}

// ---- The save of an output file ---------------------------------------------

PathInfo LookUp(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return internal::FailedLookUp(errno);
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

Error MayWrite(const std::string& path) {
  // As the user who runs the program, not the one who started it: what an
  // open for writing would be refused.
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) return {"open", errno, path};
  return {};
}

UnnamedFiles::Saved UnnamedFiles::Save(const std::string& path, const std::string& dir,
                                       std::span<const std::string_view> pieces) {
  Saved out;
  const int fd = linux_extras::OpenUnnamed(dir);
  if (fd < 0) {
    const int err = errno;
    if (err == EOPNOTSUPP || err == ENOTSUP || err == EISDIR || err == EINVAL) {
      // Nothing has told whether the name is free: it is looked up, so that a
      // link there is followed and a file that holds the bytes is kept.
      out.supported = false;
      out.name_taken = true;
    } else {
      out.error = {"open", err, path};
    }
    return out;
  }
  if (const int err = WriteAllTo(fd, pieces); err != 0) {
    ::close(fd);  // the unnamed file goes with its descriptor
    out.error = {"write", err, path};
    return out;
  }
  if (!linux_extras::LinkUnnamed(fd, path, by_proc_)) {
    ::close(fd);
    out.supported = false;
    out.name_taken = true;
    return out;
  }
  if (::close(fd) != 0) {
    out.error = {"close", errno, path};
    ::unlink(path.c_str());
  }
  return out;
}

TemporaryFiles::~TemporaryFiles() = default;

File TemporaryFiles::CreateHeld(const std::string& path, Error& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = {"open", errno, path};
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

Error Finish(const File& file, int mode) {
  if (mode >= 0 && ::fchmod(Fd(file.get()), static_cast<mode_t>(mode)) != 0) return {"chmod", errno, {}};
  return {};
}

Error TemporaryFiles::Close(Handle file) { return File(file).Close(); }

Error TemporaryFiles::Replace(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return {"rename", errno, to};
  return {};
}

void TemporaryFiles::Remove(const std::string& path) { ::unlink(path.c_str()); }

namespace internal {

bool OpenUnlessHeld(const std::string& path, Leftover& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  bool unheld = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  // A lock that cannot be had is a writer's; one refused for another reason
  // (no locks here) tells nothing, and the file's age decides.
  if (unheld && ::fcntl(fd, F_SETLK, &lock) != 0) unheld = errno != EAGAIN && errno != EACCES;
  if (!unheld) {
    ::close(fd);
    return false;
  }
  out.handle = fd;
  out.age_seconds = static_cast<long>(std::time(nullptr) - st.st_mtime);
  return true;
}

void RemoveAndClose(const std::string& path, Leftover& leftover) {
  ::unlink(path.c_str());
  Close(leftover);  // the lock goes with it
}

void Close(Leftover& leftover) {
  ::close(Fd(leftover.handle));
  leftover.handle = kNoHandle;
}

bool ProcessEnded(std::string_view tag) {
  long pid = 0;
  for (char c : tag) {
    if (c < '0' || c > '9' || pid > 0x3fffffff) break;
    pid = pid * 10 + (c - '0');
  }
  return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace internal

// ---- The console ------------------------------------------------------------

Output StandardOutput() { return STDOUT_FILENO; }

Output StandardError() { return STDERR_FILENO; }

bool SamePlace(const Output& out, const Output& err) {
  struct stat a, b;
  if (::fstat(Fd(out.handle), &a) != 0 || ::fstat(Fd(err.handle), &b) != 0) return false;
  // Two names of one terminal (/dev/tty and /dev/pts/3) are one window.
  if (::isatty(Fd(out.handle)) == 1 && ::isatty(Fd(err.handle)) == 1) return true;
  if (S_ISCHR(a.st_mode) || S_ISCHR(b.st_mode)) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::ptrdiff_t WriteToConsole(const Output& out, const char* data, std::size_t n) {
  for (;;) {
    const ssize_t wrote = ::write(Fd(out.handle), data, n);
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

void UnmapRoom(char* data, std::size_t capacity) { ::munmap(data, capacity); }

namespace internal {

char* GrowInPlace(char* data, std::size_t capacity, std::size_t bytes) {
  // Linux grows a mapping where it lies, moving no bytes.
  void* p = linux_extras::GrowMapping(data, capacity, bytes);
  if (p == nullptr) {
    if (errno == EOPNOTSUPP) return nullptr;
    throw std::bad_alloc();
  }
  linux_extras::AskForHugePages(static_cast<char*>(p) + capacity, bytes - capacity);
  return static_cast<char*>(p);
}

}  // namespace internal

// ---- The process --------------------------------------------------------------

namespace internal {

const char kArgvSeparators[] = "/";
const char kProgramSuffix[] = "";

std::string KeptProgramName() {
  if (const char* kept = linux_extras::KeptProgramName(); kept != nullptr) return kept;
#if defined(PROTOGEN_HAVE_GETPROGNAME) && !defined(PROTOGEN_PORTABLE)
  // macOS and the BSDs.
  if (const char* given = ::getprogname(); given != nullptr) return given;
#endif
  return {};
}

}  // namespace internal

std::string InstanceId() {
  // The boot and the process-id namespace where Linux tells them, with the
  // host's name, which stands for the system alone elsewhere.
  std::string who;
  linux_extras::AppendBootAndNamespace(who);
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) == 0) who += host;
  return internal::HexDigest(who);
}

std::string ProcessTag() { return std::to_string(::getpid()); }

void Pause(std::chrono::milliseconds pause) {
  timespec left{static_cast<time_t>(pause.count() / 1000), static_cast<long>(pause.count() % 1000) * 1000000};
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

void IgnoreBrokenPipe() { ::signal(SIGPIPE, SIG_IGN); }

}  // namespace platform

#endif  // !_WIN32
