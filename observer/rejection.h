#pragma once

#include <vector>

#include "draw/vehicle.h"
#include "interval/box.h"
#include "interval/rounding.h"

namespace ordavex {

class observer;

// For each bearing of the observer's window (oldest first), whether the estimate rejects it: the
// estimate X, taken back to the bearing's time through the motion model, contracted by that
// bearing alone and carried forward again to the current time (intersected with the
// back-propagated boxes on the way, as ContractMeasurements does for one measurement), comes out
// empty. The windows must hold m entries; X must have dimension 4 (an empty X rejects every
// bearing). Only reads: the estimate is not changed. The arithmetic should be the one the
// estimate was computed with.
std::vector<bool> RejectedBearings(const observer& obs, double dt, const Landmark& landmark,
                                   const box& X, Arithmetic arithmetic = Arithmetic::kReference);

}  // namespace ordavex
