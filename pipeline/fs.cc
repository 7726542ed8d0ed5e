#include "pipeline/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unordered_set>

#include "pipeline/platform.h"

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

#ifdef IOV_MAX
constexpr std::size_t kMaxPieces = IOV_MAX;
#else
constexpr std::size_t kMaxPieces = 16;  // the least POSIX allows
#endif

// Writes every piece, in order, with as few gathered writes as the system
// allows: one, unless the pieces outnumber IOV_MAX or a write is cut short.
// A write that takes no byte is a failure (EIO), not a reason to go on.
bool WriteAll(int fd, std::span<const std::string_view> pieces, int& err) {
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
      err = errno;
      return false;
    }
    if (n == 0) {  // no byte taken, and none would be on trying again
      err = EIO;
      return false;
    }
    // Step over what went out: whole pieces, then part of the next one.
    auto left = static_cast<std::size_t>(n);
    while (first < used && left >= iov[first].iov_len) left -= iov[first++].iov_len;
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

// DirOf(path), kept from one save to the next, which nearly always goes to
// the same folder; good until the next call.
const std::string& FolderOf(const std::string& path) {
  static std::string folder;
  // The kept folder is the path's when the path starts with it and has no
  // slash after it: a forward search, which takes many bytes at a step,
  // where one from the back takes a byte at a time.
  const std::string_view view = path;
  if (view.starts_with(folder) && view.find('/', folder.size()) == std::string_view::npos) return folder;
  const std::size_t slash = path.rfind('/');
  const std::size_t size = slash == std::string::npos ? 0 : slash + 1;
  if (folder.size() != size || path.compare(0, size, folder) != 0) folder.assign(path, 0, size);
  return folder;
}

// Temporary files are named ".<program>-<system>-<pid>-<n>.tmp": a later run
// of the same program can tell its own leftovers, the system that made one
// (platform::InstanceId) and the process on it. The writer holds a lock on the
// file while it writes.
const std::string& TempPrefix() {
  static const std::string prefix = [] {
    std::string p = ".";  // built in steps: GCC 12 -O2 warns falsely (-Wrestrict) on "." + text
    p += platform::ProgramName();
    p += '-';
    return p;
  }();
  return prefix;
}

// A temporary name of this program: the system that made it (empty in the
// names of earlier versions, ".<program>-<pid>-<n>.tmp") and the process.
struct TempName {
  std::string_view system;
  long pid = 0;
};

// Reads digits up to `stop` (or the end); -1 when there are none, or another
// byte comes first, or the number passes any pid.
long Digits(std::string_view& text, char stop) {
  long value = -1;
  std::size_t i = 0;
  for (; i < text.size() && text[i] != stop; ++i) {
    if (text[i] < '0' || text[i] > '9' || value > 0x3fffffff) return -1;
    value = (value < 0 ? 0 : value * 10) + (text[i] - '0');
  }
  text.remove_prefix(i);
  return value;
}

bool ParseTempName(std::string_view name, TempName& out) {
  const std::string& prefix = TempPrefix();
  constexpr std::string_view kSuffix = ".tmp";
  if (name.size() <= prefix.size() + kSuffix.size() || !name.starts_with(prefix) || !name.ends_with(kSuffix)) {
    return false;
  }
  name = name.substr(prefix.size(), name.size() - prefix.size() - kSuffix.size());
  const std::string& system = platform::InstanceId();
  if (name.size() > system.size() && name[system.size()] == '-' &&
      name.find_first_not_of("0123456789abcdef") >= system.size()) {
    out.system = name.substr(0, system.size());
    name.remove_prefix(system.size() + 1);
  }
  out.pid = Digits(name, '-');
  if (out.pid <= 0 || name.empty()) return false;
  name.remove_prefix(1);
  return Digits(name, '\0') >= 0;
}

// A writer that dies or renames its file may leave it unlocked for a moment,
// and some file systems keep no locks at all: a file of another system is
// only taken for a leftover once nobody has written to it for this long.
constexpr long kStaleAfterSeconds = 3600;

// Removes the temporary file `name` in the folder `dir` when it is certainly
// not being written any more: nobody holds a lock on it, and its writer is a
// process of this system that has ended, or it has not changed for a long
// time.
void RemoveIfAbandoned(int dir, const char* name, const TempName& temp) {
  const int fd = ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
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
    const bool ended_here =
        temp.system == platform::InstanceId() && ::kill(static_cast<pid_t>(temp.pid), 0) != 0 && errno == ESRCH;
    abandoned = ended_here || std::time(nullptr) - st.st_mtime > kStaleAfterSeconds;
  }
  if (abandoned) ::unlinkat(dir, name, 0);
  ::close(fd);  // the lock goes with it
}

