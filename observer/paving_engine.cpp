#include "observer/paving_engine.h"

#include <tbb/info.h>

namespace ordavex {

int paving_detail::ResolveThreads(int threads) {
  return threads < 1 ? tbb::info::default_concurrency() : threads;
}

}  // namespace ordavex
