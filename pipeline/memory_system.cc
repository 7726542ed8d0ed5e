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

Error MemorySystem::Fault(Call call, const std::string& path) { return fault ? fault(call, path) : Error{}; }

std::shared_ptr<MemorySystem::Node> MemorySystem::At(const std::string& clean) const {
  if (clean == ".") return top_;
  const auto found = names_.find(clean);
  return found == names_.end() ? nullptr : found->second;
}

std::shared_ptr<MemorySystem::Node> MemorySystem::Resolve(std::string clean, std::string* where) const {
  for (int hops = 0; hops < 40; ++hops) {
    std::shared_ptr<Node> node = At(clean);
    if (node == nullptr || node->kind != Node::Kind::Link) {
      if (where != nullptr) *where = clean;
      return node;
    }
    const std::string& to = node->bytes;
    clean = CleanPath(to.starts_with('/') ? to : ParentOf(clean) + "/" + to);
  }
  return nullptr;  // links that lead round in a circle
}

int MemorySystem::InTheWay(const std::string& clean) const {
  const std::shared_ptr<Node> folder = Resolve(ParentOf(clean));
  if (folder == nullptr) return ENOENT;
  if (folder->kind != Node::Kind::Folder) return ENOTDIR;
  return At(clean) != nullptr ? EEXIST : 0;
}

MemorySystem::Open* MemorySystem::Opened(Handle file) {
  const auto found = open_.find(file);
  return found == open_.end() ? nullptr : &found->second;
}

// ---- The files, as a test makes and reads them --------------------------------

void MemorySystem::AddFolder(std::string_view path) {
  const std::string clean = CleanPath(path);
  if (clean == ".") return;
  AddFolder(ParentOf(clean));
  if (At(clean) == nullptr) names_[clean] = std::make_shared<Node>(Node{Node::Kind::Folder, {}, 0755, 0});
}

void MemorySystem::AddFile(std::string_view path, std::string_view bytes, unsigned mode) {
  const std::string clean = CleanPath(path);
  AddFolder(ParentOf(clean));
  names_[clean] = std::make_shared<Node>(Node{Node::Kind::File, std::string(bytes), mode, 0});
}

void MemorySystem::AddLink(std::string_view path, std::string_view target) {
  const std::string clean = CleanPath(path);
  AddFolder(ParentOf(clean));
  names_[clean] = std::make_shared<Node>(Node{Node::Kind::Link, std::string(target), 0777, 0});
}

void MemorySystem::Erase(std::string_view path) { names_.erase(CleanPath(path)); }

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
    if (ParentOf(name) == folder) out.push_back(name.substr(folder == "." ? 0 : folder.size() + 1));
  }
  return out;
}

