#include "generator/generator.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/generator/scenario_text.h"

namespace ordavex {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::ParseScenarioText;
using testing::ScenarioText;

constexpr double kTwoPi = 2.0 * std::numbers::pi;

GeneratorOptions Options(std::string shape, double dt, int steps) {
  GeneratorOptions options;
  options.shape = std::move(shape);
  options.dt = dt;
  options.steps = steps;
  return options;
}

// Several tests look at the same scenario; simulate it once.
const SimulatedScenario& Simulated(const GeneratorOptions& options) {
  static std::map<std::string, SimulatedScenario> cache;
  const std::string key = GenerateCommandLine(options);
  auto found = cache.find(key);
  if (found == cache.end()) {
    found = cache.emplace(key, SimulateScenario(options)).first;
  }
  return found->second;
}

std::string Name(std::string text) {
  std::replace_if(
      text.begin(), text.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
      '_');
  return text;
}

// ---------------------------------------------------------------------------------------------
// Per shape and time step: what the records of the file say about the vehicle.

struct ShapeCase {
  std::string shape;
  double dt;
  int steps;
};

void PrintTo(const ShapeCase& c, std::ostream* os) {
  *os << c.shape << " dt " << c.dt << ", " << c.steps << " steps";
}

std::string ShapeCaseName(const ::testing::TestParamInfo<ShapeCase>& info) {
  return Name(info.param.shape + "Dt" + std::to_string(info.param.dt).substr(0, 5));
}

class GeneratedRecords : public ::testing::TestWithParam<ShapeCase> {
 protected:
  void SetUp() override {
    options_ = Options(GetParam().shape, GetParam().dt, GetParam().steps);
    options_.outlierRate = 0.2;
    parsed_ = ParseScenarioText(FormatScenario(options_, Simulated(options_)));
    ASSERT_EQ(parsed_.records.size(), static_cast<std::size_t>(options_.steps) + 3);
  }

