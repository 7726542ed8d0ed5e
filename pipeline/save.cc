#include "pipeline/save.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/platform.h"

namespace pipeline {
namespace {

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
void Saver::RemoveIfAbandoned(const std::string& dir, std::string_view name, const TempName& temp) {
  temp_path_.assign(dir).append(name);
  platform::RemoveIfAbandoned(temp_path_, temp.system == Instance(), temp.pid, kStaleAfterSeconds);
}

// Once per folder and run, before the first file is saved there: removes the
// temporary files that earlier runs of this program left when they were
// killed mid-save. Another program's files, and any that may still be
// written, stay. True when the folder held other entries when it was swept,
// as an earlier run's output does.
bool Saver::SweepOnce(const std::string& dir) {
  if (last_swept_ != nullptr && dir == last_swept_->first) return last_swept_->second;
  if (const auto seen = swept_.find(dir); seen != swept_.end()) return seen->second;
  const platform::Listing listing = platform::ListDir(dir);
  if (!listing.open_error.empty() || !listing.list_error.empty()) {
    if (listing.error != ENOENT)
      swept_.emplace(dir, false);  // a missing folder is looked at again once made
    return false;
  }
  if (pid_ == 0) pid_ = platform::ProcessId();
  bool others = false;
  for (std::string_view name : listing.names) {
    TempName temp;
    if (!ParseTempName(name, temp)) {
      others = true;
      continue;
    }
    if (temp.pid == pid_ && temp.system == Instance()) continue;
    RemoveIfAbandoned(dir, name, temp);
  }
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
  std::string error;
  const platform::File file = platform::File::OpenForRead(path, error);
  if (!file.ok()) return false;
  // Not cleared: room that no comparison reads into takes no memory.
  if (!old_bytes_) old_bytes_.reset(new char[kCompareRoom]);
  PiecesCursor cursor{pieces};
  std::size_t seen = 0;
  for (;;) {
    const std::size_t want = std::min(size + 1 - seen, kCompareRoom);
    int read_error = 0;
    const std::ptrdiff_t n = file.Read(old_bytes_.get(), want, read_error);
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
  auto fail = [&](std::string_view op, int err) {
    if (failed_errno != nullptr) *failed_errno = err;
    return platform::FailureText(op, path, err);
  };
  const std::string& folder = FolderOf(path);
  // A new file is linked in under its name, and the link fails when the name
  // is taken; only then is the name looked up. In a fresh output folder no
  // name is taken. In one that held files when the run first came to it, as
  // an earlier run's output, nearly every one is: there each name is looked
  // up first, so that a file that holds the same bytes costs no write at all
  // (an unnamed file written and dropped shows as a change to watchers).
  const bool look_up_first = SweepOnce(folder);
  using Kind = platform::PathInfo::Kind;
  platform::PathInfo info;
  if (look_up_first) info = platform::LookUp(path);
  if (!look_up_first || info.kind == Kind::Missing) {
    const platform::UnnamedSave saved = platform::SaveUnnamed(path, folder, pieces, link_by_proc_);
    if (saved.supported) return saved.error == 0 ? std::string() : fail(saved.op, saved.error);
    info = platform::LookUp(path);
  }
  // A link that leads to something is followed, as opening the target would;
  // one that leads nowhere is replaced by the file itself, so that a save
  // never creates a file outside the output folder.
  std::string target = path;
  if (info.kind == Kind::Link && !platform::FollowLink(path, target, info)) info.kind = Kind::Missing;
  const bool replacing = info.kind == Kind::Regular;
  // The file holds these bytes already: it stays as it is, so that nothing
  // that watches it or depends on it sees a change.
  std::size_t size = 0;
  for (std::string_view p : pieces) size += p.size();
  if (replacing && info.size == size && HoldsPieces(target, pieces, size)) return {};
  // The name is taken (by an earlier output, a link, a folder), or the system
  // has no unnamed files: the content goes to a temporary file beside the
  // target that is then renamed over it, so that the target is never seen
  // truncated or half-written. An existing file keeps its permission bits.
  const std::string dir = DirOf(target);
  SweepOnce(dir);
  // The temporary name is short and fixed in form, so that any target name
  // short enough to exist also has a temporary file beside it.
  if (pid_ == 0) pid_ = platform::ProcessId();
  if (stem_.empty()) stem_ = temp_prefix_ + Instance() + "-" + std::to_string(pid_) + "-";
  std::string tmp;
  int create_error = 0;
  auto create = [&] {
    for (int attempt = 0;; ++attempt) {
      tmp = dir + stem_ + std::to_string(serial_++) + ".tmp";
      platform::File made = platform::CreateHeld(tmp, create_error);
      if (made.ok() || create_error != EEXIST || attempt >= 100) return made;
    }
  };
  platform::File file = create();
  if (!file.ok()) return fail("open", create_error);
  auto fail_saving = [&](std::string_view op, int err) {
    if (file.ok()) file.Close();
    platform::Remove(tmp);
    return fail(op, err);
  };
  if (replacing) {
    if (const int err = platform::SetMode(file, info.mode); err != 0) return fail_saving("chmod", err);
  }
  if (const int err = file.WriteAll(pieces); err != 0) return fail_saving("write", err);
  if (const int err = file.Close(); err != 0) return fail_saving("close", err);
  if (const int err = platform::Replace(tmp, target); err != 0) return fail_saving("rename", err);
  return {};
}

}  // namespace pipeline
