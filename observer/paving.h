#pragma once

#include <vector>

#include "interval/box.h"
#include "observer/context.h"
#include "observer/contractor.h"
#include "observer/paving_engine.h"

namespace ordavex {

class observer;

// The outlier-tolerant paving of the reference model: the shared paving (observer/paving_engine.h)
// over the observer's window of bearings, keeping its working memory (and threads) between
// calls. Every thread count gives the same result and the same drawings.
class Paver {
 public:
  // threads < 1 means all cores.
  explicit Paver(int threads = 1) : engine_(threads) {}

  int Threads() const { return engine_.Threads(); }
  // The threads a paving with this budget uses: at most Threads(), and no more than it can keep
  // busy.
  int ThreadsFor(int bisectionLimit) const { return engine_.ThreadsFor(bisectionLimit); }

  // Refines X0: contracts boxes to a fixed point (a step smaller than 0.1, or ctx.maxContractions
  // contractions, stops it), bisects them while the budget lasts (counter <= bisectionLimit),
  // keeps (and on shown steps draws in frames 0 and 3) what survives, and returns the hull of the
  // kept boxes: EmptyBox(0) when none survives, a copy of X0 when X0 is empty. Throws
  // StepInterrupted, having drawn nothing, once the stop token ctx.stop is set.
  box Pave(const observer& obs, ScenarioContext& ctx, const box& X0, int bisectionLimit);
  // The counts of the last Pave.
  const PavingCounts& LastCounts() const { return engine_.LastCounts(); }
  // The boxes the last Pave kept, in queue order (their hull is its result); valid until the next
  // Pave.
  const std::vector<box>& LastKept() const { return engine_.Kept(); }

 private:
  template <class Rounding>
  box PaveWith(const observer& obs, ScenarioContext& ctx, const box& X0, int bisectionLimit);

  PavingEngine<ContractWorkspace> engine_;
};

// One paving with a temporary, single-threaded Paver; its counts go to `counts` when given.
box Pave(const observer& obs, ScenarioContext& ctx, const box& X0, int bisectionLimit,
         PavingCounts* counts = nullptr);

}  // namespace ordavex
