/*
 * Answers the System calls from one flat map of cleaned paths to shared nodes, with the top folder
 * "." kept apart from it. A path is cleaned first, then At finds the node under that very name or
 * Resolve follows links to where they lead, and InTheWay tells whether a new name can be made
 * there. Open handles share the node with its name, so a file that is renamed or removed can still
 * be read through a handle opened before. Calls on files and folders ask Fault before they look at
 * the maps, so that they see what the fault changed.
 */
#include "pipeline/memory_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "pipeline/fs.h"

namespace pipeline {
namespace {

// The folder of a cleaned path: "a" of "a/b", "." of "a".
std::string ParentOf(const std::string& clean) {
  const std::size_t slash = clean.rfind('/');
  return slash == std::string::npos ? std::string(".") : clean.substr(0, slash);
}

}  // namespace

// Calling an empty std::function throws, so an unset fault is tested for first and gives an Error
// that counts as none.
Error MemorySystem::Fault(Call call, const std::string& path) { return fault ? fault(call, path) : Error{}; }

// The node is stamped with the clock but gets no name here: the caller enters it in names_ when it
// should become visible.
std::shared_ptr<MemorySystem::Node> MemorySystem::NewNode(Node::Kind kind, std::string bytes, unsigned mode) const {
  return std::make_shared<Node>(Node{kind, std::move(bytes), mode, 0, now});
}

// Gives a link as itself. The top folder has no entry in names_, so "." has to be answered before
// the search.
std::shared_ptr<MemorySystem::Node> MemorySystem::At(const std::string& clean) const {
  if (clean == ".") return top_;
  const auto found = names_.find(clean);
  return found == names_.end() ? nullptr : found->second;
}

std::shared_ptr<MemorySystem::Node> MemorySystem::Resolve(std::string clean, std::string* where) const {
  // Each round looks up one path, so a chain of 39 links still reaches its end and one of 40 gives
  // null, as a circle does.
  for (int hops = 0; hops < 40; ++hops) {
    std::shared_ptr<Node> node = At(clean);
    if (node == nullptr || node->kind != Node::Kind::Link) {
      // This is also set when nothing stands at the end of the links: it is then the path that is
      // missing. After a circle it stays untouched.
      if (where != nullptr) *where = clean;
      return node;
    }
    const std::string& to = node->bytes;
    // A relative target counts from the folder of the link: "a/l" that holds "b" leads to "a/b".
    clean = CleanPath(to.starts_with('/') ? to : ParentOf(clean) + "/" + to);
  }
  return nullptr;  // links that lead round in a circle
}

// Links are followed for the folder but not for the name itself, so a link that leads nowhere
// still takes its name and gives EEXIST. The folder is judged first, so EEXIST also tells that the
// folder is there.
int MemorySystem::InTheWay(const std::string& clean) const {
  const std::shared_ptr<Node> folder = Resolve(ParentOf(clean));
  if (folder == nullptr) return ENOENT;
  if (folder->kind != Node::Kind::Folder) return ENOTDIR;
  return At(clean) != nullptr ? EEXIST : 0;
}

// The pointer leads into a std::map entry, which stays in place while other files are opened or
// closed and dies when this handle is closed.
MemorySystem::Open* MemorySystem::Opened(const OpenFile& file) {
  const auto found = open_.find(file.get());
  return found == open_.end() ? nullptr : &found->second;
}

// ---- The files, as a test makes and reads them --------------------------------

void MemorySystem::AddFolder(std::string_view path) {
  const std::string clean = CleanPath(path);
  if (clean == ".") return;
  // The parents come first; the recursion ends at ".". A name that is already there is left as it
  // is, whatever its kind.
  AddFolder(ParentOf(clean));
  if (At(clean) == nullptr) names_[clean] = NewNode(Node::Kind::Folder, {}, 0755);
}

void MemorySystem::AddFile(std::string_view path, std::string_view bytes, unsigned mode) {
  const std::string clean = CleanPath(path);
  AddFolder(ParentOf(clean));
  // A new node takes the place of an old one, so handles open on the old file keep its bytes,
  // unlike after Change. The mode is taken as given, without the umask.
  names_[clean] = NewNode(Node::Kind::File, std::string(bytes), mode);
}

void MemorySystem::Change(std::string_view path, std::string_view bytes) {
  const std::shared_ptr<Node> node = Resolve(CleanPath(path));
  if (node == nullptr || node->kind != Node::Kind::File) return;
  node->bytes = bytes;
  node->written = now;
}

void MemorySystem::SetAge(std::string_view path, long seconds) {
  // An age of 90 is stored as now - 90, so it grows as the clock is moved on: with now 10 higher,
  // the age is 100.
  if (const std::shared_ptr<Node> node = Resolve(CleanPath(path)); node != nullptr) node->written = now - seconds;
}

void MemorySystem::AddLink(std::string_view path, std::string_view target) {
  const std::string clean = CleanPath(path);
  AddFolder(ParentOf(clean));
  names_[clean] = NewNode(Node::Kind::Link, std::string(target), 0777);
}

void MemorySystem::Erase(std::string_view path) { names_.erase(CleanPath(path)); }

// The pointer leads into the node, so it holds only while a name or an open handle keeps that
// node, and later writes show through it.
const std::string* MemorySystem::FileAt(std::string_view path) const {
  const std::shared_ptr<Node> node = Resolve(CleanPath(path));
  return node != nullptr && node->kind == Node::Kind::File ? &node->bytes : nullptr;
}

unsigned MemorySystem::ModeOf(std::string_view path) const {
  const std::shared_ptr<Node> node = Resolve(CleanPath(path));
  return node != nullptr ? node->mode : 0;
}

std::vector<std::string> MemorySystem::Names(std::string_view path) const {
  const std::string folder = CleanPath(path);
  std::vector<std::string> out;
  for (const auto& [name, node] : names_) {
    // In the folder "a", "a/b" gives "b" by dropping two characters, while "a/b/c" has the parent
    // "a/b" and is passed over. Names below "." have no prefix to drop.
    if (ParentOf(name) == folder) out.push_back(name.substr(folder == "." ? 0 : folder.size() + 1));
  }
  return out;
}

std::map<std::string, std::string> MemorySystem::Files(std::string_view path) const {
  const std::string folder = CleanPath(path);
  std::map<std::string, std::string> out;
  for (const auto& [name, node] : names_) {
    // The "/" after the prefix is what keeps "ab/c" from counting as below "a".
    const bool below = folder == "." || (name.starts_with(folder) && name.size() > folder.size() &&
                                         name[folder.size()] == '/');
    if (below && node->kind == Node::Kind::File) out.emplace(name, node->bytes);
  }
  return out;
}

// ---- Folders -------------------------------------------------------------------

PathState MemorySystem::Probe(const std::string& path) {
  const std::string clean = CleanPath(path);
  Fault(Call::Probe, path);
  // A link that leads nowhere counts as missing. Unknown is for a path whose parent is there but
  // is no folder, such as "f/x" where "f" is a file.
  if (Resolve(clean) != nullptr) return PathState::Exists;
  return InTheWay(clean) == ENOTDIR ? PathState::Unknown : PathState::Missing;
}

Error MemorySystem::MakeDirs(const std::string& path) {
  if (Error error = Fault(Call::MakeDirs, path)) return error;
  // Each missing folder from the top down, as the platform layer makes them.
  const std::string clean = CleanPath(path);
  std::string prefix;
  for (std::size_t at = 0; at != std::string::npos;) {
    const std::size_t slash = clean.find('/', at);
    prefix = clean.substr(0, slash);
    // For "a/b" the first round takes "a" and goes on at 2; the second finds no slash, takes the
    // whole path and ends the loop.
    at = slash == std::string::npos ? slash : slash + 1;
    if (prefix == "." || prefix == "..") continue;
    const std::shared_ptr<Node> node = Resolve(prefix);
    if (node != nullptr && node->kind == Node::Kind::Folder) continue;
    // A file in the way gives EEXIST as the last name and ENOTDIR before it. Folders made in
    // earlier rounds stay.
    if (node != nullptr) return {"mkdir", at == std::string::npos ? EEXIST : ENOTDIR, prefix};
    names_[prefix] = NewNode(Node::Kind::Folder, {}, 0777 & ~umask);
  }
  return {};
}

Listing MemorySystem::List(const std::string& path) {
  Listing out;
  if (Error error = Fault(Call::List, path)) {
    out.Fail(std::move(error));
    return out;
  }
  std::string folder;
  // The names are listed by the path that the links lead to, because names_ holds the entries
  // under that path and not under the link's.
  const std::shared_ptr<Node> node = Resolve(CleanPath(path), &folder);
  if (node == nullptr) {
    out.Fail({"open", ENOENT, path});
  } else if (node->kind != Node::Kind::Folder) {
    out.Fail({"readdir", ENOTDIR, path});
  } else {
    for (const std::string& name : Names(folder)) out.Add(name);
    out.Finish();
  }
  return out;
}

// ---- Open files ------------------------------------------------------------------

Error MemorySystem::OpenForRead(const std::string& path, OpenFile& file) {
  // The handle is emptied before anything can fail, so a failed open does not leave the caller
  // with an earlier file. A folder opens too; IsRegular and Read tell it apart.
  file = OpenFile();
  if (Error error = Fault(Call::OpenForRead, path)) return error;
  std::shared_ptr<Node> node = Resolve(CleanPath(path));
  if (node == nullptr) return {"open", ENOENT, path};
  open_[next_handle_] = Open{std::move(node), path, 0, false};
  file = OpenFile(*this, next_handle_++);
  return {};
}

bool MemorySystem::IsRegular(const OpenFile& file, std::size_t& size) {
  Open* open = Opened(file);
  if (open == nullptr) return false;
  Fault(Call::IsRegular, open->path);
  if (open->node->kind != Node::Kind::File) return false;
  size = open->node->bytes.size();
  return true;
}

Error MemorySystem::Read(const OpenFile& file, char* into, std::size_t n, std::size_t& got) {
  got = 0;
  Open* open = Opened(file);
  if (open == nullptr) return {"read", EBADF, {}};
  if (Error error = Fault(Call::Read, open->path)) return error;
  if (open->node->kind == Node::Kind::Folder) return {"read", EISDIR, {}};
  const std::string& bytes = open->node->bytes;
  // The inner min keeps the unsigned difference from wrapping when Change has made the file
  // shorter than the read position: at 10 of now 4 bytes, 4 - 4 gives 0, the end of the file.
  // Otherwise the smallest limit wins: with 5 bytes left, n of 8 and most_per_read of 3, got is 3.
  got = std::min({n, most_per_read, bytes.size() - std::min(open->at, bytes.size())});
  if (got > 0) std::memcpy(into, bytes.data() + open->at, got);
  open->at += got;
  return {};
}

Error MemorySystem::CreateHeld(const std::string& path, OpenFile& file) {
  file = OpenFile();
  if (Error error = Fault(Call::CreateHeld, path)) return error;
  const std::string clean = CleanPath(path);
  // Any name already there refuses the call, a link included, so this does not open or empty an
  // existing file.
  if (const int code = InTheWay(clean); code != 0) return {"open", code, path};
  std::shared_ptr<Node> node = NewNode(Node::Kind::File, {}, 0644 & ~umask);
  // Counted before the name appears, so that OpenLeftover refuses the file until Close takes the
  // writer off again.
  node->writers = 1;
  names_[clean] = node;
  open_[next_handle_] = Open{std::move(node), path, 0, true};
  file = OpenFile(*this, next_handle_++);
  return {};
}

Error MemorySystem::Write(Node& node, std::span<const std::string_view> pieces) {
  for (std::string_view piece : pieces) {
    // With room for 5, the pieces "abc" and "def" leave "abcde" in the node and end in ENOSPC. As
    // fits is at most disk_room, the subtraction cannot wrap.
    const std::size_t fits = std::min(piece.size(), disk_room);
    node.bytes.append(piece.substr(0, fits));
    node.written = now;
    disk_room -= fits;
    if (fits < piece.size()) return {"write", ENOSPC, {}};
  }
  return {};
}

Error MemorySystem::WriteAll(const OpenFile& file, std::span<const std::string_view> pieces) {
  Open* open = Opened(file);
  if (open == nullptr || !open->writing) return {"write", EBADF, {}};
  if (Error error = Fault(Call::WriteAll, open->path)) return error;
  // Noted before the bytes are written, so a write that runs out of room is listed too, but one
  // that the fault refused is not. The pieces are appended to what the handle's file already
  // holds.
  written.push_back(open->path);
  return Write(*open->node, pieces);
}

Error MemorySystem::Finish(const OpenFile& file, int mode) {
  Open* open = Opened(file);
  if (open == nullptr) return {"chmod", EBADF, {}};
  if (Error error = Fault(Call::Finish, open->path)) return error;
  // A negative mode keeps the bits the file was made with; any other is set as it is, without the
  // umask.
  if (mode >= 0) open->node->mode = static_cast<unsigned>(mode);
  return {};
}

Error MemorySystem::Close(Handle file) {
  const auto found = open_.find(file);
  if (found == open_.end()) return {"close", EBADF, {}};
  Error error = Fault(Call::Close, found->second.path);
  // The count must drop while the entry still holds the node. From here on a file left under its
  // name can be opened as a leftover.
  if (found->second.writing) --found->second.node->writers;
  open_.erase(found);  // closed, whatever the close says
  return error;
}

// ---- Names -------------------------------------------------------------------------

PathInfo MemorySystem::LookUp(const std::string& path) {
  PathInfo info;
  if (Error error = Fault(Call::LookUp, path)) {
    info.kind = error.missing() ? PathInfo::Kind::Missing : PathInfo::Kind::Failed;
    info.error = error.code;
    return info;
  }
  const std::string clean = CleanPath(path);
  const std::shared_ptr<Node> node = At(clean);
  if (node == nullptr) {
    // InTheWay gives 0 when the folder is there and just the name is missing; that becomes ENOENT
    // as well, so that only ENOTDIR counts as a failure.
    info.error = InTheWay(clean) == ENOTDIR ? ENOTDIR : ENOENT;
    info.kind = info.error == ENOENT ? PathInfo::Kind::Missing : PathInfo::Kind::Failed;
    return info;
  }
  info.mode = node->mode;
  switch (node->kind) {
    case Node::Kind::File:
      info.kind = PathInfo::Kind::Regular;
      info.size = node->bytes.size();
      break;
    case Node::Kind::Folder: info.kind = PathInfo::Kind::Folder; break;
    case Node::Kind::Link: info.kind = PathInfo::Kind::Link; break;
  }
  return info;
}

bool MemorySystem::FollowLink(const std::string& path, std::string& target, PathInfo& info) {
  if (Fault(Call::FollowLink, path)) return false;
  std::string where;
  if (Resolve(CleanPath(path), &where) == nullptr) return false;
  target = where;
  // LookUp asks the fault once more, now with the target's path. Its error shows in info alone:
  // the call still returns true, since the link did lead somewhere.
  info = LookUp(target);
  return true;
}

Error MemorySystem::MayWrite(const std::string& path) {
  if (Error error = Fault(Call::MayWrite, path)) return error;
  const std::shared_ptr<Node> node = Resolve(CleanPath(path));
  // 0200 is the owner's write bit: a file of mode 0444 is refused, one of 0644 is not. A path
  // where nothing stands gives no error.
  if (!as_root && node != nullptr && node->kind == Node::Kind::File && (node->mode & 0200) == 0)
    return {"open", EACCES, path};
  return {};
}

Unnamed MemorySystem::SaveUnnamed(const std::string& path, const std::string&,
                                  std::span<const std::string_view> pieces) {
  Unnamed out;
  if (Error error = Fault(Call::SaveUnnamed, path)) {
    out.error = std::move(error);
    return out;
  }
  const std::string clean = CleanPath(path);
  const int in_the_way = InTheWay(clean);
  if (!unnamed_files || in_the_way == EEXIST) {
    out.supported = false;  // nothing done: the name is taken, or there are no such files
    out.name_taken = in_the_way == EEXIST;
    return out;
  }
  if (in_the_way != 0) {
    out.error = {"open", in_the_way, path};
    return out;
  }
  std::shared_ptr<Node> made = NewNode(Node::Kind::File, {}, 0644 & ~umask);
  if (Error error = Write(*made, pieces)) {
    out.error = {"write", error.code, path};  // the unnamed file is gone with its handle
    return out;
  }
  // The name is entered only after all pieces are in, so no look-up finds a partly written file,
  // and a failed write leaves no name behind.
  names_[clean] = std::move(made);
  return out;
}

Error MemorySystem::Replace(const std::string& from, const std::string& to) {
  if (Error error = Fault(Call::Replace, to)) return error;
  const std::string source = CleanPath(from);
  const std::string target = CleanPath(to);
  const std::shared_ptr<Node> node = At(source);
  if (node == nullptr) return {"rename", ENOENT, to};
  if (const std::shared_ptr<Node> there = At(target); there != nullptr && there->kind == Node::Kind::Folder)
    return {"rename", EISDIR, to};
  // EEXIST is let through because taking over an existing name is the purpose here; a missing
  // folder or a parent that is no folder still stops the rename.
  if (const int code = InTheWay(target); code != 0 && code != EEXIST) return {"rename", code, to};
  // Erasing comes first so that a rename onto the same path keeps the file; the other way round
  // would drop it. Handles open on a replaced file keep its old node.
  names_.erase(source);
  names_[target] = node;
  return {};
}

void MemorySystem::Remove(const std::string& path) {
  Fault(Call::Remove, path);
  names_.erase(CleanPath(path));
}

bool MemorySystem::OpenLeftover(const std::string& path, OpenFile& file, long& age_seconds) {
  file = OpenFile();
  Fault(Call::OpenLeftover, path);
  std::shared_ptr<Node> node = At(CleanPath(path));  // a link is not followed
  if (node == nullptr || node->kind != Node::Kind::File || node->writers > 0) return false;
  age_seconds = now - node->written;
  open_[next_handle_] = Open{std::move(node), path, 0, false};
  file = OpenFile(*this, next_handle_++);
  return true;
}

void MemorySystem::RemoveLeftover(const std::string& path, OpenFile& file) {
  Fault(Call::RemoveLeftover, path);
  // The name goes while the handle is still open, so the leftover is at no moment closed but still
  // named. The handle keeps the node alive until its close.
  names_.erase(CleanPath(path));
  file.Close();
}

void MemorySystem::Pause(std::chrono::milliseconds pause) {
  // Nothing sleeps, and the clock in now stands still: the wait is only added up, so ages do not
  // grow by it.
  paused += pause;
  ++pauses;
}

}  // namespace pipeline