std::map<std::string, std::string> MemorySystem::Files(std::string_view path) const {
  const std::string folder = CleanPath(path);
  std::map<std::string, std::string> out;
  for (const auto& [name, node] : names_) {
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
    at = slash == std::string::npos ? slash : slash + 1;
    if (prefix == "." || prefix == "..") continue;
    const std::shared_ptr<Node> node = Resolve(prefix);
    if (node != nullptr && node->kind == Node::Kind::Folder) continue;
    if (node != nullptr) return {"mkdir", at == std::string::npos ? EEXIST : ENOTDIR, prefix};
    AddFolder(prefix);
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

Error MemorySystem::Load(const std::string& path, schema::ParseResult& parsed) {
  if (Error error = Fault(Call::Load, path)) return error;
  const std::shared_ptr<Node> node = Resolve(CleanPath(path));
  if (node == nullptr) return {"open", ENOENT, path};
  if (node->kind == Node::Kind::Folder) {
    parsed = {};
    parsed.error = "<input>: read failed: " + Reason(EISDIR) + "\n";  // as a folder reads
  } else {
    parsed = schema::Parse(node->bytes);
  }
  return {};
}

Error MemorySystem::OpenForRead(const std::string& path, Handle& file) {
  file = kNoHandle;
  if (Error error = Fault(Call::OpenForRead, path)) return error;
  std::shared_ptr<Node> node = Resolve(CleanPath(path));
  if (node == nullptr) return {"open", ENOENT, path};
  file = next_handle_++;
  open_[file] = Open{std::move(node), path, 0, false};
  return {};
}

Error MemorySystem::Read(Handle file, char* into, std::size_t n, std::size_t& got) {
  got = 0;
  Open* open = Opened(file);
  if (open == nullptr) return {"read", EBADF, {}};
  if (Error error = Fault(Call::Read, open->path)) return error;
  if (open->node->kind == Node::Kind::Folder) return {"read", EISDIR, {}};
  const std::string& bytes = open->node->bytes;
  got = std::min(n, bytes.size() - std::min(open->at, bytes.size()));
  if (got > 0) std::memcpy(into, bytes.data() + open->at, got);
  open->at += got;
  return {};
}

Error MemorySystem::CreateHeld(const std::string& path, Handle& file) {
  file = kNoHandle;
  if (Error error = Fault(Call::CreateHeld, path)) return error;
  const std::string clean = CleanPath(path);
  if (const int code = InTheWay(clean); code != 0) return {"open", code, path};
  auto node = std::make_shared<Node>(Node{Node::Kind::File, {}, 0644, 1});
  names_[clean] = node;
  file = next_handle_++;
  open_[file] = Open{std::move(node), path, 0, true};
  return {};
}

Error MemorySystem::Write(Node& node, std::span<const std::string_view> pieces) {
  for (std::string_view piece : pieces) {
    const std::size_t fits = std::min(piece.size(), disk_room);
    node.bytes.append(piece.substr(0, fits));
    disk_room -= fits;
    if (fits < piece.size()) return {"write", ENOSPC, {}};
  }
  return {};
}

Error MemorySystem::WriteAll(Handle file, std::span<const std::string_view> pieces) {
  Open* open = Opened(file);
  if (open == nullptr || !open->writing) return {"write", EBADF, {}};
  if (Error error = Fault(Call::WriteAll, open->path)) return error;
  written.push_back(open->path);
  return Write(*open->node, pieces);
}

Error MemorySystem::Finish(Handle file, int mode) {
  Open* open = Opened(file);
  if (open == nullptr) return {"chmod", EBADF, {}};
  if (Error error = Fault(Call::Finish, open->path)) return error;
  if (mode >= 0) open->node->mode = static_cast<unsigned>(mode);
  return {};
}

Error MemorySystem::Close(Handle file) {
  Open* open = Opened(file);
  if (open == nullptr) return {"close", EBADF, {}};
  Error error = Fault(Call::Close, open->path);
  if (open->writing) --open->node->writers;
  open_.erase(file);  // closed, whatever the close says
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
  info = LookUp(target);
  return true;
}

Error MemorySystem::MayWrite(const std::string& path) {
  if (Error error = Fault(Call::MayWrite, path)) return error;
  const std::shared_ptr<Node> node = Resolve(CleanPath(path));
  if (node != nullptr && node->kind == Node::Kind::File && (node->mode & 0222) == 0) return {"open", EACCES, path};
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
  Node made{Node::Kind::File, {}, 0644, 0};
  if (Error error = Write(made, pieces)) {
    out.error = {"write", error.code, path};  // the unnamed file is gone with its handle
    return out;
  }
  names_[clean] = std::make_shared<Node>(std::move(made));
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
  if (const int code = InTheWay(target); code != 0 && code != EEXIST) return {"rename", code, to};
  names_.erase(source);
  names_[target] = node;
  return {};
}

void MemorySystem::Remove(const std::string& path) {
  Fault(Call::Remove, path);
  names_.erase(CleanPath(path));
}

void MemorySystem::RemoveIfAbandoned(const std::string& path, bool here, std::string_view process, long) {
  Fault(Call::RemoveIfAbandoned, path);
  const std::string clean = CleanPath(path);
  const std::shared_ptr<Node> node = At(clean);
  // Files here have no age: another system's are never taken for leftovers.
  if (node != nullptr && node->kind == Node::Kind::File && node->writers == 0 && here && !running.contains(process))
    names_.erase(clean);
}

void MemorySystem::Pause(std::chrono::milliseconds pause) {
  paused += pause;
  ++pauses;
}

}  // namespace pipeline
