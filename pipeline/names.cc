#include "pipeline/names.h"

#include <new>

#include "pipeline/diagnostics.h"

namespace pipeline {
namespace {
constexpr std::string_view kProto = ".proto";
}

bool HasProtoExtension(std::string_view name) {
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

void OutputsIgnoringCase::Saved(std::string_view base, std::string_view schema, Diagnostics& diagnostics) {
  try {
    key_.assign(base);
    for (char& c : key_) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    const auto [at, added] = schemas_.try_emplace(key_, schema);
    if (added) return;
    std::string output(folder_);
    output.append("/").append(base).append(extension_);
    diagnostics.SameFileIgnoringCase(schema, output, at->second);
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace pipeline
