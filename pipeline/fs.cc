#include "pipeline/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pipeline {

std::string SysError(std::string_view op, std::string_view path, int err) {
  std::string s;
  s.append(op).append(" ").append(path).append(": ").append(std::strerror(err));
  return s;
}

namespace {

bool IsDir(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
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
