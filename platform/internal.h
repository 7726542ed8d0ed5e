// What the parts of each system share, for their own use.
#pragma once

#include <string>
#include <string_view>

namespace platform::internal {

// Makes the one folder `path`: 0, or the error number (EEXIST when something is
// there already).
int MakeOneDir(const std::string& path);
// True when `path` is a folder.
bool IsFolder(const std::string& path);

// Eight hex digits of a short, stable digest of `text` (FNV-1a).
std::string HexDigest(std::string_view text);

}  // namespace platform::internal
