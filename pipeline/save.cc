#include "pipeline/save.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "pipeline/patience.h"

namespace pipeline {
namespace {

using Kind = PathInfo::Kind;

std::string DirOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// `error`, naming `path`: the path the caller asked to save, whichever file
// the failing call was about.
Error Naming(Error error, const std::string& path) {
  error.set_path(path);
  return error;
}

// Reads digits up to `stop` (or the end); -1 when there are none, or another
// byte comes first, or the number passes any serial.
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

// A writer that dies or renames its file may leave it unheld for a moment,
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
      // An empty piece may have no data at all, which memcmp must not be given.
      if (take > 0 && std::memcmp(p.data() + at, data, take) != 0) return false;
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

// The temporary names of a program start so.
std::string TempPrefix(std::string_view program) {
  std::string p = ".";  // built in steps: GCC 12 -O2 warns falsely (-Wrestrict) on "." + text
  p += program;
  p += '-';
  return p;
}

constexpr char kTempSuffix[] = ".tmp";

}  // namespace

// What a temporary name of this program tells: the system that made it
// (empty in the names of earlier versions, ".<program>-<pid>-<n>.tmp") and
// the process on it.
struct Saver::TempName {
  std::string_view system;
  std::string_view process;
};

// The writer of a temporary file holds it while it writes (see
// System::CreateHeld), so that a later run of the same program, telling its
// own leftovers by the name, leaves it alone meanwhile.
Saver::Saver(System& system, Waits* waits)
    : system_(system),
      own_waits_(waits == nullptr ? std::make_unique<Waits>(system) : nullptr),
      waits_(waits == nullptr ? *own_waits_ : *waits),
      program_(system.ProgramName()) {}

std::string Saver::TempFileName(std::string_view program, std::string_view system, std::string_view process,
                                unsigned serial) {
  std::string name = TempPrefix(program);
  name.append(system).append("-").append(process).append("-").append(std::to_string(serial));
  name.append(kTempSuffix);
  return name;
}

const std::string& Saver::Instance() {
  if (instance_.empty()) instance_ = system_.InstanceId();
  return instance_;
}

const std::string& Saver::Tag() {
  if (tag_.empty()) tag_ = system_.ProcessTag();
  return tag_;
}

// DirOf(path), kept from one save to the next, which nearly always goes to
// the same folder; good until the next call.
const std::string& Saver::FolderOf(const std::string& path) {
  // The kept folder is the path's when the path starts with it and has no
  // slash after it: a forward search, which takes many bytes at a step,
  // where one from the back takes a byte at a time.
  const std::string_view view = path;
  if (view.starts_with(folder_) && view.find('/', folder_.size()) == std::string_view::npos) return folder_;
  const std::size_t slash = path.rfind('/');
  const std::size_t size = slash == std::string::npos ? 0 : slash + 1;
  if (folder_.size() != size || path.compare(0, size, folder_) != 0) folder_.assign(path, 0, size);
  return folder_;
}

bool Saver::ParseTempName(std::string_view name, TempName& out) {
  const std::size_t prefix = program_.size() + 2;  // ".<program>-"
  constexpr std::size_t suffix = sizeof kTempSuffix - 1;
  if (name.size() <= prefix + suffix || name[0] != '.' || name.compare(1, program_.size(), program_) != 0 ||
      name[prefix - 1] != '-' || !name.ends_with(kTempSuffix)) {
    return false;
  }
  name = name.substr(prefix, name.size() - prefix - suffix);
  const std::string& system = Instance();
  if (name.size() > system.size() && name[system.size()] == '-' &&
      name.find_first_not_of("0123456789abcdef") >= system.size()) {
    out.system = name.substr(0, system.size());
    name.remove_prefix(system.size() + 1);
  }
  // The process: digits, then on some systems more of its tag.
  const std::size_t end = name.find('-');
  if (end == 0 || end == std::string_view::npos || name[0] < '0' || name[0] > '9' ||
      name.substr(0, end).find_first_not_of("0123456789abcdef.") != std::string_view::npos) {
    return false;
  }
  out.process = name.substr(0, end);
  name.remove_prefix(end + 1);
  return Digits(name, '\0') >= 0;
}

// Once per folder and run, before the first file is saved there: removes the
// temporary files that earlier runs of this program left when they were
// killed mid-save. Another program's files, and any that may still be
// written, stay. True when the folder held other entries when it was swept,
// as an earlier run's output does.
bool Saver::SweepOnce(const std::string& dir) {
  if (last_swept_ != nullptr && dir == last_swept_->first) return last_swept_->second;
  if (const auto seen = swept_.find(dir); seen != swept_.end()) return seen->second;
  const Listing listing = system_.List(dir);
  if (listing.error) {
    if (!listing.error.missing()) swept_.emplace(dir, false);  // a missing folder is looked at again once made
    return false;
  }
  bool others = false;
  for (std::string_view name : listing.names) {
    TempName temp;
    if (!ParseTempName(name, temp)) {
      others = true;
      continue;
    }
    const bool here = temp.system == Instance();
    if (here && temp.process == Tag()) continue;  // this run's own
    temp_path_.assign(dir).append(name);
    RemoveIfAbandoned(temp_path_, here, temp.process);
  }
  last_swept_ = &*swept_.emplace(dir, others).first;
  return others;
}

// Removes the temporary file `path` when it is certainly not being written any
// more: nobody holds it (see System::CreateHeld), and its writer `process` was
// one of this system (`here`) that has ended, or the file has not changed for
// kStaleAfterSeconds.
void Saver::RemoveIfAbandoned(const std::string& path, bool here, std::string_view process) {
  OpenFile leftover;
  long age_seconds = 0;
  if (!system_.OpenLeftover(path, leftover, age_seconds)) return;
  if ((here && system_.ProcessEnded(process)) || age_seconds > kStaleAfterSeconds)
    system_.RemoveLeftover(path, leftover);
}

Error Saver::Write(const std::string& path, std::span<const std::string_view> pieces) {
  const std::string& folder = FolderOf(path);
  // A new file is linked in under its name, and the link fails when the name
  // is taken; only then is the name looked up. In a fresh output folder no
  // name is taken. In one that held files when the run first came to it, as
  // an earlier run's output, nearly every one is: there each name is looked
  // up first, so that a file that holds the same bytes costs no write at all
  // (an unnamed file written and dropped shows as a change to watchers).
  const bool look_up_first = SweepOnce(folder);
  PathInfo found;
  if (look_up_first) found = system_.LookUp(path);
  if (!look_up_first || found.kind == Kind::Missing) {
    Unnamed saved = WriteNewFile(path, folder, pieces);
    if (saved.supported) return std::move(saved.error);
    // Looked up only when the link found the name taken. Where the system
    // has no unnamed files (Windows), a name that the look-up above found
    // free, or any in a fresh output folder, is taken as free, as such a
    // link takes it: the new file goes through a temporary one.
    if (saved.name_taken) found = system_.LookUp(path);
  }
  // A link that leads to something is followed, as opening the target would;
  // one that leads nowhere is replaced by the file itself, so that a save
  // never creates a file outside the output folder.
  std::string target = path;
  if (found.kind == Kind::Link && !system_.FollowLink(path, target, found)) found.kind = Kind::Missing;
  Patience patience(waits_, path);
  if (found.kind == Kind::Regular) {
    std::size_t size = 0;
    for (std::string_view p : pieces) size += p.size();
    Error held;
    if (found.size == size && Unchanged(target, size, pieces, patience, held)) return {};
    if (held) return Naming(std::move(held), path);
    // A file its user made read-only (a version control system's, say, that
    // is not checked out) is not written over behind the user's back.
    if (Error refused = system_.MayWrite(target)) return Naming(refused, path);
  }
  if (Error error = ReplaceThroughTemporaryFile(target, found, pieces, patience)) return Naming(error, path);
  return {};
}

// True when the file `target`, a regular file whose look-up gave `size`, the
// size of the pieces, holds exactly their bytes: it then stays as it is, so
// that nothing that watches it or depends on it sees a change. One read takes
// a file of up to kCompareRoom bytes; it asks for one byte more than the
// pieces hold, so that a file that has grown since the look-up is told apart.
// Any failure reads as "not the same"; `held` is set when another program
// kept the file from being opened for the whole wait.
bool Saver::Unchanged(const std::string& target, std::size_t size, std::span<const std::string_view> pieces,
                      Patience& patience, Error& held) {
  OpenFile file;
  if (Error error = patience.Try([&] { return system_.OpenForRead(target, file); })) {
    if (error.in_use()) held = std::move(error);
    return false;
  }
  // Not cleared: room that no comparison reads into takes no memory.
  if (!old_bytes_) old_bytes_.reset(new char[kCompareRoom]);
  PiecesCursor cursor{pieces};
  std::size_t seen = 0;
  for (;;) {
    const std::size_t want = std::min(size + 1 - seen, kCompareRoom);
    std::size_t got = 0;
    if (ReadSome(system_, file, old_bytes_.get(), want, got)) return false;
    if (seen + got > size || !cursor.Matches(old_bytes_.get(), got)) return false;
    seen += got;
    // The end: no more bytes, or fewer than asked for once all the bytes of
    // the pieces have come (a read may also give fewer before the end, as
    // some file systems do, and the compare then reads on).
    if (got == 0 || (got < want && seen == size)) return seen == size;
  }
}

// Writes the new file `path` unnamed in its folder and links it in; not
// supported, having changed nothing, where the system has no unnamed files
// or the name is taken.
Unnamed Saver::WriteNewFile(const std::string& path, const std::string& folder,
                            std::span<const std::string_view> pieces) {
  return system_.SaveUnnamed(path, folder, pieces);
}

// The name is taken (by an earlier output, a link, a folder), or the system
// has no unnamed files: the content goes to a temporary file beside the
// target that is then renamed over it, so that the target is never seen
// truncated or half-written. An existing file keeps its permission bits.
Error Saver::ReplaceThroughTemporaryFile(const std::string& target, const PathInfo& found,
                                         std::span<const std::string_view> pieces, Patience& patience) {
  const std::string dir = DirOf(target);
  SweepOnce(dir);
  // The temporary name is short and fixed in form, so that any target name
  // short enough to exist also has a temporary file beside it.
  std::string tmp;
  OpenFile file;
  Error error;
  for (int attempt = 0;; ++attempt) {
    tmp = dir;
    tmp += TempFileName(program_, Instance(), Tag(), serial_++);
    error = system_.CreateHeld(tmp, file);
    if (!error || error.code != EEXIST || attempt >= 100) break;
  }
  if (error) return error;
  const int mode = found.kind == Kind::Regular ? static_cast<int>(found.mode) : -1;
  if (!(error = system_.WriteAll(file, pieces)) && !(error = system_.Finish(file, mode)) &&
      !(error = file.Close())) {
    error = patience.Try([&] { return system_.Replace(tmp, target); });
  }
  if (error) {
    file.Close();
    system_.Remove(tmp);
  }
  return error;
}

}  // namespace pipeline
