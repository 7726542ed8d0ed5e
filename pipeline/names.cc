#include "pipeline/names.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <utility>

#include "pipeline/diagnostics.h"

namespace pipeline {
namespace {
constexpr std::string_view kProto = ".proto";
}

// ".proto" holds no other dot and no "/": a name that ends with it has it as
// its extension, and one that does not has some other extension or none.
bool HasProtoExtension(std::string_view name) { return name.ends_with(kProto); }

std::string_view BaseName(std::string_view name) {
  if (name.ends_with(kProto)) name.remove_suffix(kProto.size());
  return name;
}

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A hash of the text that is the same for texts that differ only in the case
// of ASCII letters. Names are hashed once per schema, and a byte at a time
// costs as much as the rest of what a run adds to each schema, so the text is
// taken sixteen bytes at a step, in two lanes of eight that do not wait for
// each other, and mixed across its bits once at the end. Each byte is taken
// with its 0x20 bit set, which makes an ASCII capital small (and "[" the same
// as "{", "_" as DEL, a control character as a digit or a sign: texts that
// the exact comparison then tells apart).
std::uint64_t HashIgnoringCase(std::string_view text) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15;
  constexpr std::uint64_t kSmall = 0x2020202020202020;
  const char* const p = text.data();
  const std::size_t size = text.size();
  const auto word_at = [p](std::size_t at) {
    std::uint64_t word;
    std::memcpy(&word, p + at, 8);
    return word | kSmall;
  };
  // Each step is a bijection of the lane for a given word, so that texts of
  // one size that differ in one word differ in their lane.
  std::uint64_t first = size * kMultiplier;
  std::uint64_t second = ~first;
  if (size < 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, size);
    first = (first ^ (word | kSmall)) * kMultiplier;
  } else {
    std::size_t at = 0;
    for (; size - at >= 16; at += 16) {
      first = (first ^ word_at(at)) * kMultiplier;
      second = (second ^ word_at(at + 8)) * kMultiplier;
    }
    if (size - at >= 8) {
      first = (first ^ word_at(at)) * kMultiplier;
      at += 8;
    }
    // The last bytes: the eight that end the text, shifted so that on a
    // little-endian machine those hashed already drop out (on any byte
    // order, the same text gives the same word).
    if (at < size) second = (second ^ (word_at(size - 8) >> (8 * (8 - (size - at))))) * kMultiplier;
  }
  // The slot comes from the low bits, which a product takes from the low
  // bits of its factors alone: the high bits are folded into them.
  std::uint64_t hash = (first ^ ((second << 32) | (second >> 32))) * kMultiplier;
  return hash ^ (hash >> 32);
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

}  // namespace

inline OutputsIgnoringCase::Slot& OutputsIgnoringCase::Find(std::string_view base, std::uint32_t hash) {
  const std::size_t mask = slot_count_ - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    Slot& slot = slots_[i];
    if (slot.entry == 0 || (slot.hash == hash && SameIgnoringCase(BaseName(names_[slot.entry - 1]), base))) {
      return slot;
    }
  }
}

void OutputsIgnoringCase::Reserve(std::size_t count) {
  std::size_t size = 64;
  while (size < 2 * count) size *= 2;
  if (size > slot_count_) Grow(size);
  names_.reserve(count);
}

void OutputsIgnoringCase::Grow(std::size_t size) {
  std::unique_ptr<Slot[]> old = std::make_unique<Slot[]>(size);
  old.swap(slots_);
  const std::size_t old_count = std::exchange(slot_count_, size);
  // The names are all told apart already: each goes to the first free slot.
  const std::size_t mask = slot_count_ - 1;
  for (const Slot& slot : std::span(old.get(), old_count)) {
    if (slot.entry == 0) continue;
    std::size_t i = slot.hash & mask;
    while (slots_[i].entry != 0) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

void OutputsIgnoringCase::Saved(std::string_view name, std::string_view schema, Diagnostics& diagnostics) {
  try {
    if (2 * (names_.size() + 1) > slot_count_) Grow(std::max<std::size_t>(64, 2 * slot_count_));
    const std::string_view base = BaseName(name);
    const auto hash = static_cast<std::uint32_t>(HashIgnoringCase(base));
    Slot& slot = Find(base, hash);
    if (slot.entry == 0) {
      names_.push_back(name);
      slot = {hash, static_cast<std::uint32_t>(names_.size())};
      return;
    }
    // The earlier schema's path: this one's, with its name in place of this
    // name (both are entries of one folder).
    std::string earlier(schema.substr(0, schema.size() - std::min(schema.size(), name.size())));
    earlier += names_[slot.entry - 1];
    std::string output(folder_);
    output.append("/").append(base).append(extension_);
    diagnostics.SameFileIgnoringCase(schema, output, earlier);
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace pipeline
