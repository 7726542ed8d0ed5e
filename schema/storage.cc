#include "schema/storage.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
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

// From this size on, room is mapped on its own (see storage.h).
constexpr std::size_t kMapFrom = std::size_t{8} << 20;
constexpr std::size_t kPage = 4096;
constexpr std::size_t kRoundedUpTo = std::size_t{64} << 10;  // see HeapBlockSize

// Room that jobs gave back, kept for the next ones: a job's arrays and texts
// take about as much room as the last job's did, and room taken from here
// spares the allocator the work of splitting its free space and joining it
// again, for each of them in each job. A few blocks are kept, none of them
// large. The program has one thread; blocks still kept at its end are given
// back with the process.
class SpareRoom {
 public:
  // The smallest kept block of at least `bytes`, with its size in
  // `capacity`; null when there is none. A block more than eight times too
  // large is left for an array that needs it: handed to a small one, it
  // would make the large one take fresh room and the run's peak memory grow.
  char* Take(std::size_t bytes, std::size_t& capacity) {
    std::size_t best = kBlocks;
    for (std::size_t i = 0; i < count_; ++i) {
      const std::size_t c = blocks_[i].capacity;
      if (c >= bytes && c / 8 <= bytes && (best == kBlocks || c < blocks_[best].capacity)) best = i;
    }
    if (best == kBlocks) return nullptr;
    char* data = blocks_[best].data;
    capacity = blocks_[best].capacity;
    blocks_[best] = blocks_[--count_];
    return data;
  }
  // Keeps a block from the heap, or gives it back to the allocator.
  void Give(char* data, std::size_t capacity) {
    if (capacity <= kLargest && count_ < kBlocks) {
      blocks_[count_++] = {data, capacity};
      return;
    }
    std::free(data);
  }

 private:
  static constexpr std::size_t kBlocks = 8;
  static constexpr std::size_t kLargest = std::size_t{1} << 20;
  struct Block {
    char* data;
    std::size_t capacity;
  };
  Block blocks_[kBlocks] = {};
  std::size_t count_ = 0;
};
constinit SpareRoom spare_room;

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

// The size of a heap block for `bytes` (64 or more). Up to 64 KB, the size
// of most jobs' arrays, the next of 64, 96, 128, 192, 256, ..., a power of
// two or one and a half of it: blocks of a few sizes fit the arrays of later
// jobs of about the same size, where exact sizes would fit only smaller ones,
// so that a kept block is taken far more often instead of fresh room. Larger
// blocks, which make the run's peak, are as large as asked.
std::size_t HeapBlockSize(std::size_t bytes) {
  if (bytes > kRoundedUpTo) return bytes;
  const std::size_t step = std::size_t{1} << (std::bit_width(bytes) - 2);
  return (bytes + step - 1) & ~(step - 1);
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
  } else if (data_ != nullptr) {
    spare_room.Give(data_, capacity_);
  }
  data_ = nullptr;
  capacity_ = 0;
  mapped_ = false;
}

void Storage::Grow(std::size_t bytes, std::size_t keep) {
  bytes = std::max({bytes, 2 * capacity_, std::size_t{64}});
  if (data_ == nullptr && bytes < kMapFrom) {
    if (char* kept = spare_room.Take(bytes, capacity_); kept != nullptr) {
      data_ = kept;
      return;
    }
  }
  if (bytes < kMapFrom) {
    bytes = HeapBlockSize(bytes);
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
