#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "interval/box.h"
#include "interval/relaxed_intersection.h"
#include "interval/rounding.h"
#include "landmarks/measurement.h"
#include "landmarks/scenario.h"
#include "landmarks/settings.h"
#include "observer/cache_lines.h"
#include "observer/paving_engine.h"

namespace ordavex {

// Working memory of one contraction by the window, one per thread slot of the paving: the box as
// each measurement alone contracts it, and the relaxed intersection's scratch. Reused, so that a
// run under way allocates nothing.
struct LandmarkWorkspace {
  CacheLineVector<box> copies;
  CacheLineVector<borne> bornes;
};

// What one estimation step did.
struct LandmarkStep {
  // 1 for the first step.
  int k = 0;
  double t = 0.0;
  // The window: measurements [windowBegin, windowEnd) of the scenario, oldest first; those from
  // newBegin on joined it at this step.
  std::size_t windowBegin = 0;
  std::size_t newBegin = 0;
  std::size_t windowEnd = 0;
  // The paving ran: the window held m measurements and the estimate had not emptied for good.
  bool estimated = false;
  // The paving started again from the prior box, the previous estimate having come out empty.
  bool restarted = false;
  // Boxes the paving started from, and what it did.
  int startBoxes = 0;
  PavingCounts paving;
  // The hull of the kept boxes (x, y, θ); dimension 0 when nothing was kept or nothing estimated.
  box estimate;
};

// The landmark model's estimator (docs/landmarks.md), one step at a time. Every thread count gives
// the same bits; `arithmetic` chooses the rounding of every interval operation. The scenario must
// outlive the estimator.
class LandmarkEstimator {
 public:
  // Most steps one run makes.
  static constexpr long long kMaxSteps = 100000000;

  // Throws InputError when the scenario or the settings break a rule of their format, or the run
  // would make more than kMaxSteps steps. threads < 1 means all cores.
  LandmarkEstimator(const LandmarkScenario& scenario, const LandmarkSettings& settings,
                    int threads = 1, Arithmetic arithmetic = Arithmetic::kReference);
  ~LandmarkEstimator();
  LandmarkEstimator(const LandmarkEstimator&) = delete;
  LandmarkEstimator& operator=(const LandmarkEstimator&) = delete;

  // The steps of the whole run, known up front.
  int StepCount() const;
  bool HasNextStep() const;
  // Makes the next step; the reference stays valid until the next call.
  const LandmarkStep& NextStep();
  const LandmarkStep& LastStep() const;

  // The boxes the last step kept, in the order kept, their headings within one turn of the first
  // one's (whose centre lies in [-π, π]); empty without an estimate.
  const std::vector<box>& KeptBoxes() const;
  // For each measurement of the last step's window (oldest first): whether every kept box,
  // contracted by that measurement alone, comes out empty. Empty without an estimate. Costs one
  // measurement contraction per measurement and kept box.
  std::vector<bool> Rejected() const;

  int Threads() const;
  // The threads the paving of these settings uses.
  int PavingThreads() const;
  const LandmarkScenario& Scenario() const;
  const LandmarkSettings& Settings() const;
  Arithmetic ArithmeticUsed() const;

 private:
  class Core;
  template <class R>
  class CoreOf;
  std::unique_ptr<Core> core_;
};

}  // namespace ordavex
