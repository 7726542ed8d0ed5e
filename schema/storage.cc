#include "schema/storage.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <new>

// Linux grows a mapping where it lies (mremap) and can be asked for huge
// pages; elsewhere, and in portable builds, a larger mapping is made and the
// bytes copied over, in normal pages.
#if defined(MREMAP_MAYMOVE) && !defined(PROTOGEN_PORTABLE)
#define PROTOGEN_GROW_IN_PLACE 1
#endif
#if defined(MADV_HUGEPAGE) && !defined(PROTOGEN_PORTABLE)
#define PROTOGEN_HUGE_PAGES 1
#endif
#if !defined(MAP_ANONYMOUS) && defined(MAP_ANON)
#define MAP_ANONYMOUS MAP_ANON
#endif

namespace schema {
namespace {

// From this size on, room is mapped on its own (see storage.h): a block this
// large is the run's largest, which is filled once, and the heap would keep
// its pages after it is given back.
constexpr std::size_t kMapFrom = std::size_t{8} << 20;
constexpr std::size_t kPage = 4096;

// A hint; without huge pages everything works the same, only slower.
void AskForHugePages([[maybe_unused]] void* at, [[maybe_unused]] std::size_t bytes) {
#ifdef PROTOGEN_HUGE_PAGES
  ::madvise(at, bytes, MADV_HUGEPAGE);
#endif
}

char* Map(std::size_t bytes) {
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  AskForHugePages(p, bytes);
  return static_cast<char*>(p);
}

// A mapping of `bytes` holding the first `keep` bytes of the mapping at
// `data` of `capacity` bytes, which is then gone.
char* Remap(char* data, std::size_t capacity, std::size_t bytes, std::size_t keep) {
#ifdef PROTOGEN_GROW_IN_PLACE
  (void)keep;
  void* p = ::mremap(data, capacity, bytes, MREMAP_MAYMOVE);
  if (p == MAP_FAILED) throw std::bad_alloc();
  AskForHugePages(static_cast<char*>(p) + capacity, bytes - capacity);
  return static_cast<char*>(p);
#else
  char* p = Map(bytes);
  if (keep > 0) std::memcpy(p, data, keep);
  ::munmap(data, capacity);
  return p;
#endif
}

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
    ::munmap(data_, capacity_);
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
    data_ = Remap(data_, capacity_, bytes, keep);
    capacity_ = bytes;
    return;
  }
  char* p = Map(bytes);
  if (keep > 0) std::memcpy(p, data_, keep);
  std::free(data_);
  data_ = p;
  capacity_ = bytes;
  mapped_ = true;
}

}  // namespace schema
