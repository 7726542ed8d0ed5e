#include "schema/storage.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "platform/platform.h"

namespace schema {
namespace {

// From this size on, room is mapped on its own (see storage.h): a block this
// large is the run's largest, which is filled once, and the heap would keep
// its pages after it is given back.
constexpr std::size_t kMapFrom = std::size_t{8} << 20;
constexpr std::size_t kPage = 4096;

}  // namespace

Storage& Storage::operator=(Storage&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = other.data_;
    capacity_ = other.capacity_;
    mapped_ = other.mapped_;
    other.data_ = nullptr;
    other.capacity_ = 0;
    other.mapped_ = false;
  }
  return *this;
}

void Storage::Release() {
  if (mapped_) {
    platform::UnmapRoom(data_, capacity_);
  } else {
    std::free(data_);
  }
  data_ = nullptr;
  capacity_ = 0;
  mapped_ = false;
}

void Storage::Grow(std::size_t bytes, std::size_t keep) {
  bytes = std::max({bytes, 2 * capacity_, std::size_t{64}});
  if (bytes < kMapFrom) {
    void* p = std::realloc(data_, bytes);
    if (p == nullptr) throw std::bad_alloc();
    data_ = static_cast<char*>(p);
    capacity_ = bytes;
    return;
  }
  bytes = (bytes + kPage - 1) & ~(kPage - 1);
  if (mapped_) {
    data_ = platform::GrowRoom(data_, capacity_, bytes, keep);
    capacity_ = bytes;
    return;
  }
  char* p = platform::MapRoomWith(data_, keep, bytes);
  std::free(data_);
  data_ = p;
  capacity_ = bytes;
  mapped_ = true;
}

}  // namespace schema
