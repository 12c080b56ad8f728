#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>

#include "interval/interval.h"
#include "interval/rounding.h"
#include "observer/observer.h"
#include "observer/paving.h"
#include "run/scenario_data.h"

namespace ordavex {

// A run that stopped part-way (memory ran out): the message names the step and the settings that
// asked for the memory; "info.txt" holds the steps that finished.
class RunError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a run that ran out of memory at step k says: the step and the settings that asked for the
// memory (the paving's boxes grow with bisectionLimit, the windows with m).
std::string OutOfMemoryAt(int k, const observer& obs);

// The speed, heading and bearing of record r, widened by their error bounds in the given
// arithmetic: what every step of a run measures.
struct StepMeasurements {
  interval speed;
  interval heading;
  interval bearing;
};
StepMeasurements MeasurementsOf(const ScenarioData& data, std::size_t r,
                                Arithmetic arithmetic = Arithmetic::kReference);

// Called after every step with its index, what the step did, and the observer and the context
// as the step left them.
using ObserverStepHook = std::function<void(int k, const StepOutcome& outcome, const observer&,
                                            const ScenarioContext& ctx)>;

// Replays `data` through a fresh observer with `settings` as a run does (same steps, same
// measurements, same estimates bit for bit), but draws nothing, writes no log and reads no
// file, so that many replays can run side by side. `paver` does the paving, in `arithmetic`.
// Throws RunError when memory runs out, and StepInterrupted once `stop` (a stop token) is set.
void ReplayHeadless(const ScenarioData& data, const ObserverSettings& settings, Paver& paver,
                    const ObserverStepHook& hook, Arithmetic arithmetic = Arithmetic::kReference,
                    const std::atomic<bool>* stop = nullptr);

}  // namespace ordavex
