#include "pipeline/fs.h"

#include <vector>

namespace pipeline {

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
