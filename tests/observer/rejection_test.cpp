#include <gtest/gtest.h>

#include "observer/contractor.h"
#include "observer/rejection.h"
#include "tests/observer/estimator_fixture.h"

namespace ordavex {
namespace {

using namespace testing;

// A window of m true bearings along the x axis, and a small box around the true state at the
// window's last step.
class RejectionTest : public ::testing::Test {
 protected:
  static observer Window(int m, int q) {
    observer obs(Settings(m, q), 0.9);
    FillWindows(obs, m);
    return obs;
  }
  static box AroundTruth(int m) {
    box X(4);
    const double x = (m - 1) * kDt;
    X[1] = interval(x - 0.1, x + 0.1);
    X[2] = interval(-0.1, 0.1);
    X[3] = interval(-0.01, 0.01);
    X[4] = interval(0.9, 1.1);
    return X;
  }
};

TEST_F(RejectionTest, BearingsOfTheTrueTrackAreAccepted) {
  const observer obs = Window(6, 2);
  const std::vector<bool> rejected = RejectedBearings(obs, kDt, kLandmark, AroundTruth(6));
  EXPECT_EQ(rejected, std::vector<bool>(6, false));
}

TEST_F(RejectionTest, BearingsContradictingTheTrackAreRejectedAndOnlyThose) {
  // Wrong bearings at the oldest, a middle and the newest entry: each index is taken back,
  // contracted and carried forward on its own.
  struct Case {
    std::vector<int> wrong;
  };
  for (const Case& c : {Case{{0}}, Case{{3}}, Case{{5}}, Case{{1, 4}}}) {
    observer obs = Window(6, 2);
    std::vector<bool> expected(6, false);
    for (int i : c.wrong) {
      obs.bearingWindow[static_cast<std::size_t>(i)] = interval(2.5, 2.54);
      expected[static_cast<std::size_t>(i)] = true;
    }
    const box X = AroundTruth(6);
    EXPECT_EQ(RejectedBearings(obs, kDt, kLandmark, X), expected) << c.wrong.front();
    EXPECT_EQ(RejectedBearings(obs, kDt, kLandmark, X, Arithmetic::kRigorous), expected)
        << c.wrong.front();
    // The real contractor agrees: with q = 0 a rejected bearing empties the estimate, and with
    // q = the number of wrong bearings the truth survives.
    observer strict = obs;
    strict.q = 0;
    box Xs = X;
    ContractMeasurements(strict, kDt, kLandmark, Xs);
    EXPECT_TRUE(IsEmpty(Xs)) << c.wrong.front();
    observer tolerant = obs;
    tolerant.q = static_cast<int>(c.wrong.size());
    box Xt = X;
    ContractMeasurements(tolerant, kDt, kLandmark, Xt);
    EXPECT_TRUE(Contains(Xt, 5 * kDt, 0, 0, 1)) << c.wrong.front();
  }
}

TEST_F(RejectionTest, AnEstimateAwayFromTheTrackRejectsTheTrueBearings) {
  // The estimate lies 3 units above the true position: true bearings no longer reach it.
  const observer obs = Window(4, 1);
  box X = AroundTruth(4);
  X[2] = interval(2.9, 3.1);
  const std::vector<bool> rejected = RejectedBearings(obs, kDt, kLandmark, X);
  EXPECT_EQ(rejected, std::vector<bool>(4, true));
}

TEST_F(RejectionTest, EmptyEstimateRejectsEveryBearing) {
  const observer obs = Window(3, 1);
  EXPECT_EQ(RejectedBearings(obs, kDt, kLandmark, EmptyBox(4)), std::vector<bool>(3, true));
  EXPECT_EQ(RejectedBearings(obs, kDt, kLandmark, EmptyBox(0)), std::vector<bool>(3, true));
}

TEST_F(RejectionTest, WindowOfOneJudgesItsOnlyBearing) {
  observer obs = Window(1, 0);
  EXPECT_EQ(RejectedBearings(obs, kDt, kLandmark, AroundTruth(1)), std::vector<bool>{false});
  obs.bearingWindow[0] = interval(-1.02, -0.98);
  EXPECT_EQ(RejectedBearings(obs, kDt, kLandmark, AroundTruth(1)), std::vector<bool>{true});
}

}  // namespace
}  // namespace ordavex
