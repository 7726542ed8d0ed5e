// Paths as Windows' file calls take them at any length: the long form, which
// the Windows part hands to every call. Written apart from it, in text alone,
// so that it builds and is tested on every system.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The long form of `path` (UTF-16 text with '/' or '\' between its parts):
// "\\?\" and the whole path from its drive ("\\?\C:\work\Protol\a.proto"), or
// "\\?\UNC\" and the path from its share ("\\?\UNC\server\share\a.proto").
// Such a path may pass 260 characters, and in it a name such as "aux.proto"
// or "con" is a file's, never a device's. A relative path is taken from
// `current`, the current folder as GetCurrentDirectoryW gives it (C:\work,
// \\server\share\work, or a long form); "." and ".." parts are resolved by
// the text, as Windows does for the short form. A path already in the long
// form, or in the device form "\\.\", is kept as it is.
std::wstring LongPath(std::wstring_view path, std::wstring_view current);

}  // namespace platform
