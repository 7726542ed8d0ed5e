#include "pipeline/names.h"

#include <algorithm>
#include <cstring>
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

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A hash of the text that is the same for texts that differ only in the case
// of ASCII letters, taken eight bytes at a step: names are hashed once per
// schema, and a byte at a time costs as much as the rest of what a run adds
// to each schema. Each byte is taken with its 0x20 bit set, which makes an
// ASCII capital small (and "[" the same as "{", "_" as DEL, a control
// character as a digit or a sign: texts that the exact comparison then tells
// apart).
std::uint64_t HashIgnoringCase(std::string_view text) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15;
  std::uint64_t hash = text.size() * kMultiplier;
  const auto mix = [&hash](std::uint64_t word) {
    hash = (hash ^ (word | 0x2020202020202020)) * kMultiplier;
    hash ^= hash >> 29;
  };
  const char* p = text.data();
  std::size_t left = text.size();
  std::uint64_t word = 0;
  if (left < 8) {
    std::memcpy(&word, p, left);
    mix(word);
    return hash;
  }
  for (; left >= 8; p += 8, left -= 8) {
    std::memcpy(&word, p, 8);
    mix(word);
  }
  // The last bytes: the eight that end the text, shifted so that on a
  // little-endian machine those hashed already drop out (on any byte order,
  // the same text gives the same word).
  if (left > 0) {
    std::memcpy(&word, p + left - 8, 8);
    mix(word >> (8 * (8 - left)));
  }
  return hash;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

}  // namespace

OutputsIgnoringCase::Slot& OutputsIgnoringCase::Find(std::string_view base, std::uint64_t hash) {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    Slot& slot = slots_[i];
    if (slot.name.empty() || (slot.hash == hash && SameIgnoringCase(BaseName(slot.name), base))) return slot;
  }
}

void OutputsIgnoringCase::Reserve(std::size_t count) {
  std::size_t size = 64;
  while (size < 2 * count) size *= 2;
  if (size > slots_.size()) Grow(size);
}

void OutputsIgnoringCase::Grow(std::size_t size) {
  std::vector<Slot> old(size);
  old.swap(slots_);
  // The names are all told apart already: each goes to the first free slot.
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.name.empty()) continue;
    std::size_t i = slot.hash & mask;
    while (!slots_[i].name.empty()) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

void OutputsIgnoringCase::Saved(std::string_view name, std::string_view schema, Diagnostics& diagnostics) {
  if (name.empty()) return;
  try {
    if (2 * (taken_ + 1) > slots_.size()) Grow(std::max<std::size_t>(64, 2 * slots_.size()));
    const std::string_view base = BaseName(name);
    const std::uint64_t hash = HashIgnoringCase(base);
    Slot& slot = Find(base, hash);
    if (slot.name.empty()) {
      slot = {hash, name};
      ++taken_;
      return;
    }
    // The earlier schema's path: this one's, with its name in place of this
    // name (both are entries of one folder).
    std::string earlier(schema.substr(0, schema.size() - std::min(schema.size(), name.size())));
    earlier += slot.name;
    std::string output(folder_);
    output.append("/").append(base).append(extension_);
    diagnostics.SameFileIgnoringCase(schema, output, earlier);
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace pipeline
