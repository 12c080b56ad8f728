#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "generator/generator.h"
#include "generator/reference_filter.h"

namespace ordavex {

// A bootstrap particle filter beside the Kalman filters, with the same motion model and
// measurement errors: the particles move by the Euler step plus process noise uniform within the
// set estimator's bound (dt * 0.02 on every component), and are weighted by Gaussian likelihoods
// of the heading, speed and bearing with the Kalman filters' variances (errors uniform over their
// bounds). When the effective number of particles falls below half of them, they are resampled
// (systematic resampling) and roughened: every component moves by a Gaussian of
// kRougheningFactor times the particles' spread in it times N^(-1/4), which keeps resampled
// copies apart.
struct ParticleFilterOptions {
  int particles = 500;
  std::uint64_t seed = 1;
  // The prior box (lower then upper bound of x, y, heading and speed). The particles start
  // uniform over its x and y, and over its heading and speed within the first measurements'
  // error bounds (importance sampling from the first heading and speed, which a uniform prior
  // allows: the bounds hold the truth, and the first weights then take the likelihoods as usual).
  std::array<double, 8> priorBox{};
  // Set: the particles start Gaussian around this start instead (the truth start).
  std::optional<FilterStart> around;
};

inline constexpr int kMaxParticles = 100000;
inline constexpr double kRougheningFactor = 0.2;

// Runs the filter over the records, as RunKalmanFilter: one estimate (the particles' weighted
// mean and covariance) per record after its measurements. FilterTrack::resamplings counts the
// resamplings. The numbers are a function of the scenario and the options alone.
FilterTrack RunParticleFilter(const SimulatedScenario& scenario,
                              const ParticleFilterOptions& options);

}  // namespace ordavex