  GeneratorOptions options_;
  ScenarioText parsed_;
};

TEST_P(GeneratedRecords, FirstLineHoldsDtAndLandmark) {
  const PlanePoint landmark = DefaultLandmark(options_.shape);
  EXPECT_EQ(parsed_.dt, options_.dt);
  EXPECT_EQ(parsed_.xLandmark, landmark.x);
  EXPECT_EQ(parsed_.yLandmark, landmark.y);
}

TEST_P(GeneratedRecords, FollowTheMotionModelBitForBit) {
  const double dt = parsed_.dt;
  for (std::size_t k = 0; k + 1 < parsed_.records.size(); ++k) {
    const ScenarioText::Record& r = parsed_.records[k];
    const ScenarioText::Record& next = parsed_.records[k + 1];
    double x = r[ScenarioText::kX];
    double y = r[ScenarioText::kY];
    double th = r[ScenarioText::kHeading];
    double v = r[ScenarioText::kSpeed];
    x = x + dt * std::cos(th) * v;
    y = y + dt * std::sin(th) * v;
    th = th + dt * r[ScenarioText::kU1];
    v = v + dt * r[ScenarioText::kU2];
    ASSERT_EQ(next[ScenarioText::kX], x) << "record " << k + 1;
    ASSERT_EQ(next[ScenarioText::kY], y) << "record " << k + 1;
    ASSERT_EQ(next[ScenarioText::kHeading], th) << "record " << k + 1;
    ASSERT_EQ(next[ScenarioText::kSpeed], v) << "record " << k + 1;
  }
}

TEST_P(GeneratedRecords, TimeIsTheRecordIndexTimesDt) {
  for (std::size_t k = 0; k < parsed_.records.size(); ++k) {
    ASSERT_EQ(parsed_.records[k][ScenarioText::kTime], static_cast<double>(k) * parsed_.dt);
  }
}

TEST_P(GeneratedRecords, NoiseStaysStrictlyInsideTheErrorBounds) {
  int inliers = 0;
  for (const ScenarioText::Record& r : parsed_.records) {
    EXPECT_LT(std::abs(r[ScenarioText::kMeasuredHeading] - r[ScenarioText::kHeading]),
              MeasurementErrorBounds::heading);
    EXPECT_LT(std::abs(r[ScenarioText::kMeasuredSpeed] - r[ScenarioText::kSpeed]),
              MeasurementErrorBounds::speed);
    const double bearing = r[ScenarioText::kMeasuredBearing];
    EXPECT_GT(bearing, -std::numbers::pi);
    EXPECT_LE(bearing, std::numbers::pi);
    const double flag = r[ScenarioText::kOutlier];
    ASSERT_TRUE(flag == 0.0 || flag == 1.0) << flag;
    if (flag == 0.0) {
      ++inliers;
      const double trueBearing = std::atan2(parsed_.yLandmark - r[ScenarioText::kY],
                                            parsed_.xLandmark - r[ScenarioText::kX]) -
                                 r[ScenarioText::kHeading];
      EXPECT_LT(std::abs(std::remainder(bearing - trueBearing, kTwoPi)),
                MeasurementErrorBounds::bearing);
    }
  }
  EXPECT_GT(inliers, 0);
}

TEST_P(GeneratedRecords, StayInsideTheShapeBounds) {
  const TrajectoryBounds bounds = ShapeTrajectoryBounds(options_.shape);
  for (const ScenarioText::Record& r : parsed_.records) {
    ASSERT_GE(r[ScenarioText::kX], bounds.xMin);
    ASSERT_LE(r[ScenarioText::kX], bounds.xMax);
    ASSERT_GE(r[ScenarioText::kY], bounds.yMin);
    ASSERT_LE(r[ScenarioText::kY], bounds.yMax);
    ASSERT_GE(r[ScenarioText::kSpeed], bounds.speedMin);
    ASSERT_LE(r[ScenarioText::kSpeed], bounds.speedMax);
  }
}

TEST_P(GeneratedRecords, EllipseIsTheRootOfNineTimesTheFilterCovariance) {
  const SimulatedScenario& scenario = Simulated(options_);
  ASSERT_EQ(scenario.records.size(), parsed_.records.size());
  for (std::size_t k = 0; k < parsed_.records.size(); ++k) {
    const ScenarioText::Record& r = parsed_.records[k];
    const double a = r[ScenarioText::kEllipseA];
    const double b = r[ScenarioText::kEllipseB];
    const double c = r[ScenarioText::kEllipseC];
    const auto& p = scenario.records[k].positionCovariance;
    // The root is symmetric positive definite, and squares to 9 P.
    ASSERT_GT(a, 0.0);
    ASSERT_GT(c, 0.0);
    ASSERT_GT(a * c - b * b, 0.0);
    const double scale = 9.0 * (p[0] + p[2]);
    EXPECT_NEAR(a * a + b * b, 9.0 * p[0], 1e-12 * scale) << "record " << k;
    EXPECT_NEAR(a * b + b * c, 9.0 * p[1], 1e-12 * scale) << "record " << k;
    EXPECT_NEAR(b * b + c * c, 9.0 * p[2], 1e-12 * scale) << "record " << k;
    EXPECT_EQ(r[ScenarioText::kRefX], scenario.records[k].refX);
    EXPECT_EQ(r[ScenarioText::kRefY], scenario.records[k].refY);
  }
}

TEST_P(GeneratedRecords, ReadBackExactlyAsSimulated) {
  const SimulatedScenario& scenario = Simulated(options_);
  for (std::size_t k = 0; k < parsed_.records.size(); ++k) {
    const ScenarioRecord& s = scenario.records[k];
    const std::array<double, ScenarioText::kLineCount> expected{s.time,
                                                                s.u1,
                                                                s.u2,
                                                                s.x,
                                                                s.y,
                                                                s.measuredHeading,
                                                                s.measuredSpeed,
                                                                s.measuredBearing,
                                                                s.heading,
                                                                s.speed,
                                                                s.refX,
                                                                s.refY,
                                                                s.outlier ? 1.0 : 0.0,
                                                                s.ellipseA,
                                                                s.ellipseB,
                                                                s.ellipseC};
    ASSERT_EQ(parsed_.records[k], expected) << "record " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, GeneratedRecords,
    ::testing::Values(ShapeCase{"loop", 0.1, 800}, ShapeCase{"loop", 0.5, 300},
                      ShapeCase{"loop", 0.013, 600}, ShapeCase{"eight", 0.1, 900},
                      ShapeCase{"eight", 0.484, 300}, ShapeCase{"zigzag", 0.1, 800},
                      ShapeCase{"zigzag", 0.4724, 300}, ShapeCase{"zigzag", 0.037, 600}),
    ShapeCaseName);

// ---------------------------------------------------------------------------------------------
// The track: periodic, inside its bounds, and the bounds inside the world window.

class TrueTrack : public ::testing::TestWithParam<std::string_view> {};

TEST_P(TrueTrack, ClosesOnItselfSoLongRunsDoNotDrift) {
  GeneratorOptions options = Options(std::string(GetParam()), 0.1, 2000);
  options.outlierRate = 0.0;
  const SimulatedScenario scenario = SimulateScenario(options);
  const ScenarioRecord& start = scenario.records.front();
  // The first return to the start position, speed and inputs.
  std::size_t period = 0;
  for (std::size_t k = 1; k < scenario.records.size() && period == 0; ++k) {
    const ScenarioRecord& r = scenario.records[k];
    if (std::hypot(r.x - start.x, r.y - start.y) < 1e-9 && std::abs(r.speed - start.speed) < 1e-9 &&
        std::abs(r.u1 - start.u1) < 1e-9 && std::abs(r.u2 - start.u2) < 1e-9) {
      period = k;
    }
  }
  ASSERT_GT(period, 0u) << "the track never returns to its start";
  // From there on the track repeats itself.
  for (std::size_t k = 0; k + period < scenario.records.size(); ++k) {
    const ScenarioRecord& first = scenario.records[k];
    const ScenarioRecord& later = scenario.records[k + period];
    ASSERT_NEAR(later.x, first.x, 1e-9) << k;
    ASSERT_NEAR(later.y, first.y, 1e-9) << k;
    ASSERT_NEAR(later.u1, first.u1, 1e-9) << k;
    ASSERT_NEAR(later.u2, first.u2, 1e-9) << k;
  }
}

TEST_P(TrueTrack, StaysInsideItsBoundsOverManyLaps) {
  // 5000 steps of 0.5 make dozens of laps.
  GeneratorOptions options = Options(std::string(GetParam()), 0.5, 5000);
  const SimulatedScenario scenario = SimulateScenario(options);
  const TrajectoryBounds bounds = ShapeTrajectoryBounds(options.shape);
  for (const ScenarioRecord& r : scenario.records) {
    ASSERT_TRUE(r.x >= bounds.xMin && r.x <= bounds.xMax && r.y >= bounds.yMin &&
                r.y <= bounds.yMax && r.speed >= bounds.speedMin && r.speed <= bounds.speedMax)
        << "at t = " << r.time << ": (" << r.x << ", " << r.y << ") speed " << r.speed;
  }
}

TEST_P(TrueTrack, BoundsLieInsideTheGuaranteedOnesAndTheWorldWindow) {
  const TrajectoryBounds shape = ShapeTrajectoryBounds(GetParam());
  const TrajectoryBounds& all = kGuaranteedTrajectoryBounds;
  EXPECT_GE(shape.xMin, all.xMin);
  EXPECT_LE(shape.xMax, all.xMax);
  EXPECT_GE(shape.yMin, all.yMin);
  EXPECT_LE(shape.yMax, all.yMax);
  EXPECT_GE(shape.speedMin, all.speedMin);
  EXPECT_LE(shape.speedMax, all.speedMax);
  EXPECT_GT(all.xMin, -5.0);
  EXPECT_LT(all.xMax, 25.0);
  EXPECT_GT(all.yMin, -10.0);
  EXPECT_LT(all.yMax, 20.0);
  EXPECT_GT(all.speedMin, 0.5);
  EXPECT_LT(all.speedMax, 3.0);
}

TEST_P(TrueTrack, DefaultLandmarkStaysClearOfTheTrack) {
  const SimulatedScenario scenario = SimulateScenario(Options(std::string(GetParam()), 0.1, 1000));
  double closest = 1e9;
  for (const ScenarioRecord& r : scenario.records) {
    closest = std::min(closest, std::hypot(r.x - scenario.landmark.x, r.y - scenario.landmark.y));
  }
  EXPECT_GT(closest, 3.0);
}

TEST_P(TrueTrack, ReferenceFilterKeepsTheTruthInItsEllipseWithoutOutliers) {
  GeneratorOptions options = Options(std::string(GetParam()), 0.1, 1500);
  options.outlierRate = 0.0;
  const SimulatedScenario scenario = SimulateScenario(options);
  std::size_t inside = 0;
  for (const ScenarioRecord& r : scenario.records) {
    const auto& p = r.positionCovariance;
    const double dx = r.x - r.refX;
    const double dy = r.y - r.refY;
    // Squared Mahalanobis distance; 9 is the 3-sigma ellipse.
    const double distance2 =
        (p[2] * dx * dx - 2.0 * p[1] * dx * dy + p[0] * dy * dy) / (p[0] * p[2] - p[1] * p[1]);
    inside += distance2 <= 9.0 ? 1 : 0;
  }
  EXPECT_GE(static_cast<double>(inside), 0.97 * static_cast<double>(scenario.records.size()));
}

TEST_P(TrueTrack, EveryNumberIsFiniteEvenWithOnlyOutliers) {
  GeneratorOptions options = Options(std::string(GetParam()), 0.1, 600);
  options.outlierRate = 1.0;
  const SimulatedScenario scenario = SimulateScenario(options);
  for (const ScenarioRecord& r : scenario.records) {
    ASSERT_TRUE(r.outlier);
    for (double value : {r.refX, r.refY, r.ellipseA, r.ellipseB, r.ellipseC, r.measuredBearing}) {
      ASSERT_TRUE(std::isfinite(value)) << "at t = " << r.time;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, TrueTrack,
                         ::testing::ValuesIn(kScenarioShapes.begin(), kScenarioShapes.end()),
                         [](const auto& row) { return std::string(row.param); });

// ---------------------------------------------------------------------------------------------
// Outliers: their rate and their bursts.

struct OutlierCase {
  double rate;
  int burstLength;
};

void PrintTo(const OutlierCase& c, std::ostream* os) {
  *os << "rate " << c.rate << ", bursts of " << c.burstLength;
}

class Outliers : public ::testing::TestWithParam<OutlierCase> {
 protected:
  void SetUp() override {
    GeneratorOptions options = Options("loop", 0.1, 20000);
    options.outlierRate = GetParam().rate;
    options.burstLength = GetParam().burstLength;
    options.seed = 7;
    for (const ScenarioRecord& r : Simulated(options).records) {
      flags_.push_back(r.outlier);
    }
  }

  // Lengths of the runs of outliers, without a run cut off by the end of the file.
  std::vector<int> RunLengths() const {
    std::vector<int> runs;
    int run = 0;
    for (bool flag : flags_) {
      if (flag) {
        ++run;
      } else if (run > 0) {
        runs.push_back(run);
        run = 0;
      }
    }
    return runs;
  }

  std::vector<bool> flags_;
};

TEST_P(Outliers, RateMatchesTheRequestedOne) {
  const double n = static_cast<double>(flags_.size());
  const double rate = static_cast<double>(std::count(flags_.begin(), flags_.end(), true)) / n;
  const double p = GetParam().rate;
  // Bursts correlate neighbouring steps; 2L - 1 over-covers that variance.
  const double sigma = std::sqrt(p * (1.0 - p) * (2.0 * GetParam().burstLength - 1.0) / n);
  EXPECT_NEAR(rate, p, 5.0 * sigma + 1e-12);
}

TEST_P(Outliers, ComeInRunsOfWholeBursts) {
  const int length = GetParam().burstLength;
  const std::vector<int> runs = RunLengths();
  if (GetParam().rate == 0.0 || GetParam().rate == 1.0) {
    EXPECT_TRUE(runs.empty());
    return;
  }
  ASSERT_FALSE(runs.empty());
  int exact = 0;
  for (int run : runs) {
    // Two bursts may follow each other without a gap.
    EXPECT_EQ(run % length, 0) << "run of " << run;
    exact += run == length ? 1 : 0;
  }
  if (length > 1) {
    EXPECT_GE(exact, static_cast<int>(0.8 * static_cast<double>(runs.size())));
  }
}

std::string OutlierCaseName(const ::testing::TestParamInfo<OutlierCase>& info) {
  return "Rate" + std::to_string(static_cast<int>(std::lround(info.param.rate * 100))) + "Burst" +
         std::to_string(info.param.burstLength);
}

INSTANTIATE_TEST_SUITE_P(RatesAndBursts, Outliers,
                         ::testing::Values(OutlierCase{0.0, 1}, OutlierCase{0.1, 1},
                                           OutlierCase{0.3, 1}, OutlierCase{1.0, 1},
                                           OutlierCase{0.1, 5}, OutlierCase{0.25, 3},
                                           OutlierCase{0.05, 20}, OutlierCase{1.0, 4}),
                         OutlierCaseName);

TEST(OutlierBearings, AreUniformOverTheCircle) {
  GeneratorOptions options = Options("loop", 0.1, 8000);
  options.outlierRate = 0.3;
  std::vector<double> bearings;
  for (const ScenarioRecord& r : SimulateScenario(options).records) {
    if (r.outlier) {
      bearings.push_back(r.measuredBearing);
    }
  }
  ASSERT_GT(bearings.size(), 2000u);
  // Four quarters of the circle, each with about a quarter of the outliers.
  std::array<double, 4> counts{};
  for (double b : bearings) {
    ASSERT_GT(b, -std::numbers::pi);
    ASSERT_LE(b, std::numbers::pi);
    const auto quarter = static_cast<std::size_t>(
        std::min(3.0, std::floor((b + std::numbers::pi) / (std::numbers::pi / 2.0))));
    ++counts[quarter];
  }
  const double n = static_cast<double>(bearings.size());
  for (double count : counts) {
    EXPECT_NEAR(count / n, 0.25, 5.0 * std::sqrt(0.25 * 0.75 / n));
  }
}

// ---------------------------------------------------------------------------------------------
// Reproducibility.

TEST(GeneratorDeterminism, SameOptionsGiveTheSameText) {
  GeneratorOptions options = Options("zigzag", 0.1, 300);
  options.burstLength = 3;
  EXPECT_EQ(GenerateScenario(options), GenerateScenario(options));
}

TEST(GeneratorDeterminism, AnotherSeedGivesOtherNoiseAndOutliers) {
  GeneratorOptions options = Options("loop", 0.1, 300);
  const SimulatedScenario first = SimulateScenario(options);
  options.seed = 2;
  const SimulatedScenario second = SimulateScenario(options);
  int sameHeading = 0;
  int sameFlags = 0;
  for (std::size_t k = 0; k < first.records.size(); ++k) {
    // The true track does not depend on the seed.
    ASSERT_EQ(first.records[k].x, second.records[k].x);
    sameHeading += first.records[k].measuredHeading == second.records[k].measuredHeading ? 1 : 0;
    sameFlags += first.records[k].outlier == second.records[k].outlier ? 1 : 0;
  }
  EXPECT_EQ(sameHeading, 0);
  EXPECT_LT(sameFlags, static_cast<int>(first.records.size()));
}

TEST(GeneratorDeterminism, OutlierSettingsLeaveTheMeasurementNoiseAlone) {
  GeneratorOptions options = Options("eight", 0.1, 300);
  options.outlierRate = 0.0;
  const SimulatedScenario clean = SimulateScenario(options);
  options.outlierRate = 0.4;
  options.burstLength = 6;
  const SimulatedScenario noisy = SimulateScenario(options);
  for (std::size_t k = 0; k < clean.records.size(); ++k) {
    ASSERT_EQ(clean.records[k].measuredHeading, noisy.records[k].measuredHeading);
    ASSERT_EQ(clean.records[k].measuredSpeed, noisy.records[k].measuredSpeed);
    if (!noisy.records[k].outlier) {
      ASSERT_EQ(clean.records[k].measuredBearing, noisy.records[k].measuredBearing);
    }
  }
}

// The noise must come from the standard engine, whose output the C++ standard fixes, through
// the generator's own mapping onto [0, 1): library distributions differ between implementations.
TEST(GeneratorDeterminism, NoiseIsDrawnFromTheStandardEngine) {
  GeneratorOptions options = Options("loop", 0.1, 10);
  options.seed = 12345;
  const SimulatedScenario scenario = SimulateScenario(options);
  std::mt19937_64 engine(options.seed);
  for (std::size_t k = 0; k < 3; ++k) {
    const ScenarioRecord& r = scenario.records[k];
    const auto draw = [&engine](double halfWidth) {
      return halfWidth * (2.0 * (static_cast<double>(engine() >> 11) * 0x1.0p-53) - 1.0);
    };
    EXPECT_EQ(r.measuredHeading, r.heading + draw(0.8 * MeasurementErrorBounds::heading));
    EXPECT_EQ(r.measuredSpeed, r.speed + draw(0.8 * MeasurementErrorBounds::speed));
    engine();  // the bearing's draw
  }
}

// ---------------------------------------------------------------------------------------------
// The drift model: the truth 0.99 of the process noise off the motion model at every step, the
// same way for a block of steps, and the measurements at the edges of the noise band, leaning
// the same way for the block.

class DriftingRecords : public ::testing::TestWithParam<ShapeCase> {
 protected:
  void SetUp() override {
    options_ = Options(GetParam().shape, GetParam().dt, GetParam().steps);
    options_.noiseModel = "drift";
    options_.noiseFraction = 0.99;
    options_.outlierRate = 0.1;
    parsed_ = ParseScenarioText(FormatScenario(options_, Simulated(options_)));
  }

  GeneratorOptions options_;
  ScenarioText parsed_;
};

// The offset of record k + 1 from the Euler step of record k, per component.
std::array<double, 4> DriftOf(const ScenarioText::Record& r, const ScenarioText::Record& next,
                              double dt) {
  using T = ScenarioText;
  return {next[T::kX] - (r[T::kX] + dt * std::cos(r[T::kHeading]) * r[T::kSpeed]),
          next[T::kY] - (r[T::kY] + dt * std::sin(r[T::kHeading]) * r[T::kSpeed]),
          next[T::kHeading] - (r[T::kHeading] + dt * r[T::kU1]),
          next[T::kSpeed] - (r[T::kSpeed] + dt * r[T::kU2])};
}

TEST_P(DriftingRecords, DriftBy099OfTheProcessNoiseTheSameWayForABlock) {
  const double dt = parsed_.dt;
  const double step = kDriftShare * kProcessNoiseHalfWidth * dt;
  std::array<double, 4> sign{};
  int flips = 0;
  for (std::size_t k = 0; k + 1 < parsed_.records.size(); ++k) {
    const std::array<double, 4> drift = DriftOf(parsed_.records[k], parsed_.records[k + 1], dt);
    for (std::size_t i = 0; i < 4; ++i) {
      // 0.99 of the bound up to the rounding of a step, and never beyond the bound.
      ASSERT_NEAR(std::abs(drift[i]), step, 1e-12) << "record " << k << ", component " << i;
      ASSERT_LT(std::abs(drift[i]), kProcessNoiseHalfWidth * dt);
      const double s = drift[i] > 0 ? 1.0 : -1.0;
      if (k % kDriftBlockSteps == 0) {
        flips += k > 0 && s != sign[i] ? 1 : 0;
        sign[i] = s;
      }
      ASSERT_EQ(s, sign[i]) << "record " << k << ", component " << i;
    }
  }
  if (parsed_.records.size() > 4 * kDriftBlockSteps) {
    EXPECT_GT(flips, 0);
  }
}

TEST_P(DriftingRecords, MeasureAtTheEdgesOfTheNoiseBandLeaningTheSameWayForABlock) {
  using T = ScenarioText;
  std::array<double, 3> sign{};
  for (std::size_t k = 0; k < parsed_.records.size(); ++k) {
    const T::Record& r = parsed_.records[k];
    std::array<double, 3> error{r[T::kMeasuredHeading] - r[T::kHeading],
                                r[T::kMeasuredSpeed] - r[T::kSpeed], 0.0};
    const std::array<double, 3> bound{MeasurementErrorBounds::heading,
                                      MeasurementErrorBounds::speed,
                                      MeasurementErrorBounds::bearing};
    const bool outlier = r[T::kOutlier] == 1.0;
    if (!outlier) {
      const double trueBearing =
          std::atan2(parsed_.yLandmark - r[T::kY], parsed_.xLandmark - r[T::kX]) - r[T::kHeading];
      error[2] = std::remainder(r[T::kMeasuredBearing] - trueBearing, kTwoPi);
    }
    if (k % kDriftBlockSteps == 0) {
      sign = {};
    }
    for (std::size_t j = 0; j < 3; ++j) {
      if (j == 2 && outlier) {
        continue;
      }
      ASSERT_NEAR(std::abs(error[j]), options_.noiseFraction * bound[j], 1e-12 + 1e-9 * bound[j])
          << "record " << k << ", measurement " << j;
      ASSERT_LT(std::abs(error[j]), bound[j]);
      const double s = error[j] > 0 ? 1.0 : -1.0;
      if (sign[j] == 0.0) {
        sign[j] = s;
      }
      ASSERT_EQ(s, sign[j]) << "record " << k << ", measurement " << j;
    }
  }
}

TEST_P(DriftingRecords, StayInsideTheBoundsTheFileStates) {
  const TrajectoryBounds shape = ShapeTrajectoryBounds(options_.shape);
  const double allowance = DriftAllowance(options_.dt);
  std::string comments;
  for (const std::string& line : parsed_.comments) {
    comments += line + "\n";
  }
  EXPECT_THAT(comments, HasSubstr("--noise-model drift"));
  EXPECT_THAT(comments, HasSubstr("% noise: drift: the truth moves 0.99 times the process noise"));
  for (const ScenarioText::Record& r : parsed_.records) {
    ASSERT_GE(r[ScenarioText::kX], shape.xMin - allowance);
    ASSERT_LE(r[ScenarioText::kX], shape.xMax + allowance);
    ASSERT_GE(r[ScenarioText::kY], shape.yMin - allowance);
    ASSERT_LE(r[ScenarioText::kY], shape.yMax + allowance);
    ASSERT_GE(r[ScenarioText::kSpeed], shape.speedMin);
    ASSERT_LE(r[ScenarioText::kSpeed], shape.speedMax);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, DriftingRecords,
    ::testing::Values(ShapeCase{"loop", 0.1, 3000}, ShapeCase{"loop", 0.5, 5000},
                      ShapeCase{"eight", 0.1, 3000}, ShapeCase{"eight", 0.5, 5000},
                      ShapeCase{"zigzag", 0.1, 3000}, ShapeCase{"zigzag", 0.5, 5000},
                      ShapeCase{"zigzag", 0.013, 2000}),
    ShapeCaseName);

TEST(DriftModel, LeavesTheUniformFilesAsTheyWere) {
  GeneratorOptions options = Options("loop", 0.1, 200);
  const std::string uniform = GenerateScenario(options);
  options.noiseModel = "uniform";
  EXPECT_EQ(GenerateScenario(options), uniform);
  EXPECT_THAT(uniform, Not(HasSubstr("noise-model")));
  options.noiseModel = "drift";
  const std::string drift = GenerateScenario(options);
  EXPECT_NE(drift, uniform);
  // Another seed, other signs.
  options.seed = 2;
  EXPECT_NE(GenerateScenario(options), drift);
}

// ---------------------------------------------------------------------------------------------
// The text around the records.

TEST(GeneratorText, StartsWithCommentsThatSayHowItWasMade) {
  GeneratorOptions options = Options("eight", 0.1, 5);
  options.seed = 99;
  const std::string text = GenerateScenario(options);
  const ScenarioText parsed = ParseScenarioText(text);
  ASSERT_FALSE(parsed.comments.empty());
  EXPECT_EQ(text.front(), '%');
  std::string comments;
  for (const std::string& line : parsed.comments) {
    comments += line + "\n";
  }
  EXPECT_THAT(comments, HasSubstr("ordavex-cli generate --shape eight --steps 5 --dt 0.1"));
  EXPECT_THAT(comments, HasSubstr("--seed 99"));
  EXPECT_EQ(parsed.records.size(), 8u);
}

TEST(GeneratorText, LinesStayWellWithinTheReadersLimitWhateverTheOptions) {
  GeneratorOptions options = Options("zigzag", 0.10000000000000003, 1);
  options.landmark = PlanePoint{-1.2345678901234567e-300, 9.876543210987654e+300};
  options.outlierRate = 0.12345678901234568;
  options.burstLength = 2147483647;
  options.seed = 18446744073709551615ULL;
  options.noiseFraction = 0.12345678901234568;
  options.initialPositionSigma = 1.2345678901234567e-200;
  const ScenarioText parsed = ParseScenarioText(GenerateScenario(options));
  EXPECT_LT(parsed.longestLine, 255u);
  EXPECT_EQ(parsed.xLandmark, options.landmark->x);
  EXPECT_EQ(parsed.yLandmark, options.landmark->y);
}

// Notes come right after the first comment line, are comments to the reader, and the longest
// allowed note keeps every line within the readers' limit.
TEST(GeneratorText, NotesAreCommentLinesBelowTheTitle) {
  GeneratorOptions options = Options("eight", 0.1, 2);
  options.notes = {"Scenario 7: what it shows", std::string(kMaxNoteLength, 'n')};
  const std::string text = GenerateScenario(options);
  EXPECT_EQ(text.find("% Scenario 7: what it shows\n% " + options.notes[1] + "\n% made by:"),
            text.find('\n') + 1);
  const ScenarioText parsed = ParseScenarioText(text);
  EXPECT_LT(parsed.longestLine, 255u);
  EXPECT_EQ(parsed.records.size(), 5u);
  options.notes.clear();
  EXPECT_EQ(ParseScenarioText(GenerateScenario(options)).records[4], parsed.records[4]);
}

TEST(GeneratorText, OneStepMakesFourRecords) {
  const ScenarioText parsed = ParseScenarioText(GenerateScenario(Options("loop", 0.1, 1)));
  EXPECT_EQ(parsed.records.size(), 4u);
}

TEST(GeneratorText, GivenLandmarkReplacesTheShapesOwn) {
  GeneratorOptions options = Options("loop", 0.1, 3);
  options.landmark = PlanePoint{-3.5, 17.25};
  const ScenarioText parsed = ParseScenarioText(GenerateScenario(options));
  EXPECT_EQ(parsed.xLandmark, -3.5);
  EXPECT_EQ(parsed.yLandmark, 17.25);
}

// ---------------------------------------------------------------------------------------------
// The two reference filters.

double SquaredMahalanobis(const FilterPosition& f, double x, double y) {
  const auto& p = f.covariance;
  const double dx = x - f.x;
  const double dy = y - f.y;
  return (p[2] * dx * dx - 2.0 * p[1] * dx * dy + p[0] * dy * dy) / (p[0] * p[2] - p[1] * p[1]);
}

struct FilterScore {
  double meanError = 0.0;
  double insideShare = 0.0;
};

FilterScore Score(const SimulatedScenario& scenario, const FilterTrack& track) {
  FilterScore score;
  for (std::size_t k = 0; k < scenario.records.size(); ++k) {
    const ScenarioRecord& r = scenario.records[k];
    const FilterPosition& f = track.positions[k];
    score.meanError += std::hypot(f.x - r.x, f.y - r.y);
    score.insideShare += SquaredMahalanobis(f, r.x, r.y) <= 9.0 ? 1.0 : 0.0;
  }
  score.meanError /= static_cast<double>(scenario.records.size());
  score.insideShare /= static_cast<double>(scenario.records.size());
  return score;
}

class ReferenceFilters : public ::testing::TestWithParam<std::string_view> {};

TEST_P(ReferenceFilters, GatedFilterSkipsHardlyAnyBearingWithoutOutliers) {
  GeneratorOptions options = Options(std::string(GetParam()), 0.1, 1500);
  options.outlierRate = 0.0;
  const SimulatedScenario scenario = SimulateScenario(options);
  EXPECT_EQ(scenario.ekf.skippedBearings, 0);
  EXPECT_LE(scenario.gatedEkf.skippedBearings, 15);
  EXPECT_GE(Score(scenario, scenario.gatedEkf).insideShare, 0.97);
}

TEST_P(ReferenceFilters, GatedFilterBeatsThePlainOneOnBursts) {
  GeneratorOptions options = Options(std::string(GetParam()), 0.1, 1000);
  options.outlierRate = 0.1;
  options.burstLength = 4;
  options.seed = 3;
  const SimulatedScenario scenario = SimulateScenario(options);
  const FilterScore plain = Score(scenario, scenario.ekf);
  const FilterScore gated = Score(scenario, scenario.gatedEkf);
  EXPECT_LT(gated.meanError, 0.5 * plain.meanError);
  EXPECT_GT(gated.insideShare, plain.insideShare);
  const auto outliers = std::count_if(scenario.records.begin(), scenario.records.end(),
                                      [](const ScenarioRecord& r) { return r.outlier; });
  // Most outliers are skipped; a random bearing close to the true one may pass the gate.
  EXPECT_GE(scenario.gatedEkf.skippedBearings, outliers * 3 / 4);
  EXPECT_LE(scenario.gatedEkf.skippedBearings, outliers + 20);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ReferenceFilters,
                         ::testing::ValuesIn(kScenarioShapes.begin(), kScenarioShapes.end()),
                         [](const auto& row) { return std::string(row.param); });

TEST(ReferenceLines, CarryTheChosenFilterAndNothingElseChanges) {
  GeneratorOptions plain = Options("eight", 0.1, 300);
  plain.burstLength = 3;
  GeneratorOptions gated = plain;
  gated.reference = "gated-ekf";
  const SimulatedScenario a = SimulateScenario(plain);
  const SimulatedScenario b = SimulateScenario(gated);
  ASSERT_EQ(a.records.size(), b.records.size());
  std::size_t differing = 0;
  for (std::size_t k = 0; k < a.records.size(); ++k) {
    const ScenarioRecord& ra = a.records[k];
    const ScenarioRecord& rb = b.records[k];
    EXPECT_EQ(ra.refX, a.ekf.positions[k].x);
    EXPECT_EQ(ra.positionCovariance, a.ekf.positions[k].covariance);
    EXPECT_EQ(rb.refX, b.gatedEkf.positions[k].x);
    EXPECT_EQ(rb.refY, b.gatedEkf.positions[k].y);
    EXPECT_EQ(rb.positionCovariance, b.gatedEkf.positions[k].covariance);
    // Both simulations run both filters on the same data.
    EXPECT_EQ(a.gatedEkf.positions[k].x, b.gatedEkf.positions[k].x);
    EXPECT_EQ(ra.measuredBearing, rb.measuredBearing);
    EXPECT_EQ(ra.outlier, rb.outlier);
    differing += ra.refX != rb.refX ? 1 : 0;
  }
  EXPECT_GT(differing, 0u);
}

TEST(ReferenceLines, CommentsNameTheGatedFilterAndItsCommand) {
  GeneratorOptions options = Options("loop", 0.1, 5);
  EXPECT_THAT(GenerateCommandLine(options), ::testing::Not(HasSubstr("--reference")));
  EXPECT_THAT(GenerateScenario(options), HasSubstr("without outlier rejection"));
  options.reference = "gated-ekf";
  EXPECT_THAT(GenerateCommandLine(options), HasSubstr(" --reference gated-ekf"));
  const std::string text = GenerateScenario(options);
  EXPECT_THAT(text, HasSubstr("--reference gated-ekf --output FILE"));
  EXPECT_THAT(text, HasSubstr("squared exceeds 6.635"));
}

// ---------------------------------------------------------------------------------------------
// Unusable options.

struct BadOptionCase {
  std::string name;
  GeneratorOptions options;
  std::string message;
};

void PrintTo(const BadOptionCase& c, std::ostream* os) {
  *os << c.name;
}

class BadOptions : public ::testing::TestWithParam<BadOptionCase> {};

TEST_P(BadOptions, AreRefusedWithAClearMessage) {
  const auto problem = ValidateOptions(GetParam().options);
  ASSERT_TRUE(problem.has_value());
  EXPECT_THAT(*problem, HasSubstr(GetParam().message));
  EXPECT_THROW(SimulateScenario(GetParam().options), std::invalid_argument);
}

BadOptionCase Bad(std::string name, std::string message, void (*change)(GeneratorOptions&)) {
  GeneratorOptions options = Options("loop", 0.1, 100);
  change(options);
  return {std::move(name), options, std::move(message)};
}

INSTANTIATE_TEST_SUITE_P(
    Options, BadOptions,
    ::testing::Values(
        Bad("UnknownShape", "unknown shape 'circle' (choose loop, eight or zigzag)",
            [](GeneratorOptions& o) { o.shape = "circle"; }),
        Bad("NoSteps", "steps must be between 1 and 1000000, got 0",
            [](GeneratorOptions& o) { o.steps = 0; }),
        Bad("TooManySteps", "steps must be between",
            [](GeneratorOptions& o) { o.steps = 1000001; }),
        Bad("ZeroDt", "dt must lie in [0.001, 0.5], got 0",
            [](GeneratorOptions& o) { o.dt = 0.0; }),
        Bad("NegativeDt", "dt must lie in", [](GeneratorOptions& o) { o.dt = -0.1; }),
        Bad("NanDt", "dt must lie in", [](GeneratorOptions& o) { o.dt = std::nan(""); }),
        Bad("LargeDt", "dt must lie in", [](GeneratorOptions& o) { o.dt = 0.6; }),
        Bad("NegativeRate", "outlier rate must lie in [0, 1], got -0.1",
            [](GeneratorOptions& o) { o.outlierRate = -0.1; }),
        Bad("RateAboveOne", "outlier rate must lie in [0, 1], got 1.5",
            [](GeneratorOptions& o) { o.outlierRate = 1.5; }),
        Bad("NanRate", "outlier rate", [](GeneratorOptions& o) { o.outlierRate = std::nan(""); }),
        Bad("NoBurst", "burst length must be at least 1, got 0",
            [](GeneratorOptions& o) { o.burstLength = 0; }),
        Bad("NoiseOnTheBound", "noise fraction must lie in [0, 0.99], got 1",
            [](GeneratorOptions& o) { o.noiseFraction = 1.0; }),
        Bad("NegativeNoise", "noise fraction", [](GeneratorOptions& o) { o.noiseFraction = -0.1; }),
        Bad("ZeroSigma", "initial position sigma must be positive",
            [](GeneratorOptions& o) { o.initialPositionSigma = 0.0; }),
        Bad("InfiniteLandmark", "the landmark must have finite coordinates",
            [](GeneratorOptions& o) {
              o.landmark = PlanePoint{HUGE_VAL, 0.0};
            }),
        Bad("EmptyNote", "note 2 is empty",
            [](GeneratorOptions& o) {
              o.notes = {"x", ""};
            }),
        Bad("LongNote", "note 1 is 201 characters long, at most 200 are allowed",
            [](GeneratorOptions& o) { o.notes = {std::string(201, 'x')}; }),
        Bad("LineBreakInNote", "note 1: character 10 at position 4 is not allowed",
            [](GeneratorOptions& o) { o.notes = {"two\nlines"}; }),
        Bad("UnknownNoiseModel", "unknown noise model 'normal' (choose uniform or drift)",
            [](GeneratorOptions& o) { o.noiseModel = "normal"; }),
        Bad("UnknownReference", "unknown reference filter 'ukf' (choose ekf or gated-ekf)",
            [](GeneratorOptions& o) { o.reference = "ukf"; }),
        Bad("NonAsciiNote", "note 1: character 195 at position 1 is not allowed",
            [](GeneratorOptions& o) { o.notes = {"\xC3\xA9t\xC3\xA9"}; })),
    [](const auto& row) { return row.param.name; });

}  // namespace
}  // namespace ordavex
