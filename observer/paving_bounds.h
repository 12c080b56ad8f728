#pragma once

#include <atomic>
#include <exception>

namespace ordavex {

// What bounds the work of one paving besides its bisection budget.

// The most contractions of one fixed point. A box much wider than what one contraction can trim
// would otherwise take time in proportion to its width: a heading prior of many turns, with a
// vehicle that stands still, loses about pi/2 at each end per contraction, so ±1e7 rad took 6.4
// million contractions and ±1e15 would never end. Stopping early is sound (the box is only less
// narrowed than it could be). No box of the shipped scenarios comes near the cap (57 contractions
// in a whole step at most), nor one of a heading prior of up to some 2400 turns (±15 000 rad),
// even with that standing vehicle (4 contractions per turn), so their results are those of the
// uncapped loop, bit for bit.
inline constexpr int kMaxContractions = 10000;

// A step abandoned because its stop token was set: the observer is left part-way through the
// step, and the run ends with the steps finished before it.
class StepInterrupted : public std::exception {
 public:
  const char* what() const noexcept override { return "the step was interrupted"; }
};

// The stop token is given and set.
inline bool StopSet(const std::atomic<bool>* stop) {
  return stop != nullptr && stop->load(std::memory_order_relaxed);
}

// The bounds a paving is given: a stop token (none: never stopped), whose setting abandons the
// paving within a contraction, and the most contractions of one fixed point, after which a box is
// taken as it is.
struct PavingBounds {
  const std::atomic<bool>* stop = nullptr;
  int maxContractions = kMaxContractions;
};

}  // namespace ordavex
