#pragma once

namespace ordavex::testing {

// Heap allocations made through the global allocation functions since program start. Linking
// allocation_counter.cpp into a program replaces those functions with counting ones, so it is
// only linked into programs of their own.
long Allocations();

// Allocations made while running f.
template <typename F>
long AllocationsDuring(F&& f) {
  const long before = Allocations();
  f();
  return Allocations() - before;
}

}  // namespace ordavex::testing
