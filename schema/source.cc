#include <algorithm>
#include <cstring>

#include "schema/tree.h"

namespace schema {

Source::Source(std::string_view text) {
  Reserve(text.size());
  std::memcpy(bytes_.get(), text.data(), text.size());
  Resize(text.size());
}

void Source::Reserve(std::size_t capacity) {
  if (bytes_ != nullptr && capacity <= capacity_) return;
  // One byte more for the NUL; new bytes are left as they are.
  std::unique_ptr<char[]> bytes(new char[capacity + 1]);
  if (size_ > 0) std::memcpy(bytes.get(), bytes_.get(), size_);
  bytes[size_] = '\0';  // the text stays terminated, even when nothing is read into it
  bytes_ = std::move(bytes);
  capacity_ = capacity;
}

void Source::Resize(std::size_t size) {
  if (bytes_ == nullptr) Reserve(size);
  size_ = std::min(size, capacity_);
  bytes_[size_] = '\0';
}

}  // namespace schema
