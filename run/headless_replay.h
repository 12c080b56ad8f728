#pragma once

#include <cstddef>
#include <functional>

#include "interval/interval.h"
#include "interval/rounding.h"
#include "observer/observer.h"
#include "observer/paving.h"
#include "run/scenario_data.h"

namespace ordavex {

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
void ReplayHeadless(const ScenarioData& data, const ObserverSettings& settings, Paver& paver,
                    const ObserverStepHook& hook, Arithmetic arithmetic = Arithmetic::kReference);

}  // namespace ordavex
