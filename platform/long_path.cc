#include "platform/long_path.h"

#include <vector>

namespace platform {
namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool IsDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// "X:" at the start.
bool HasDrive(std::wstring_view path) { return path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == L':'; }

// Where a path begins: its root in the long form ("\\?\C:",
// "\\?\UNC\server\share"), and the rest of it, relative to that root.
struct Rooted {
  std::wstring root;
  std::wstring_view rest;
};

// The root and rest of "server\share\rest": both names belong to the root.
Rooted ShareRoot(std::wstring_view path) {
  std::size_t end = 0;
  for (int names = 0; names < 2; ++names) {
    while (end < path.size() && IsSeparator(path[end])) ++end;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
  }
  std::wstring root(L"\\\\?\\UNC\\");
  for (wchar_t c : path.substr(0, end)) root.push_back(c == L'/' ? L'\\' : c);
  return {root, path.substr(end)};
}

// The root and rest of an absolute path in any of its forms, or an empty root
// when `path` has none of its own.
Rooted RootOf(std::wstring_view path) {
  constexpr std::wstring_view kLong = L"\\\\?\\";
  constexpr std::wstring_view kLongShare = L"\\\\?\\UNC\\";
  if (path.starts_with(kLongShare)) return ShareRoot(path.substr(kLongShare.size()));
  if (path.starts_with(kLong)) path.remove_prefix(kLong.size());
  if (HasDrive(path) && (path.size() == 2 || IsSeparator(path[2]))) {
    return {std::wstring(kLong) + std::wstring(path.substr(0, 2)), path.substr(2)};
  }
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) return ShareRoot(path.substr(2));
  return {{}, path};
}

// Appends the parts of `rest` to `parts`, resolving "." and "..".
void AddParts(std::wstring_view rest, std::vector<std::wstring_view>& parts) {
  std::size_t i = 0;
  while (i < rest.size()) {
    std::size_t j = i;
    while (j < rest.size() && !IsSeparator(rest[j])) ++j;
    const std::wstring_view part = rest.substr(i, j - i);
    i = j + 1;
    if (part.empty() || part == L".") continue;
    if (part == L"..") {
      if (!parts.empty()) parts.pop_back();  // never above the root
      continue;
    }
    parts.push_back(part);
  }
}

}  // namespace

std::wstring LongPath(std::wstring_view path, std::wstring_view current) {
  if (path.starts_with(L"\\\\?\\") || path.starts_with(L"\\\\.\\")) return std::wstring(path);
  Rooted start = RootOf(path);
  std::vector<std::wstring_view> parts;
  if (start.root.empty()) {
    // Relative to the current folder, to its root ("\a"), or to a drive's
    // current folder ("C:a", taken as the current folder when it is on that
    // drive, else as that drive's root).
    Rooted here = RootOf(current);
    if (here.root.empty()) return std::wstring(path);  // no current folder to take it from
    if (HasDrive(path)) {
      const bool same_drive = here.root.size() == 6 && (here.root[4] | 0x20) == (path[0] | 0x20);
      if (!same_drive) {
        here = {L"\\\\?\\" + std::wstring(path.substr(0, 2)), {}};
      }
      path.remove_prefix(2);
    }
    start.root = here.root;
    if (path.empty() || !IsSeparator(path[0])) AddParts(here.rest, parts);
    start.rest = path;
  }
  AddParts(start.rest, parts);
  std::wstring out = start.root;
  for (std::wstring_view part : parts) out.append(L"\\").append(part);
  if (parts.empty()) out.push_back(L'\\');
  return out;
}

}  // namespace platform
