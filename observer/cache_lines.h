#pragma once

#include <cstddef>
#include <limits>
#include <new>
#include <vector>

namespace ordavex {

// What two threads writing at the same time must keep apart: two cache lines, since the processor
// fetches lines in adjacent pairs.
inline constexpr std::size_t kCacheLineSpan = 128;

// Allocates whole spans of kCacheLineSpan bytes: a block starts on a span and nothing else lies in
// its last one, so that arrays written by different threads at the same time never share a line.
// It goes through the aligned operator new, so these allocations are counted like any other.
template <class T>
struct CacheLineAllocator {
  using value_type = T;

  CacheLineAllocator() = default;
  template <class U>
  explicit CacheLineAllocator(const CacheLineAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > (std::numeric_limits<std::size_t>::max() - kCacheLineSpan) / sizeof(T)) {
      throw std::bad_array_new_length();
    }
    return static_cast<T*>(::operator new (Bytes(n), std::align_val_t{kCacheLineSpan}));
  }
  // The unsized form: clang declares the sized aligned one only with -fsized-deallocation.
  void deallocate(T* p, std::size_t) noexcept {
    ::operator delete (p, std::align_val_t{kCacheLineSpan});
  }

  friend bool operator==(const CacheLineAllocator&, const CacheLineAllocator&) { return true; }

 private:
  static std::size_t Bytes(std::size_t n) {
    return (n * sizeof(T) + kCacheLineSpan - 1) / kCacheLineSpan * kCacheLineSpan;
  }
};

template <class T>
using CacheLineVector = std::vector<T, CacheLineAllocator<T>>;

}  // namespace ordavex
