#include "tests/support/allocation_limit.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

namespace {

std::atomic<std::size_t> limit{std::numeric_limits<std::size_t>::max()};

}  // namespace

void ordavex::testing::SetAllocationLimit(std::size_t bytes) {
  limit.store(bytes, std::memory_order_relaxed);
}

void ordavex::testing::ClearAllocationLimit() {
  limit.store(std::numeric_limits<std::size_t>::max(), std::memory_order_relaxed);
}

// The replacements pair malloc with free; once they are inlined GCC sees free applied to the
// result of operator new and warns about a mismatch that is not one.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  if (size > limit.load(std::memory_order_relaxed)) {
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) {
    return p;
  }
  throw std::bad_alloc();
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
