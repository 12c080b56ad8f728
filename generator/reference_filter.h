#pragma once

#include <array>
#include <string_view>

#include "generator/generator.h"

namespace ordavex {

// The Kalman filters that run beside the set estimate on a scenario's measurements, all on
// (x, y, heading, speed) with the estimator's Euler motion model, its process noise as a
// variance (dt * 0.02)^2 / 3 per component, and the heading, speed and bearing measurements
// with the variances of errors spread uniformly over their bounds.
//  kEkf:      takes every bearing at face value;
//  kGatedEkf: skips a bearing whose normalised innovation squared exceeds kBearingGate;
//  kHuberEkf: weighs every innovation component by Huber's function of its normalised size
//             (weight 1 up to kHuberThreshold standard deviations, threshold / size beyond),
//             which widens the noise of a far-off measurement instead of dropping it.
enum class KalmanVariant { kEkf, kGatedEkf, kHuberEkf };

// Huber's threshold for 95 % efficiency under Gaussian noise.
inline constexpr double kHuberThreshold = 1.345;

// Variances the filters assume for the measurement errors: uniform over the whole bound.
inline constexpr double kHeadingErrorVariance =
    MeasurementErrorBounds::heading * MeasurementErrorBounds::heading / 3.0;
inline constexpr double kSpeedErrorVariance =
    MeasurementErrorBounds::speed * MeasurementErrorBounds::speed / 3.0;
inline constexpr double kBearingErrorVariance =
    MeasurementErrorBounds::bearing * MeasurementErrorBounds::bearing / 3.0;

// Where a filter starts: the state (x, y, heading, speed) and the variances of a diagonal
// covariance.
struct FilterStart {
  std::array<double, 4> state{};
  std::array<double, 4> variance{};
};

// The generator's start: the true first state, sigma in x and y, the heading and speed error
// variances in heading and speed.
FilterStart TruthStart(const ScenarioRecord& first, double positionSigma);
// The start from a prior box (lower then upper bound of x, y, heading and speed): its centre,
// and the variances of a uniform spread over it (width^2 / 12).
FilterStart PriorBoxStart(const std::array<double, 8>& bounds);

// Runs the filter over the records' measurements: at each record it takes the heading, speed and
// bearing, keeps its estimate, then predicts with the record's inputs. One position per record.
FilterTrack RunKalmanFilter(const SimulatedScenario& scenario, KalmanVariant variant,
                            const FilterStart& start);

}  // namespace ordavex
