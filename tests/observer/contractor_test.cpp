#include <gtest/gtest.h>

#include "observer/contractor.h"
#include "tests/observer/estimator_fixture.h"

namespace ordavex {
namespace {

using namespace testing;

TEST(MotionModel, ForwardStepOfAPointState) {
  interval x1, y1, th1, v1;
  PredictForward(x1, y1, th1, v1, interval(1.0), interval(2.0), interval(0.0), interval(2.0), 0.5,
                 -1.0, 0.1);
  EXPECT_DOUBLE_EQ(x1.inf, 1.2);
  EXPECT_DOUBLE_EQ(x1.sup, 1.2);
  EXPECT_EQ(y1.inf, 2.0);
  EXPECT_EQ(th1.inf, 0.1 * 0.5);
  EXPECT_EQ(v1.inf, 2.0 + 0.1 * -1.0);
}

TEST(MotionModel, BackwardStepEnclosesEveryEarlierStateOfTheLaterBox) {
  const interval x(0, 1), y(-1, 0), th(0.2, 0.4), v(1, 2);
  interval x1, y1, th1, v1;
  PredictForward(x1, y1, th1, v1, x, y, th, v, 0.3, 0.1, 0.1);
  interval x0, y0, th0, v0;
  PredictBackward(x1, y1, th1, v1, x0, y0, th0, v0, 0.3, 0.1, 0.1);
  const interval original[4] = {x, y, th, v};
  const interval back[4] = {x0, y0, th0, v0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_LE(back[i].inf, original[i].inf + 1e-12) << i;
    EXPECT_GE(back[i].sup, original[i].sup - 1e-12) << i;
  }
}

TEST(BearingContraction, HeadingAlongTheLineOfSightLeavesXUnchanged) {
  // The landmark straight ahead: sin of the direction contains 0, so the x equation divides by
  // an interval containing 0 and narrows nothing.
  interval x(-1, 1), y(-0.5, 0.5), th(-0.1, 0.1), b(-0.02, 0.02);
  const interval x0 = x;
  ContractBearing(x, y, th, b, Landmark{10.0, 0.0});
  EXPECT_EQ(x.inf, x0.inf);
  EXPECT_EQ(x.sup, x0.sup);
  EXPECT_FALSE(y.isEmpty);
}

TEST(BearingContraction, LineOfSightMissingThePositionEmptiesTheHeading) {
  // Seen from near the origin the landmark (10, 5) cannot lie at bearing -1.
  interval x(-0.1, 0.1), y(-0.1, 0.1), th(-0.05, 0.05), b(-1.02, -0.98);
  ContractBearing(x, y, th, b, kLandmark);
  EXPECT_TRUE(x.isEmpty || y.isEmpty);
  EXPECT_TRUE(th.isEmpty);
}

class ContractMeasurementsTest : public ::testing::Test {
 protected:
  box Prior() const {
    box X(4);
    X[1] = interval(-1, 2);
    X[2] = interval(-1, 1);
    X[3] = interval(-0.1, 0.1);
    X[4] = interval(0.5, 1.5);
    return X;
  }
};

TEST_F(ContractMeasurementsTest, SingleMeasurementNarrowsAndKeepsTheTruth) {
  observer obs(Settings(1, 0), 0.9);
  FillWindows(obs, 1);
  box X = Prior();
  X[1] = interval(-0.2, 0.2);
  X[3] = interval(-0.01, 0.01);
  ContractMeasurements(obs, kDt, kLandmark, X);
  EXPECT_TRUE(Contains(X, 0.0, 0.0, 0.0, 1.0));
  // The line of sight pins y to about +-0.5 around the truth.
  EXPECT_LT(Width(X[2]), 1.2);
  EXPECT_EQ(X[4].inf, 0.5);  // the bearing never touches the speed
}

TEST_F(ContractMeasurementsTest, OneOutlierEmptiesWithoutToleranceAndIsToleratedWithIt) {
  for (int q : {0, 1}) {
    observer obs(Settings(3, q), 0.9);
    FillWindows(obs, 3);
    obs.bearingWindow[1] = interval(-1.02, -0.98);  // impossible bearing
    const std::vector<interval> before = obs.bearingWindow;
    box X = Prior();
    // The current state of a vehicle that passed x = 0 and 0.1 and is now at 0.2.
    ContractMeasurements(obs, kDt, kLandmark, X);
    if (q == 0) {
      EXPECT_TRUE(IsEmpty(X));
    } else {
      EXPECT_TRUE(Contains(X, 0.2, 0.0, 0.0, 1.0));
    }
    for (std::size_t i = 0; i < before.size(); ++i) {
      EXPECT_EQ(obs.bearingWindow[i].inf, before[i].inf);
      EXPECT_EQ(obs.bearingWindow[i].sup, before[i].sup);
    }
  }
}

TEST_F(ContractMeasurementsTest, WorkspaceReuseGivesTheSameResultAsAFreshOne) {
  observer obs(Settings(5, 1), 0.9);
  FillWindows(obs, 5);
  ContractWorkspace ws;
  box reused = Prior();
  ContractMeasurements(obs, kDt, kLandmark, reused, ws);
  ContractMeasurements(obs, kDt, kLandmark, reused, ws);
  box fresh = Prior();
  ContractMeasurements(obs, kDt, kLandmark, fresh);
  ContractMeasurements(obs, kDt, kLandmark, fresh);
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(reused[i].inf, fresh[i].inf);
    EXPECT_EQ(reused[i].sup, fresh[i].sup);
  }
}

}  // namespace
}  // namespace ordavex
