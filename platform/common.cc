// The parts of the layer that are the same on every system: the decisions,
// written once above each system's calls (internal.h).
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/internal.h"
#include "platform/platform.h"

namespace platform {

// ---- Errors ---------------------------------------------------------------

std::string Reason(int code) {
  if (code == kInUse) return "In use by another program";
  if (code == kNotADiskFile) return "Not a file on a disk";
  return internal::SystemReason(code);
}

std::string Describe(const Error& error) {
  std::string s;
  s.append(error.op).append(" ").append(error.path()).append(": ").append(Reason(error.code));
  return s;
}

// ---- Files and folders ----------------------------------------------------

Error MakeDirs(const std::string& path) {
  if (internal::IsFolder(path)) return {};
  // Create each missing prefix in turn, from the top down.
  std::size_t pos = 0;
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    std::string prefix = path.substr(0, pos);
    if (prefix.empty() || prefix == "." || prefix == "..") continue;
    int code = internal::MakeOneDir(prefix);
    if (code == 0) continue;
    if (code == EEXIST) {
      if (internal::IsFolder(prefix)) continue;
      // Something other than a folder is in the way: of a parent, that means
      // the path cannot be a folder at all.
      if (pos != std::string::npos) code = ENOTDIR;
    }
    return {"mkdir", code, prefix};
  }
  return {};
}

void Listing::Finish() {
  names.reserve(ends_.size());
  std::size_t begin = 0;
  for (std::size_t end : ends_) {
    names.emplace_back(text.data() + begin, end - begin);
    begin = end;
  }
  ends_ = {};
}

void Listing::Fail(Error failure) {
  // A listing cut short holds none of the names it had.
  names.clear();
  text.clear();
  ends_.clear();
  error = std::move(failure);
}

// ---- The save of an output file ---------------------------------------------

File OpenLeftover(const std::string& path, long& age_seconds) {
  internal::Leftover leftover;
  if (!internal::OpenUnlessHeld(path, leftover)) return File();
  age_seconds = leftover.age_seconds;
  return File(leftover.handle);
}

void RemoveLeftover(const std::string& path, File& leftover) {
  internal::Leftover held{leftover.Release(), 0};
  internal::RemoveAndClose(path, held);
}

// ---- Memory -----------------------------------------------------------------

char* MapRoomWith(const char* data, std::size_t keep, std::size_t bytes) {
  char* p = MapRoom(bytes);
  if (keep > 0) std::memcpy(p, data, keep);
  return p;
}

char* GrowRoom(char* data, std::size_t capacity, std::size_t bytes, std::size_t keep) {
  if (char* p = internal::GrowInPlace(data, capacity, bytes); p != nullptr) return p;
  char* p = MapRoomWith(data, keep, bytes);
  UnmapRoom(data, capacity);
  return p;
}

// ---- The process --------------------------------------------------------------

bool ProcessEnded(std::string_view tag) { return internal::ProcessEnded(tag); }

namespace {

// The last part of `path`, without the program's suffix (".exe" in any case,
// as Windows takes it).
std::string_view BareName(std::string_view path) {
  const std::size_t separator = path.find_last_of(internal::kArgvSeparators);
  if (separator != std::string_view::npos) path.remove_prefix(separator + 1);
  const std::string_view suffix = internal::kProgramSuffix;
  if (suffix.empty() || path.size() <= suffix.size()) return path;
  const std::string_view end = path.substr(path.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    if ((end[i] | 0x20) != (suffix[i] | 0x20)) return path;
  }
  path.remove_suffix(suffix.size());
  return path;
}

}  // namespace

std::string ProgramName(const char* argv0) {
  const std::string kept = internal::KeptProgramName();
  std::string_view name = BareName(kept);
  if (name.empty()) name = BareName(argv0 != nullptr ? argv0 : "");
  return std::string(name.empty() ? "protogen" : name);
}

namespace internal {

PathInfo FailedLookUp(int code) {
  PathInfo info;
  info.kind = code == ENOENT ? PathInfo::Kind::Missing : PathInfo::Kind::Failed;
  info.error = code;
  return info;
}

std::string HexDigest(std::string_view text) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : text) h = (h ^ c) * 16777619u;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(8, '0');
  for (int i = 7; i >= 0; --i, h >>= 4) out[static_cast<std::size_t>(i)] = kHex[h & 15];
  return out;
}

}  // namespace internal
}  // namespace platform