// Once per folder and run, before the first file is saved there: removes the
// temporary files that earlier runs of this program left when they were
// killed mid-save. Another program's files, and any that may still be
// written, stay.
void SweepOnce(const std::string& dir) {
  static std::unordered_set<std::string> swept;
  static std::string last;  // the folder swept last, where nearly every save goes
  if (dir == last || swept.count(dir) != 0) return;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) {
    if (errno != ENOENT) swept.insert(dir);  // a missing folder is looked at again once made
    return;
  }
  swept.insert(dir);
  last = dir;
  const long self = ::getpid();
  while (dirent* e = ::readdir(d)) {
    TempName temp;
    if (!ParseTempName(e->d_name, temp)) continue;
    if (temp.pid == self && temp.system == platform::InstanceId()) continue;
    RemoveIfAbandoned(::dirfd(d), e->d_name, temp);
  }
  ::closedir(d);
}

enum class NewFile { Done, UseNamedTemp };

// Writes a file under a name not yet taken without ever showing it there
// half-written: the content goes to an unnamed file in the target's folder,
// which is then linked in whole. Gives UseNamedTemp, having changed nothing,
// when the system has no unnamed files or the link cannot be made (the name
// is taken); otherwise Done, with `error` set on failure.
NewFile WriteUnnamed(const std::string& path, const std::string& dir, std::span<const std::string_view> pieces,
                     std::string& error, int* failed_errno) {
  const int fd = platform::OpenUnnamed(dir);
  auto fail = [&](std::string_view op, int err) {
    if (failed_errno != nullptr) *failed_errno = err;
    error = SysError(op, path, err);
    return NewFile::Done;
  };
  if (fd < 0) {
    const int err = errno;
    if (err == EOPNOTSUPP || err == ENOTSUP || err == EISDIR || err == EINVAL) return NewFile::UseNamedTemp;
    return fail("open", err);
  }
  int err = 0;
  if (!WriteAll(fd, pieces, err)) {
    ::close(fd);  // the unnamed file goes with its descriptor
    return fail("write", err);
  }
  if (!platform::LinkUnnamed(fd, path)) {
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
  std::vector<std::size_t> ends;  // where each name ends in the text, as it grows
  for (;;) {
    errno = 0;
    dirent* ent = ::readdir(dir);
    if (ent == nullptr) {
      if (errno != 0) {
        out.list_error = SysError("readdir", path, errno);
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
  out.names.reserve(ends.size());
  std::size_t begin = 0;
  for (std::size_t end : ends) {
    out.names.emplace_back(out.text.data() + begin, end - begin);
    begin = end;
  }
  return out;
}

Fd OpenForRead(const std::string& path, std::string& error) {
  // Non-blocking open, so that opening a FIFO named like a schema does not
  // wait for a writer to appear: one without a writer reads as empty. A FIFO
  // that has a writer is read for as long as that writer keeps it open, as
  // cat would read it. Regular files ignore the flag.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.ok()) error = SysError("open", path, errno);
  return fd;
}

Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

std::string WriteFileReplacing(const std::string& path, std::string_view content, int* failed_errno) {
  return WriteFileReplacing(path, std::span<const std::string_view>(&content, 1), failed_errno);
}

std::string WriteFileReplacing(const std::string& path, std::span<const std::string_view> pieces,
                               int* failed_errno) {
  const std::string& folder = FolderOf(path);
  SweepOnce(folder);
  // A new file is linked in under its name, and the link fails when the name
  // is taken; only then is the name looked up. In a fresh output folder no
  // name is taken, over an earlier run's output nearly every one is: a name
  // is looked up first only when the last one written was found taken.
  static bool last_taken = false;
  struct stat st;
  bool found = last_taken && ::lstat(path.c_str(), &st) == 0;
  if (!found && (!last_taken || errno == ENOENT)) {
    std::string error;
    if (WriteUnnamed(path, folder, pieces, error, failed_errno) == NewFile::Done) {
      last_taken = false;
      return error;
    }
    found = ::lstat(path.c_str(), &st) == 0;
  }
  last_taken = found;
  // A link at the target is written through, as opening the target would.
  std::string target = path;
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
  static const std::string stem = TempPrefix() + platform::InstanceId() + "-" + std::to_string(::getpid()) + "-";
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
  // Held until the file is closed, so that a sweep on another system leaves
  // the file alone; where locks are not kept, it goes without.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ::fcntl(fd, F_SETLK, &lock);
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

namespace {

// A relative path whose parts are all names: no empty part, no "." or "..".
bool IsPlainPath(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.back() == '/') return false;
  for (std::size_t i = 0; i < path.size();) {
    std::size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    const std::string_view part = path.substr(i, j - i);
    if (part.empty() || part == "." || part == "..") return false;
    i = j + 1;
  }
  return true;
}

}  // namespace

void JoinPath(std::string_view dir, std::string_view name, std::string& path) {
  // The usual case, an entry name in a folder written as "./Protol", is clean
  // once the "./" is gone: joined as it stands.
  std::string_view plain = dir;
  if (plain.starts_with("./")) plain.remove_prefix(2);
  const bool clean = IsPlainPath(plain) && IsPlainPath(name) && name.find('/') == std::string_view::npos;
  const std::string_view from = clean ? plain : dir;
  path.clear();
  path.reserve(from.size() + 1 + name.size());
  path.append(from).append("/").append(name);
  if (!clean) path = CleanPath(path);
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
