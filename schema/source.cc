#include <algorithm>
#include <cstring>

#include "schema/tree.h"

namespace schema {

Source::Source(std::string_view text) {
  Reserve(text.size());
  if (!text.empty()) std::memcpy(room_.data(), text.data(), text.size());
  Resize(text.size());
}

void Source::Reserve(std::size_t capacity) {
  // One byte more for the NUL; new bytes are left as they are.
  if (room_.data() != nullptr && capacity < room_.capacity()) return;
  room_.Grow(capacity + 1, size_);
  room_.data()[size_] = '\0';  // the text stays terminated, even when nothing is read into it
}

void Source::Resize(std::size_t size) {
  if (room_.data() == nullptr) Reserve(size);
  size_ = std::min(size, capacity());
  room_.data()[size_] = '\0';
}

}  // namespace schema
