// What the parts of each system share, for their own use.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace platform::internal {

// Makes the one folder `path`: 0, or the error number (EEXIST when something is
// there already).
int MakeOneDir(const std::string& path);
// True when `path` is a folder.
bool IsFolder(const std::string& path);

// Points `out.names` at the names in `out.text`, the i-th ending at
// `ends[i]`: made once the text has stopped growing.
void IndexNames(Listing& out, const std::vector<std::size_t>& ends);

// Eight hex digits of a short, stable digest of `text` (FNV-1a).
std::string HexDigest(std::string_view text);

}  // namespace platform::internal
