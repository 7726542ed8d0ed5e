// The parts of the layer that are the same on every system.
#include <cerrno>
#include <cstdint>

#include "platform/internal.h"
#include "platform/platform.h"

namespace platform {

std::string FailureText(std::string_view op, std::string_view path, int error) {
  std::string s;
  s.append(op).append(" ").append(path).append(": ").append(ErrorText(error));
  return s;
}

std::string MakeDirs(const std::string& path) {
  if (internal::IsFolder(path)) return {};
  // Create each missing prefix in turn, from the top down.
  std::size_t pos = 0;
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    std::string prefix = path.substr(0, pos);
    if (prefix.empty() || prefix == "." || prefix == "..") continue;
    int error = internal::MakeOneDir(prefix);
    if (error == 0) continue;
    if (error == EEXIST) {
      if (internal::IsFolder(prefix)) continue;
      // Something other than a folder is in the way: of a parent, that means
      // the path cannot be a folder at all.
      if (pos != std::string::npos) error = ENOTDIR;
    }
    return FailureText("mkdir", prefix, error);
  }
  return {};
}

namespace internal {

void IndexNames(Listing& out, const std::vector<std::size_t>& ends) {
  out.names.reserve(ends.size());
  std::size_t begin = 0;
  for (std::size_t end : ends) {
    out.names.emplace_back(out.text.data() + begin, end - begin);
    begin = end;
  }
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
