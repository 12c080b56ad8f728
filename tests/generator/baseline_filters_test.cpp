#include <cmath>

#include <gtest/gtest.h>

#include "generator/particle_filter.h"
#include "generator/reference_filter.h"

namespace ordavex {
namespace {

constexpr std::array<double, 8> kPrior{0, 20, -9, 19, -4.7, -1.6, 0.5, 2.5};

SimulatedScenario Scenario(double rate, std::uint64_t seed, int steps = 400) {
  GeneratorOptions options;
  options.steps = steps;
  options.outlierRate = rate;
  options.seed = seed;
  return SimulateScenario(options);
}

double MeanError(const SimulatedScenario& s, const FilterTrack& track, std::size_t from) {
  double sum = 0.0;
  for (std::size_t k = from; k < s.records.size(); ++k) {
    sum += std::hypot(track.positions[k].x - s.records[k].x, track.positions[k].y - s.records[k].y);
  }
  return sum / static_cast<double>(s.records.size() - from);
}

// The generator's own tracks are those of the filters started at the truth: one filter, not two.
TEST(KalmanFilters, TruthStartGivesTheGeneratorsTracks) {
  const SimulatedScenario s = Scenario(0.2, 3);
  const FilterStart start = TruthStart(s.records.front(), 1.0);
  for (const auto& [variant, expected] :
       {std::pair{KalmanVariant::kEkf, &s.ekf}, {KalmanVariant::kGatedEkf, &s.gatedEkf}}) {
    const FilterTrack track = RunKalmanFilter(s, variant, start);
    ASSERT_EQ(track.positions.size(), expected->positions.size());
    for (std::size_t k = 0; k < track.positions.size(); ++k) {
      ASSERT_EQ(track.positions[k].x, expected->positions[k].x) << k;
      ASSERT_EQ(track.positions[k].covariance, expected->positions[k].covariance) << k;
    }
    EXPECT_EQ(track.skippedBearings, expected->skippedBearings);
  }
}

TEST(KalmanFilters, PriorBoxStartIsItsCentreWithAUniformSpread) {
  const FilterStart start = PriorBoxStart(kPrior);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(start.state[i], (std::array<double, 4>{10.0, 5.0, -3.15, 1.5})[i]) << i;
  }
  EXPECT_DOUBLE_EQ(start.variance[0], 400.0 / 12.0);
  EXPECT_DOUBLE_EQ(start.variance[1], 784.0 / 12.0);
  EXPECT_DOUBLE_EQ(start.variance[3], 4.0 / 12.0);
}

// Huber's weights leave the far-off bearings little pull: against uniform outliers the robust
// filter beats the plain one, and without outliers it stays as good.
TEST(KalmanFilters, HuberWeightsResistOutliersAndCostLittleWithout) {
  for (std::uint64_t seed = 1; seed <= 3; ++seed) {
    const SimulatedScenario noisy = Scenario(0.2, seed);
    const FilterStart start = TruthStart(noisy.records.front(), 1.0);
    const double plain = MeanError(noisy, RunKalmanFilter(noisy, KalmanVariant::kEkf, start), 20);
    const double huber =
        MeanError(noisy, RunKalmanFilter(noisy, KalmanVariant::kHuberEkf, start), 20);
    EXPECT_LT(huber, 0.5 * plain) << "seed " << seed;
    const SimulatedScenario clean = Scenario(0.0, seed);
    const FilterStart cleanStart = TruthStart(clean.records.front(), 1.0);
    const double plainClean =
        MeanError(clean, RunKalmanFilter(clean, KalmanVariant::kEkf, cleanStart), 20);
    const double huberClean =
        MeanError(clean, RunKalmanFilter(clean, KalmanVariant::kHuberEkf, cleanStart), 20);
    EXPECT_LT(huberClean, 1.5 * plainClean + 0.01) << "seed " << seed;
  }
}

TEST(ParticleFilter, IsAFunctionOfTheScenarioAndItsSeed) {
  const SimulatedScenario s = Scenario(0.1, 5, 150);
  ParticleFilterOptions options;
  options.particles = 200;
  options.priorBox = kPrior;
  options.seed = 9;
  const FilterTrack a = RunParticleFilter(s, options);
  const FilterTrack b = RunParticleFilter(s, options);
  options.seed = 10;
  const FilterTrack c = RunParticleFilter(s, options);
  ASSERT_EQ(a.positions.size(), s.records.size());
  bool differs = false;
  for (std::size_t k = 0; k < a.positions.size(); ++k) {
    ASSERT_EQ(a.positions[k].x, b.positions[k].x);
    ASSERT_EQ(a.positions[k].covariance, b.positions[k].covariance);
    differs = differs || a.positions[k].x != c.positions[k].x;
  }
  EXPECT_TRUE(differs);
  EXPECT_GT(a.resamplings, 0);
}

// Started at the truth without outliers, the particles follow it closely and their 3-sigma
// ellipse holds it; from the prior box they start spread over it, near its centre.
TEST(ParticleFilter, TracksTheTruthAndStartsOverThePrior) {
  const SimulatedScenario s = Scenario(0.0, 2);
  ParticleFilterOptions options;
  options.particles = 300;
  options.priorBox = kPrior;
  options.around = TruthStart(s.records.front(), 1.0);
  const FilterTrack truth = RunParticleFilter(s, options);
  EXPECT_LT(MeanError(s, truth, 20), 0.3);
  int inside = 0;
  for (std::size_t k = 20; k < s.records.size(); ++k) {
    const FilterPosition& f = truth.positions[k];
    const double dx = s.records[k].x - f.x;
    const double dy = s.records[k].y - f.y;
    const auto& p = f.covariance;
    const double det = p[0] * p[2] - p[1] * p[1];
    inside += (p[2] * dx * dx - 2.0 * p[1] * dx * dy + p[0] * dy * dy) <= 9.0 * det ? 1 : 0;
  }
  EXPECT_GT(inside, static_cast<int>(0.8 * static_cast<double>(s.records.size() - 20)));
  options.around.reset();
  options.particles = 2000;
  const FilterTrack prior = RunParticleFilter(s, options);
  // The first estimate weighs the first bearing only: a mean far from the truth but inside the
  // box, and a spread of metres.
  const FilterPosition& first = prior.positions.front();
  EXPECT_GT(first.x, kPrior[0]);
  EXPECT_LT(first.x, kPrior[1]);
  EXPECT_GT(first.covariance[0] + first.covariance[2], 1.0);
  // The heading and speed start within the first measurements' bounds.
  EXPECT_NEAR(first.heading, s.records.front().measuredHeading, MeasurementErrorBounds::heading);
  EXPECT_NEAR(first.speed, s.records.front().measuredSpeed, MeasurementErrorBounds::speed);
}

}  // namespace
}  // namespace ordavex
