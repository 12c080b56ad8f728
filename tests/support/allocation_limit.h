#pragma once

#include <cstddef>

namespace ordavex::testing {

// Linking allocation_counter.cpp into a program replaces the global allocation functions with ones
// that throw std::bad_alloc for any single request larger than the limit, as a machine whose
// memory has run out would. No limit until one is set; only for programs of their own.
void SetAllocationLimit(std::size_t bytes);
void ClearAllocationLimit();

}  // namespace ordavex::testing
