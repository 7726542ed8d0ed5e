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
  // New bytes are left as they are, but for the NUL bytes after the text.
  if (room_.data() != nullptr && capacity <= this->capacity()) return;
  room_.Grow(capacity + kPadding, size_);
  data_ = room_.data();
  std::memset(room_.data() + size_, 0, kPadding);  // the text stays terminated, even when nothing is read into it
}

void Source::Resize(std::size_t size) {
  if (room_.data() == nullptr) Reserve(size);
  size_ = std::min(size, capacity());
  std::memset(room_.data() + size_, 0, kPadding);
}

}  // namespace schema
