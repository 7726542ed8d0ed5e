/*
 * Tests for and strips one shared, case-sensitive suffix, working on views without copying.
 */
#include "pipeline/names.h"

namespace pipeline {
namespace {
constexpr std::string_view kProto = ".proto";
}

bool HasProtoExtension(std::string_view name) {
  // The test precedes the decrement, so index 0 is examined and an empty name skips the loop.
  for (std::size_t i = name.size(); i-- > 0;) {
    if (name[i] == '/') return false;
    if (name[i] == '.') return name.substr(i) == kProto;
  }
  return false;
}

std::string_view BaseName(std::string_view name) {
  if (name.ends_with(kProto)) name.remove_suffix(kProto.size());
  return name;
}

}  // namespace pipeline
