// Room for the large arrays of one job: the schema text, its node list, its
// comment lines and the output text. Up to a few megabytes the room comes
// from the heap, whose pages earlier jobs have already touched, and goes
// back to it; room that one job hands on to the next is kept by whoever runs
// the jobs, not here. Beyond that it is mapped on its own. On Linux that
// mapping is asked for in huge pages, so that filling it takes one page
// fault per 2 MB instead of one per 4 KB, and it grows where it lies, moving
// no bytes; elsewhere a larger mapping takes over the bytes.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <utility>

namespace schema {

class Storage {
 public:
  Storage() = default;
  ~Storage() {
    if (data_ != nullptr) Release();
  }
  Storage(Storage&& other) noexcept { *this = static_cast<Storage&&>(other); }
  Storage& operator=(Storage&& other) noexcept;
  Storage(const Storage&) = delete;
  Storage& operator=(const Storage&) = delete;

  char* data() const { return data_; }
  std::size_t capacity() const { return capacity_; }
  void swap(Storage& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(capacity_, other.capacity_);
    std::swap(mapped_, other.mapped_);
  }
  // Makes room for at least `bytes`, keeping the first `keep` bytes; the
  // room at least doubles, so filling an array byte by byte stays linear.
  void Grow(std::size_t bytes, std::size_t keep);

 private:
  void Release();
  char* data_ = nullptr;
  std::size_t capacity_ = 0;
  bool mapped_ = false;
};

// A growing array of plain values in a Storage. Element references are good
// until the next growth; indices stay good.
template <class T>
class Array {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  T* data() const { return reinterpret_cast<T*>(room_.data()); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](std::size_t i) const { return data()[i]; }
  T& back() const { return data()[size_ - 1]; }
  void reserve(std::size_t n) {
    if (n > capacity_) Grow(n);
  }
  // A new element at the end, its bytes zero.
  T& emplace_back() {
    if (size_ == capacity_) Grow(size_ + 1);
    T* at = data() + size_++;
    std::memset(static_cast<void*>(at), 0, sizeof(T));
    return *at;
  }
  void push_back(const T& value) { emplace_back() = value; }

 private:
  void Grow(std::size_t n) {
    room_.Grow(n * sizeof(T), size_ * sizeof(T));
    capacity_ = room_.capacity() / sizeof(T);
  }
  Storage room_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;  // in elements: the room's bytes over sizeof(T), kept at hand
};

// A growing text in a Storage, for the large texts of a job.
class Bytes {
 public:
  char* data() const { return room_.data(); }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return room_.capacity(); }
  bool empty() const { return size_ == 0; }
  std::string_view view() const { return {data(), size_}; }
  void clear() { size_ = 0; }
  void reserve(std::size_t n) {
    if (n > room_.capacity()) room_.Grow(n, size_);
  }
  // Sets the size; new bytes are left as they are.
  void resize(std::size_t n) {
    reserve(n);
    size_ = n;
  }
  void append(const char* from, std::size_t n) {
    if (n == 0) return;
    reserve(size_ + n);
    std::memcpy(data() + size_, from, n);
    size_ += n;
  }
  void push_back(char c) {
    reserve(size_ + 1);
    data()[size_++] = c;
  }
  friend void swap(Bytes& a, Bytes& b) noexcept {
    a.room_.swap(b.room_);
    std::swap(a.size_, b.size_);
  }

 private:
  Storage room_;
  std::size_t size_ = 0;
};

}  // namespace schema
