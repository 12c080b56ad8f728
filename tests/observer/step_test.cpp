#include <gtest/gtest.h>

#include <algorithm>

#include "tests/observer/estimator_fixture.h"

namespace ordavex {
namespace {

using namespace testing;

class StepTest : public ::testing::Test {
 protected:
  // One step of the straight-line vehicle at record k (position k dt).
  StepOutcome StepAt(observer& obs, int k, interval heading = interval(-0.01, 0.01)) {
    ctx.t = ctx.t + ctx.dt;
    return obs.Step(ctx, 0.0, 0.0, BearingFrom(k * kDt), 0, heading, interval(0.9, 1.1));
  }

  ScenarioContext ctx = Context();
  StringSink memo;
};

TEST_F(StepTest, BeforeResetOnlyTheConfidenceFalls) {
  observer obs(Settings(3, 1), 0.9);
  ctx.memo = &memo;
  const double bk = obs.bk;
  StepAt(obs, 1);
  EXPECT_EQ(obs.bk, bk * obs.alpha_bk);
  EXPECT_TRUE(obs.turnRateWindow.empty());
  EXPECT_TRUE(memo.Text().empty());
}

TEST_F(StepTest, WindowsFillThenSlideAndEstimationStartsAtStepM) {
  observer obs(Settings(3, 1), 0.9);
  obs.Reset();
  for (int k = 1; k <= 2; ++k) {
    const StepOutcome outcome = StepAt(obs, k);
    EXPECT_FALSE(outcome.paved);
    EXPECT_EQ(obs.turnRateWindow.size(), static_cast<std::size_t>(k));
    for (int i = 1; i <= 4; ++i) {
      EXPECT_EQ(obs.stateBox[i].inf, obs.initialBox[i].inf);
      EXPECT_EQ(obs.stateBox[i].sup, obs.initialBox[i].sup);
    }
  }
  const StepOutcome third = StepAt(obs, 3);
  EXPECT_TRUE(third.paved);
  ASSERT_FALSE(IsEmpty(third.estimate));
  EXPECT_TRUE(Contains(third.estimate, 3 * kDt, 0.0, 0.0, 1.0));
  EXPECT_EQ(obs.xTrack.size(), 1u);

  for (int k = 4; k <= 8; ++k) {
    const StepOutcome outcome = StepAt(obs, k);
    ASSERT_TRUE(outcome.paved);
    EXPECT_TRUE(Contains(outcome.estimate, k * kDt, 0.0, 0.0, 1.0)) << k;
    EXPECT_EQ(obs.turnRateWindow.size(), 3u);
    EXPECT_EQ(obs.bearingWindow.back().inf, BearingFrom(k * kDt).inf);
    EXPECT_EQ(obs.bearingWindow.front().inf, BearingFrom((k - 2) * kDt).inf);
  }
  // The tracks keep one pose more than a window.
  EXPECT_EQ(obs.xTrack.size(), 4u);
}

// Memory follows the steps made, not m: the windows and tracks never hold room for more than
// min(m, steps) + 1 entries, give or take their doubling.
TEST_F(StepTest, WindowsAndTracksGrowWithTheStepsUpToMPlusOne) {
  struct Case {
    int m;
    int steps;
  };
  for (const Case c : {Case{1073741823, 6}, Case{3, 40}, Case{1, 5}, Case{20, 60}}) {
    SCOPED_TRACE(::testing::Message() << "m = " << c.m);
    observer obs(Settings(c.m, 0), 0.9);
    obs.Reset();
    for (int k = 1; k <= c.steps; ++k) {
      StepAt(obs, k);
      const std::size_t used = static_cast<std::size_t>(std::min(c.m, k)) + 1;
      const std::size_t most =
          std::min<std::size_t>(static_cast<std::size_t>(c.m) + 1, 2 * used + 8);
      ASSERT_EQ(obs.turnRateWindow.size(), used - 1);
      EXPECT_LE(obs.turnRateWindow.capacity(), most) << "step " << k;
      EXPECT_LE(obs.bearingWindow.capacity(), most) << "step " << k;
      EXPECT_LE(obs.inlierFlagWindow.capacity(), most) << "step " << k;
      EXPECT_LE(obs.accelerationWindow.capacity(), most) << "step " << k;
      EXPECT_LE(obs.xTrack.capacity(), most) << "step " << k;
      EXPECT_LE(obs.headingTrack.capacity(), most) << "step " << k;
    }
  }
}

TEST_F(StepTest, WindowOfOneRunsTheWholeUpdateEveryStep) {
  observer obs(Settings(1, 0), 0.9);
  obs.Reset();
  for (int k = 1; k <= 3; ++k) {
    EXPECT_TRUE(StepAt(obs, k).paved);
    EXPECT_EQ(obs.bearingWindow.size(), 1u);
  }
}

TEST_F(StepTest, ConfidenceFallsByAlphaAtEveryCallIncludingEarlyReturns) {
  observer obs(Settings(3, 1), 0.9);
  obs.Reset();
  double expected = obs.bk;
  for (int k = 1; k <= 6; ++k) {
    // From step 4 on the heading measurement contradicts the estimate and empties it.
    StepAt(obs, k, k >= 4 ? interval(1.0, 1.02) : interval(-0.01, 0.01));
    expected = expected * obs.alpha_bk;
    EXPECT_EQ(obs.bk, expected) << k;
  }
}

TEST_F(StepTest, ContradictoryHeadingEmptiesTheEstimateAndLaterStepsReturnAtOnce) {
  observer obs(Settings(2, 0), 0.9);
  obs.Reset();
  ctx.memo = &memo;
  StepAt(obs, 1);
  const StepOutcome outcome = StepAt(obs, 2, interval(2.0, 2.02));
  EXPECT_TRUE(outcome.paved);
  EXPECT_TRUE(IsEmpty(outcome.estimate));
  EXPECT_TRUE(IsEmpty(obs.stateBox));
  const std::string report = memo.Text();
  const std::size_t window = obs.bearingWindow.size();
  EXPECT_FALSE(StepAt(obs, 3).paved);
  EXPECT_EQ(memo.Text(), report);
  EXPECT_EQ(obs.bearingWindow.size(), window);
}

TEST_F(StepTest, PredictionLeavingThePriorEmptiesTheStateBox) {
  ObserverSettings s = Settings(1, 0);
  // A prior whose x range ends just ahead of the vehicle.
  s.initialBounds[1] = 0.15;
  observer obs(s, 0.9);
  obs.Reset();
  obs.stateBox[1] = interval(0.1, 0.11);
  obs.stateBox[2] = interval(-0.01, 0.01);
  obs.stateBox[4] = interval(1.0, 1.0);
  // Contracted estimate around x = 0.1; predicted to about 0.2, outside [-5, 0.15].
  const StepOutcome outcome = StepAt(obs, 1);
  ASSERT_TRUE(outcome.paved);
  ASSERT_FALSE(IsEmpty(outcome.estimate));
  EXPECT_TRUE(IsEmpty(obs.stateBox));
  EXPECT_TRUE(obs.stateBox[1].isEmpty);
}

TEST_F(StepTest, HeadingIsNeverClippedToThePrior) {
  observer obs(Settings(1, 0), 0.9);
  obs.Reset();
  // A turn rate that takes the heading past the prior's upper bound 0.5 in one step.
  ctx.t = ctx.dt;
  obs.stateBox[3] = interval(0.45, 0.5);
  const double bearing = std::atan2(kLandmark.y, kLandmark.x) - 0.475;
  obs.Step(ctx, 2.0, 0.0, interval(bearing) + interval(-0.02, 0.02), 0, interval(0.465, 0.485),
           interval(0.9, 1.1));
  ASSERT_FALSE(IsEmpty(obs.stateBox));
  EXPECT_GT(obs.stateBox[3].sup, 0.5);
}

}  // namespace
}  // namespace ordavex
