#include "observer/paving_engine.h"

#include <sched.h>

#include <thread>

namespace ordavex {

namespace {

// The cores this process may run on (its affinity mask, as taskset sets it); what the machine has
// when the mask cannot be read.
int AvailableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) {
      return count;
    }
  }
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? static_cast<int>(cores) : 1;
}

}  // namespace

int paving_detail::ResolveThreads(int threads) {
  return threads < 1 ? AvailableCores() : threads;
}

}  // namespace ordavex
