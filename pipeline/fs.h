// Paths as a run writes them: joined and cleaned by their text alone.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace pipeline {

// The file system itself is the platform layer's.
using platform::Listing;
using platform::PathState;

// Joins a directory and an entry name and cleans the result lexically:
// "./Protol" + "shop.proto" gives "Protol/shop.proto". Written into `path`,
// whatever it held, so that its room serves path after path.
void JoinPath(std::string_view dir, std::string_view name, std::string& path);
std::string CleanPath(std::string_view path);

}  // namespace pipeline
