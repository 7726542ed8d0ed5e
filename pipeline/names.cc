#include "pipeline/names.h"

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

std::string_view OutputsIgnoringCase::Add(std::string_view name, std::string_view schema) {
  key_.assign(name);
  for (char& c : key_) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  const auto [at, added] = schemas_.try_emplace(key_, schema);
  return added ? std::string_view() : std::string_view(at->second);
}

}  // namespace pipeline
