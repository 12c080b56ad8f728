// The window's process noise: a truth whose every step moves up to 0.99 of the noise bound away
// from the Euler step, seen through bearings at the edges of their error bounds, stays in the
// rigorous contraction when the window carries the noise, and falls out of it without.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "observer/contractor.h"
#include "tests/observer/estimator_fixture.h"

namespace ordavex {
namespace {

using namespace testing;
using R = RoundOutward;

constexpr double kBearingError = 0.02;
constexpr double kHeadingError = 0.01;
constexpr double kSpeedError = 0.1;
constexpr double kShare = 0.99;

// A measured value widened by its decimal error bound, rounded outwards.
interval Measured(double centre, double error) {
  return Add<R>(interval(centre), Decimal<R>(-error, error));
}

// The window of m steps of a truth that drifts: state k + 1 is the Euler step of state k plus a
// noise of at most 0.99 of dt 0.02 in each component, each bearing is off by 0.99 of its bound,
// and X is the box a step holds at the last state: the heading and speed measured with errors of
// 0.99 of their bounds, the position within 0.3.
struct DriftingWindow {
  observer obs;
  std::array<double, 4> truth{};
  box X;
};

// noise(k, i) and bearingSign(k) in [-1, 1] and {-1, 1}; headingSign and speedSign {-1, 1}.
template <typename Noise, typename Sign>
DriftingWindow MakeWindow(int m, int q, bool windowNoise, Noise noise, Sign bearingSign,
                          double headingSign, double speedSign) {
  ObserverSettings settings = Settings(m, q);
  settings.windowNoise = windowNoise;
  DriftingWindow w{observer(settings, 0.9), {}, box(4)};
  std::array<double, 4> s{1.0, -2.0, 0.3, 1.2};
  const double bound = kShare * kProcessNoise * kDt;
  for (int k = 0; k < m; ++k) {
    const double u1 = 0.4 * std::sin(0.7 * k);
    const double u2 = 0.1 * std::cos(0.3 * k);
    const double bearing = std::atan2(kLandmark.y - s[1], kLandmark.x - s[0]) - s[2] +
                           bearingSign(k) * kShare * kBearingError;
    w.obs.turnRateWindow.push_back(u1);
    w.obs.accelerationWindow.push_back(u2);
    w.obs.bearingWindow.push_back(Measured(bearing, kBearingError));
    w.obs.inlierFlagWindow.push_back(0);
    if (k == m - 1) {
      break;
    }
    const std::array<double, 4> next{s[0] + kDt * std::cos(s[2]) * s[3],
                                     s[1] + kDt * std::sin(s[2]) * s[3], s[2] + kDt * u1,
                                     s[3] + kDt * u2};
    for (int i = 0; i < 4; ++i) {
      s[static_cast<std::size_t>(i)] = next[static_cast<std::size_t>(i)] + noise(k, i) * bound;
    }
  }
  w.truth = s;
  w.X[1] = interval(s[0] - 0.3, s[0] + 0.3);
  w.X[2] = interval(s[1] - 0.3, s[1] + 0.3);
  w.X[3] = Measured(s[2] + headingSign * kShare * kHeadingError, kHeadingError);
  w.X[4] = Measured(s[3] + speedSign * kShare * kSpeedError, kSpeedError);
  return w;
}

bool HoldsTruth(const box& X, const std::array<double, 4>& s) {
  return Contains(X, s[0], s[1], s[2], s[3]);
}

// Every component drifts down at every step and every measurement leans down too: here the
// noise-free window's preimage of the truth falls outside the bearings. (Of the 128 patterns of
// these seven signs, 8 others lose the truth too in this geometry; the rest happen to keep it.)
DriftingWindow SteadyDrift(bool windowNoise) {
  return MakeWindow(
      20, 0, windowNoise, [](int, int) { return -1.0; }, [](int) { return -1.0; }, -1.0, -1.0);
}

TEST(WindowNoise, ANoiseFreeWindowLosesASteadilyDriftingTruth) {
  DriftingWindow w = SteadyDrift(false);
  ASSERT_TRUE(HoldsTruth(w.X, w.truth));
  ContractWorkspace ws;
  ContractMeasurements<R>(w.obs, kDt, kLandmark, w.X, ws);
  EXPECT_FALSE(HoldsTruth(w.X, w.truth));
}

TEST(WindowNoise, KeepsASteadilyDriftingTruth) {
  DriftingWindow w = SteadyDrift(true);
  ContractWorkspace ws;
  ContractMeasurements<R>(w.obs, kDt, kLandmark, w.X, ws);
  EXPECT_TRUE(HoldsTruth(w.X, w.truth));
}

// Random noise within 0.99 of the bound at every step, steady or not, bearings at either edge,
// windows of 1 to 25 steps, no outlier tolerated: the truth is never lost.
TEST(WindowNoise, KeepsEveryTruthWhoseNoiseStaysWithinTheBound) {
  std::mt19937_64 rng(23);
  std::uniform_real_distribution<double> share(-1.0, 1.0);
  const auto sign = [&rng] { return rng() % 2 == 0 ? -1.0 : 1.0; };
  ContractWorkspace ws;
  for (int trial = 0; trial < 400; ++trial) {
    const int m = 1 + static_cast<int>(rng() % 25);
    const bool steady = trial % 2 == 0;
    std::array<double, 4> drift{sign(), sign(), sign(), sign()};
    std::vector<double> bearingSigns;
    for (int k = 0; k < m; ++k) {
      bearingSigns.push_back(sign());
    }
    DriftingWindow w = MakeWindow(
        m, 0, true,
        [&](int, int i) { return steady ? drift[static_cast<std::size_t>(i)] : share(rng); },
        [&](int k) { return bearingSigns[static_cast<std::size_t>(k)]; }, sign(), sign());
    const box before = w.X;
    ContractMeasurements<R>(w.obs, kDt, kLandmark, w.X, ws);
    ASSERT_TRUE(HoldsTruth(w.X, w.truth)) << "trial " << trial << ", m " << m;
    for (int i = 1; i <= 4; ++i) {
      ASSERT_GE(w.X[i].inf, before[i].inf);
      ASSERT_LE(w.X[i].sup, before[i].sup);
    }
  }
}

}  // namespace
}  // namespace ordavex
