#include "pipeline/save.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "pipeline/fs.h"
#include "pipeline/platform.h"

namespace pipeline {
namespace {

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

// A writer that dies or renames its file may leave it unlocked for a moment,
// and some file systems keep no locks at all: a file of another system is
// only taken for a leftover once nobody has written to it for this long.
constexpr long kStaleAfterSeconds = 3600;

enum class NewFile { Done, UseNamedTemp };

// Writes a file under a name not yet taken without ever showing it there
// half-written: the content goes to an unnamed file in the target's folder,
// which is then linked in whole. Gives UseNamedTemp, having changed nothing,
// when the system has no unnamed files or the link cannot be made (the name
// is taken); otherwise Done, with `error` set on failure.
NewFile WriteUnnamed(const std::string& path, const std::string& dir,
                     std::span<const std::string_view> pieces, bool& by_proc, std::string& error,
                     int* failed_errno) {
  const int fd = platform::OpenUnnamed(dir);
  auto fail = [&](std::string_view op, int err) {
    if (failed_errno != nullptr) *failed_errno = err;
    error = SysError(op, path, err);
    return NewFile::Done;
  };
  if (fd < 0) {
    const int err = errno;
    if (err == EOPNOTSUPP || err == ENOTSUP || err == EISDIR || err == EINVAL)
      return NewFile::UseNamedTemp;
    return fail("open", err);
  }
  int err = 0;
  if (!WriteAll(fd, pieces, err)) {
    ::close(fd);  // the unnamed file goes with its descriptor
    return fail("write", err);
  }
  if (!platform::LinkUnnamed(fd, path, by_proc)) {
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

// Where a comparison has got to in the pieces of a file's text.
struct PiecesCursor {
  std::span<const std::string_view> pieces;
  std::size_t piece = 0;
  std::size_t at = 0;  // in pieces[piece]

  // True when the next `n` bytes of the pieces are those at `data`; steps
  // over them. The caller asks for no more bytes than are left.
  bool Matches(const char* data, std::size_t n) {
    while (n > 0) {
      const std::string_view p = pieces[piece];
      const std::size_t take = std::min(n, p.size() - at);
      if (std::memcmp(p.data() + at, data, take) != 0) return false;
      data += take;
      n -= take;
      at += take;
      if (at == p.size()) {
        ++piece;
        at = 0;
      }
    }
    return true;
  }
};

// The room a comparison reads into: one read takes a whole output file of up
// to this size, and a larger one goes in steps of it, so that comparing adds
// no more than this to the run's memory.
constexpr std::size_t kCompareRoom = std::size_t{1} << 20;

// ".<program>-", the start of every temporary name of this program.
std::string TempPrefix(const char* argv0) {
  std::string p = ".";  // built in steps: GCC 12 -O2 warns falsely (-Wrestrict) on "." + text
  p += platform::ProgramName(argv0);
  p += '-';
  return p;
}

}  // namespace

// A temporary name of this program: the system that made it (empty in the
// names of earlier versions, ".<program>-<pid>-<n>.tmp") and the process.
struct Saver::TempName {
  std::string_view system;
  long pid = 0;
};

// Temporary files are named ".<program>-<system>-<pid>-<n>.tmp": a later run
// of the same program can tell its own leftovers, the system that made one
// (platform::InstanceId) and the process on it. The writer holds a lock on the
// file while it writes.
Saver::Saver(const char* argv0) : temp_prefix_(TempPrefix(argv0)) {}

const std::string& Saver::Instance() {
  if (instance_.empty()) instance_ = platform::InstanceId();
  return instance_;
}

// DirOf(path), kept from one save to the next, which nearly always goes to
// the same folder; good until the next call.
const std::string& Saver::FolderOf(const std::string& path) {
  // The kept folder is the path's when the path starts with it and has no
  // slash after it: a forward search, which takes many bytes at a step,
  // where one from the back takes a byte at a time.
  const std::string_view view = path;
  if (view.starts_with(folder_) && view.find('/', folder_.size()) == std::string_view::npos)
    return folder_;
  const std::size_t slash = path.rfind('/');
  const std::size_t size = slash == std::string::npos ? 0 : slash + 1;
  if (folder_.size() != size || path.compare(0, size, folder_) != 0) folder_.assign(path, 0, size);
  return folder_;
}

bool Saver::ParseTempName(std::string_view name, TempName& out) {
  constexpr std::string_view kSuffix = ".tmp";
  if (name.size() <= temp_prefix_.size() + kSuffix.size() || !name.starts_with(temp_prefix_) ||
      !name.ends_with(kSuffix)) {
    return false;
  }
  name = name.substr(temp_prefix_.size(), name.size() - temp_prefix_.size() - kSuffix.size());
  const std::string& system = Instance();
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

// Removes the temporary file `name` in the folder `dir` when it is certainly
// not being written any more: nobody holds a lock on it, and its writer is a
// process of this system that has ended, or it has not changed for a long
// time.
void Saver::RemoveIfAbandoned(int dir, const char* name, const TempName& temp) {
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
        temp.system == Instance() && ::kill(static_cast<pid_t>(temp.pid), 0) != 0 && errno == ESRCH;
    abandoned = ended_here || std::time(nullptr) - st.st_mtime > kStaleAfterSeconds;
  }
  if (abandoned) ::unlinkat(dir, name, 0);
  ::close(fd);  // the lock goes with it
}

// Once per folder and run, before the first file is saved there: removes the
// temporary files that earlier runs of this program left when they were
// killed mid-save. Another program's files, and any that may still be
// written, stay. True when the folder held other entries when it was swept,
// as an earlier run's output does.
bool Saver::SweepOnce(const std::string& dir) {
  if (last_swept_ != nullptr && dir == last_swept_->first) return last_swept_->second;
  if (const auto seen = swept_.find(dir); seen != swept_.end()) return seen->second;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) {
    if (errno != ENOENT)
      swept_.emplace(dir, false);  // a missing folder is looked at again once made
    return false;
  }
  const long self = ::getpid();
  bool others = false;
  while (dirent* e = ::readdir(d)) {
    TempName temp;
    if (!ParseTempName(e->d_name, temp)) {
      const std::string_view name = e->d_name;
      others = others || (name != "." && name != "..");
      continue;
    }
    if (temp.pid == self && temp.system == Instance()) continue;
    RemoveIfAbandoned(::dirfd(d), e->d_name, temp);
  }
  ::closedir(d);
  last_swept_ = &*swept_.emplace(dir, others).first;
  return others;
}

// True when the file `path`, a regular file whose look-up gave `size`, the
// size of the pieces, holds exactly their bytes. One read takes a file of up to
// kCompareRoom bytes; it asks for one byte more than the pieces hold, so that
// a file that has grown since the look-up is told apart. Any failure reads as
// "not the same".
bool Saver::HoldsPieces(const std::string& path, std::span<const std::string_view> pieces,
                        std::size_t size) {
  // Non-blocking, so that a FIFO put in the file's place meanwhile reads as
  // empty instead of waiting for a writer.
  const Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.ok()) return false;
  // Not cleared: room that no comparison reads into takes no memory.
  if (!old_bytes_) old_bytes_.reset(new char[kCompareRoom]);
  PiecesCursor cursor{pieces};
  std::size_t seen = 0;
  for (;;) {
    const std::size_t want = std::min(size + 1 - seen, kCompareRoom);
    const ssize_t n = ::read(fd.get(), old_bytes_.get(), want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    const auto got = static_cast<std::size_t>(n);
    if (seen + got > size || !cursor.Matches(old_bytes_.get(), got)) return false;
    seen += got;
    // A regular file reads short only at its end.
    if (got < want) return seen == size;
  }
}

std::string Saver::Write(const std::string& path, std::span<const std::string_view> pieces,
                         int* failed_errno) {
  const std::string& folder = FolderOf(path);
  // A new file is linked in under its name, and the link fails when the name
  // is taken; only then is the name looked up. In a fresh output folder no
  // name is taken. In one that held files when the run first came to it, as
  // an earlier run's output, nearly every one is: there each name is looked
  // up first, so that a file that holds the same bytes costs no write at all
  // (an unnamed file written and dropped shows as a change to watchers).
  const bool look_up_first = SweepOnce(folder);
  struct stat st;
  bool found = look_up_first && ::lstat(path.c_str(), &st) == 0;
  if (!found && (!look_up_first || errno == ENOENT)) {
    std::string error;
    if (WriteUnnamed(path, folder, pieces, link_by_proc_, error, failed_errno) == NewFile::Done) {
      return error;
    }
    found = ::lstat(path.c_str(), &st) == 0;
  }
  // A link that leads to something is followed, as opening the target would;
  // one that leads nowhere is replaced by the file itself, so that a save
  // never creates a file outside the output folder.
  std::string target = path;
  if (found && S_ISLNK(st.st_mode)) {
    found = false;
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      target = real;
      std::free(real);
      found = ::stat(target.c_str(), &st) == 0;
    }
  }
  const bool replacing = found && S_ISREG(st.st_mode);
  // The file holds these bytes already: it stays as it is, so that nothing
  // that watches it or depends on it sees a change.
  std::size_t size = 0;
  for (std::string_view p : pieces) size += p.size();
  if (replacing && static_cast<std::size_t>(st.st_size) == size &&
      HoldsPieces(target, pieces, size))
    return {};
  // The name is taken (by an earlier output, a link, a folder), or the system
  // has no unnamed files: the content goes to a temporary file beside the
  // target that is then renamed over it, so that the target is never seen
  // truncated or half-written. An existing file keeps its permission bits.
  const std::string dir = DirOf(target);
  SweepOnce(dir);
  // The temporary name is short and fixed in form, so that any target name
  // short enough to exist also has a temporary file beside it.
  if (stem_.empty()) stem_ = temp_prefix_ + Instance() + "-" + std::to_string(::getpid()) + "-";
  std::string tmp;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    tmp = dir + stem_ + std::to_string(serial_++) + ".tmp";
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

}  // namespace pipeline
