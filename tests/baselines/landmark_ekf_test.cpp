#include "baselines/landmark_ekf.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "baselines/filter_score.h"
#include "generator/landmark_generator.h"

namespace ordavex {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// ---------------------------------------------------------------------------------------------
// The Jacobians against central differences.

struct MotionCase {
  const char* name;
  double theta, v, omega, h;
};

class UnicycleJacobians : public ::testing::TestWithParam<MotionCase> {};

TEST_P(UnicycleJacobians, MatchCentralDifferences) {
  const MotionCase& c = GetParam();
  const Eigen::Vector3d pose(1.5, -2.0, c.theta);
  const UnicycleStep step = MoveUnicycle(pose, c.v, c.omega, c.h);
  constexpr double d = 1e-6;
  for (int j = 0; j < 3; ++j) {
    Eigen::Vector3d up = pose;
    Eigen::Vector3d down = pose;
    up(j) += d;
    down(j) -= d;
    const Eigen::Vector3d column =
        (MoveUnicycle(up, c.v, c.omega, c.h).pose - MoveUnicycle(down, c.v, c.omega, c.h).pose) /
        (2 * d);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(step.G(i, j), column(i), 1e-7) << "G(" << i << ", " << j << ")";
    }
  }
  const Eigen::Vector3d byV = (MoveUnicycle(pose, c.v + d, c.omega, c.h).pose -
                               MoveUnicycle(pose, c.v - d, c.omega, c.h).pose) /
                              (2 * d);
  const Eigen::Vector3d byOmega = (MoveUnicycle(pose, c.v, c.omega + d, c.h).pose -
                                   MoveUnicycle(pose, c.v, c.omega - d, c.h).pose) /
                                  (2 * d);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(step.V(i, 0), byV(i), 1e-7) << "V(" << i << ", v)";
    EXPECT_NEAR(step.V(i, 1), byOmega(i), 1e-7) << "V(" << i << ", omega)";
  }
  // The arc itself: the heading turns by ω h, and the distance is the chord of the arc.
  EXPECT_NEAR(step.pose(2) - pose(2), c.omega * c.h, 1e-15);
  const double chord = std::hypot(step.pose(0) - pose(0), step.pose(1) - pose(1));
  const double expected = c.omega == 0.0
                              ? std::fabs(c.v) * c.h
                              : std::fabs(2.0 * c.v / c.omega * std::sin(0.5 * c.omega * c.h));
  EXPECT_NEAR(chord, expected, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Inputs, UnicycleJacobians,
                         ::testing::Values(MotionCase{"Straight", 0.3, 1.2, 0.0, 0.1},
                                           MotionCase{"Standing", 2.0, 0.0, 0.7, 0.1},
                                           MotionCase{"GentleTurn", -1.0, 0.5, 0.2, 0.1},
                                           MotionCase{"TinyTurn", 3.0, 0.5, 1e-7, 0.1},
                                           MotionCase{"Backwards", 1.0, -0.8, -0.5, 0.05},
                                           MotionCase{"HalfTurnInOneStep", 0.0, 1.0, 3.0, 1.0}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST(RangeBearingJacobian, MatchesCentralDifferencesAndTheBearingIsRelativeToTheHeading) {
  const Eigen::Vector3d pose(1.0, 2.0, 3.0);
  const RangeBearing rb = PredictRangeBearing(pose, -2.0, 6.0);
  EXPECT_DOUBLE_EQ(rb.z(0), 5.0);
  EXPECT_NEAR(rb.z(1), std::remainder(std::atan2(4.0, -3.0) - 3.0, kTwoPi), 1e-15);
  constexpr double d = 1e-6;
  for (int j = 0; j < 3; ++j) {
    Eigen::Vector3d up = pose;
    Eigen::Vector3d down = pose;
    up(j) += d;
    down(j) -= d;
    const Eigen::Vector2d column =
        (PredictRangeBearing(up, -2.0, 6.0).z - PredictRangeBearing(down, -2.0, 6.0).z) / (2 * d);
    EXPECT_NEAR(rb.H(0, j), column(0), 1e-8);
    EXPECT_NEAR(rb.H(1, j), column(1), 1e-8);
  }
}

// ---------------------------------------------------------------------------------------------
// The filter on scenarios.

// A robot that drives 1 m/s along x from the origin for one second, then stands, commanded so;
// one landmark; measurements from t = 0.
LandmarkScenario StopAfterOneSecond() {
  LandmarkScenario s;
  s.landmarks = {{4, 10.0, 0.0}};
  s.commands = {{0.0, 1.0, 0.0}, {1.0, 0.0, 0.0}};
  s.measurements = {{0.0, 4, 10.0, 0.0}};
  return s;
}

LandmarkSettings TightSettings() {
  LandmarkSettings settings = DefaultLandmarkSettings();
  settings.prior = {-0.01, 0.01, -0.01, 0.01, -0.001, 0.001};
  return settings;
}

TEST(LandmarkEkf, StartsFromThePriorBoxCentreWithTheVarianceOfAUniformSpread) {
  const LandmarkScenario s = StopAfterOneSecond();
  LandmarkSettings settings = DefaultLandmarkSettings();
  settings.prior = {-2, 6, -6, 4, -3.2, 3.2};
  LandmarkEkf ekf(s, settings, false);
  ekf.AdvanceTo(-1.0);
  const PoseEstimate e = ekf.Estimate();
  EXPECT_EQ(e.x, 2.0);
  EXPECT_EQ(e.y, -1.0);
  EXPECT_EQ(e.theta, 0.0);
  EXPECT_DOUBLE_EQ(e.Variance(0), 64.0 / 12.0);
  EXPECT_DOUBLE_EQ(e.Variance(1), 100.0 / 12.0);
  EXPECT_DOUBLE_EQ(e.Variance(2), 6.4 * 6.4 / 12.0);
  EXPECT_EQ(e.covariance[1], 0.0);
  EXPECT_EQ(ekf.Taken(), 0u);
}

TEST(LandmarkEkf, PredictsWithTheCommandsOfTMinusTheLag) {
  for (const double lag : {0.0, 0.5}) {
    LandmarkSettings settings = TightSettings();
    settings.lag = lag;
    const LandmarkScenario s = StopAfterOneSecond();
    LandmarkEkf ekf(s, settings, false);
    ekf.AdvanceTo(3.0);
    // The first command holds before it (up to t = lag), the second from 1 + lag on.
    EXPECT_NEAR(ekf.Estimate().x, 1.0 + lag, 1e-3) << "lag " << lag;
    EXPECT_NEAR(ekf.Estimate().y, 0.0, 1e-3);
    EXPECT_EQ(ekf.Estimate().t, 3.0);
    // The input noise widens the position along the motion.
    EXPECT_GT(ekf.Estimate().Variance(0), 1e-4);
  }
}

TEST(LandmarkEkf, GatedFilterSkipsAGrossOutlierThatThePlainOneTakes) {
  LandmarkScenario s = StopAfterOneSecond();
  s.measurements.push_back({0.5, 4, 9.5, 0.0});
  s.measurements.push_back({0.7, 4, 3.0, 1.0});  // far off
  s.measurements.push_back({0.9, 4, 9.1, 0.0});
  for (const bool gated : {false, true}) {
    LandmarkEkf ekf(s, TightSettings(), gated);
    ekf.AdvanceTo(1.0);
    EXPECT_EQ(ekf.Taken(), gated ? 3u : 4u);
    EXPECT_EQ(ekf.Skipped(), gated ? 1u : 0u);
    const FilterStepScore score = ScoreStep(ekf.Estimate(), 1.0, 0.0, 0.0);
    if (gated) {
      EXPECT_LT(score.error, 0.01);
      EXPECT_TRUE(score.inside3Sigma);
    } else {
      EXPECT_GT(score.error, 0.05);
    }
  }
}

// On a generated run, scored at every measurement time as the runner scores it.
FilterScore ScoreRun(const LandmarkSimulation& sim, const LandmarkSettings& settings, bool gated) {
  LandmarkEkf ekf(sim.scenario, settings, gated);
  FilterScorer scorer;
  std::size_t truth = 0;
  for (const auto& m : sim.scenario.measurements) {
    ekf.AdvanceTo(m.t);
    while (sim.scenario.truth[truth].t < m.t) {
      ++truth;
    }
    const auto& p = sim.scenario.truth[truth];
    scorer.Add(ScoreStep(ekf.Estimate(), p.x, p.y, p.theta));
  }
  return scorer.Score();
}

TEST(LandmarkEkf, TracksAnInlierRunFromAPriorAroundTheStart) {
  LandmarkGeneratorOptions o;
  o.duration = 120;
  o.outlierRate = 0.0;
  const LandmarkSimulation sim = SimulateLandmarks(o);
  // The filters start from a prior box of 1 m and 0.2 rad around the true start.
  LandmarkSettings settings = o.settings;
  const auto& first = sim.scenario.truth.front();
  settings.prior = {first.x - 0.5, first.x + 0.5, first.y - 0.5,
                    first.y + 0.5, first.theta - 0.1, first.theta + 0.1};
  for (const bool gated : {false, true}) {
    const FilterScore score = ScoreRun(sim, settings, gated);
    EXPECT_EQ(score.steps, sim.scenario.measurements.size());
    EXPECT_LT(score.meanError, 0.1) << (gated ? "gated" : "plain");
    EXPECT_LT(score.meanHeadingError, 0.02);
    EXPECT_GT(score.inside3Sigma, 0.9);
    EXPECT_GT(score.headingInside3Sigma, 0.9);
  }
}

TEST(LandmarkEkf, GatedFilterBeatsThePlainOneOnUniformOutliers) {
  LandmarkGeneratorOptions o;
  o.duration = 120;
  o.outlierRate = 0.3;
  o.outlierKinds = {"uniform"};
  const LandmarkSimulation sim = SimulateLandmarks(o);
  const FilterScore plain = ScoreRun(sim, o.settings, false);
  const FilterScore gated = ScoreRun(sim, o.settings, true);
  EXPECT_LT(gated.meanError, 0.5 * plain.meanError);
}

TEST(FilterScore, CountsTheTruthInsideTheEllipsesAndWrapsTheHeading) {
  PoseEstimate e;
  e.x = 1.0;
  e.y = 1.0;
  e.theta = 3.1;
  e.covariance = {4.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.01};
  // 3σ in x is 6, in y 3; in θ 0.3.
  const FilterStepScore in = ScoreStep(e, 6.9, 1.0, -3.1);
  EXPECT_TRUE(in.inside3Sigma);
  EXPECT_TRUE(in.headingInside3Sigma);
  EXPECT_NEAR(in.headingError, kTwoPi - 6.2, 1e-12);
  const FilterStepScore out = ScoreStep(e, 1.0, 4.1, 2.7);
  EXPECT_FALSE(out.inside3Sigma);
  EXPECT_FALSE(out.headingInside3Sigma);
  FilterScorer scorer;
  scorer.Add(in);
  scorer.Add(out);
  const FilterScore score = scorer.Score();
  EXPECT_EQ(score.steps, 2u);
  EXPECT_DOUBLE_EQ(score.meanError, (5.9 + 3.1) / 2);
  EXPECT_DOUBLE_EQ(score.maxError, 5.9);
  EXPECT_EQ(score.inside3Sigma, 0.5);
  // A degenerate covariance holds only its centre.
  e.covariance = {};
  EXPECT_TRUE(ScoreStep(e, 1.0, 1.0, 3.1).inside3Sigma);
  EXPECT_FALSE(ScoreStep(e, 1.0, 1.0 + 1e-12, 3.1).inside3Sigma);
}

}  // namespace
}  // namespace ordavex
