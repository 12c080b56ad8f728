#include "tests/support/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

#include "tests/support/allocation_limit.h"

namespace {
std::atomic<long> allocations{0};
std::atomic<std::size_t> limit{std::numeric_limits<std::size_t>::max()};
}  // namespace

void ordavex::testing::SetAllocationLimit(std::size_t bytes) {
  limit.store(bytes, std::memory_order_relaxed);
}

void ordavex::testing::ClearAllocationLimit() {
  limit.store(std::numeric_limits<std::size_t>::max(), std::memory_order_relaxed);
}

long ordavex::testing::Allocations() {
  return allocations.load(std::memory_order_relaxed);
}

// The replacements pair malloc with free; once they are inlined GCC sees free applied to the
// result of operator new and warns about a mismatch that is not one.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

// Every replacement below allocates here: refused above the limit, counted, then malloc (or
// aligned_alloc for an alignment beyond the default).
void* CountedAllocation(std::size_t size, std::size_t align) {
  if (size > limit.load(std::memory_order_relaxed) ||
      size > std::numeric_limits<std::size_t>::max() - align) {
    throw std::bad_alloc();
  }
  allocations.fetch_add(1, std::memory_order_relaxed);
  const std::size_t bytes = size == 0 ? 1 : size;
  // aligned_alloc wants a multiple of the alignment.
  void* p = align == 0 ? std::malloc(bytes)
                       : std::aligned_alloc(align, (bytes + align - 1) / align * align);
  if (p == nullptr) {
    throw std::bad_alloc();
  }
  return p;
}

}  // namespace

void* operator new(std::size_t size) {
  return CountedAllocation(size, 0);
}
void* operator new[](std::size_t size) {
  return operator new(size);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

// Over-aligned types and the cache-line allocator come here.
void* operator new(std::size_t size, std::align_val_t alignment) {
  return CountedAllocation(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return operator new(size, alignment);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
