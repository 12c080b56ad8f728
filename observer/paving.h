#pragma once

#include <memory>
#include <vector>

#include "interval/box.h"
#include "observer/context.h"
#include "observer/contractor.h"

namespace ordavex {

class observer;

// What one paving did: calls of ContractMeasurements, the bisection counter at the end and the
// boxes whose hull is the result. All 0 when the start box was empty.
struct PavingCounts {
  int contractions = 0;
  int bisections = 0;
  int kept = 0;
};

// Runs the outlier-tolerant paving and keeps its working memory between calls. With more than
// one thread, boxes are contracted concurrently as soon as they exist; every decision (drop,
// bisect, keep) is still taken in first-in first-out order, and the kept boxes are drawn in that
// order on the calling thread, so the result and the drawings are the same as with one thread.
// How many threads a paving uses depends on its budget, up to Threads().
class Paver {
 public:
  // threads < 1 means all cores.
  explicit Paver(int threads = 1);
  ~Paver();
  Paver(const Paver&) = delete;
  Paver& operator=(const Paver&) = delete;

  int Threads() const { return threads_; }
  // The threads a paving with this budget uses: at most Threads(), and no more than it can keep
  // busy.
  int ThreadsFor(int bisectionLimit) const;

  // Refines X0: contracts boxes to a fixed point (a step smaller than 0.1 stops it), bisects
  // them while the budget lasts (counter <= bisectionLimit), keeps (and on shown steps draws in
  // frames 0 and 3) what survives, and returns the hull of the kept boxes: EmptyBox(0) when none
  // survives, a copy of X0 when X0 is empty.
  box Pave(const observer& obs, ScenarioContext& ctx, const box& X0, int bisectionLimit);
  // The counts of the last Pave.
  const PavingCounts& LastCounts() const { return counts_; }

 private:
  struct Parallel;
  template <class Rounding>
  box PaveWith(const observer& obs, ScenarioContext& ctx, const box& X0, int bisectionLimit);
  template <class Rounding>
  // most: the boxes the paving can hold, 2 bisectionLimit + 3 (bisectionLimit is not negative).
  box PaveInParallel(const observer& obs, ScenarioContext& ctx, const box& X0, int bisectionLimit,
                     std::size_t most, int threads);

  int threads_ = 1;
  std::vector<box> queue_;
  std::vector<box> kept_;
  PavingCounts counts_;
  ContractWorkspace ws_;
  std::unique_ptr<Parallel> parallel_;
};

// One paving with a temporary, single-threaded Paver; its counts go to `counts` when given.
box Pave(const observer& obs, ScenarioContext& ctx, const box& X0, int bisectionLimit,
         PavingCounts* counts = nullptr);

}  // namespace ordavex
