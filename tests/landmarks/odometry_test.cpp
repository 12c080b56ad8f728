#include "landmarks/odometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "tests/landmarks/simulator.h"

namespace ordavex {
namespace {

using testing::Simulator;
using testing::Straying;

struct OdometryCase {
  std::string name;
  Straying straying;
  bool drift;
  double lag;
  bool twoLines = false;
};

void PrintTo(const OdometryCase& c, std::ostream* os) {
  *os << c.name;
}

class OdometryBounds : public ::testing::TestWithParam<OdometryCase> {
 protected:
  // For pairs s < t over a simulated run, the true heading change and displacement against the
  // odometry's, in the arithmetic R: |φ - Φ̃| <= δ and |D - R(θ(s)) d̃| <= ρ. The end times t run
  // over a fine grid (and the command boundaries, where the inputs jump), so that the bounds are
  // checked at every instant of each interval, not only at its ends.
  template <class R>
  void Check() {
    const OdometryCase& c = GetParam();
    LandmarkSettings settings = testing::SimulatedSettings(c.drift, c.lag);
    if (c.twoLines) {
      testing::AddShortDriftLines(settings);
    }
    const Simulator sim(settings, c.straying, 40.0);
    Odometry<R> odometry(sim.Commands(), settings);
    odometry.Reach(40.0);
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> start(0.0, 30.0);
    double worstHeading = 0.0;
    double worstPosition = 0.0;
    for (int pair = 0; pair < 40; ++pair) {
      const double s = start(gen);
      const OdometryAnchor from = odometry.At(s);
      const Pose ps = sim.At(s);
      std::vector<double> ends;
      for (double t = s; t < s + 9.0; t += 0.013) {
        ends.push_back(t);
      }
      for (const auto& command : sim.Commands()) {
        const double b = command.t + c.lag;
        if (b > s && b < s + 9.0) {
          ends.push_back(b);
          ends.push_back(std::nextafter(b, 0.0));
        }
      }
      for (double t : ends) {
        const Motion m = odometry.Between(from, odometry.At(t));
        const Pose pt = sim.At(t);
        const double phi = pt.theta - ps.theta;
        ASSERT_FALSE(m.turn.isEmpty);
        const double headingOff = std::max(phi - m.turn.sup, m.turn.inf - phi);
        ASSERT_LE(headingOff, m.headingError) << "s " << s << ", t " << t;
        // R(θ(s)) d̃, the nominal displacement in the world frame, is an interval box: the
        // true displacement lies within ρ of it.
        const double cs = std::cos(ps.theta);
        const double sn = std::sin(ps.theta);
        const double dx = pt.x - ps.x;
        const double dy = pt.y - ps.y;
        // Turned back into the frame of θ(s), the truth must lie within ρ of the box d̃.
        const double fx = cs * dx + sn * dy;
        const double fy = -sn * dx + cs * dy;
        const double ox = std::max({0.0, fx - m.dx.sup, m.dx.inf - fx});
        const double oy = std::max({0.0, fy - m.dy.sup, m.dy.inf - fy});
        ASSERT_LE(std::hypot(ox, oy), m.positionError * (1 + 1e-12) + 1e-12)
            << "s " << s << ", t " << t;
        if (m.headingError > 0) {
          worstHeading = std::max(worstHeading, headingOff / m.headingError);
        }
        if (m.positionError > 0) {
          worstPosition = std::max(worstPosition, std::hypot(ox, oy) / m.positionError);
        }
      }
    }
    // Inputs at the edge of their bounds come close to the bounds: they are not loose by far.
    if (c.straying != Straying::kNone) {
      EXPECT_GT(worstHeading, 0.5);
    }
  }
};

TEST_P(OdometryBounds, HoldAtEveryInstantInTheReferenceArithmetic) {
  Check<RoundNearest>();
}

TEST_P(OdometryBounds, HoldAtEveryInstantInTheRigorousArithmetic) {
  Check<RoundOutward>();
}

INSTANTIATE_TEST_SUITE_P(
    Trajectories, OdometryBounds,
    ::testing::Values(OdometryCase{"ExactInputs", Straying::kNone, true, 0.0},
                      OdometryCase{"SteadyDrift", Straying::kSteady, true, 0.0},
                      OdometryCase{"SteadyDriftWithoutDriftBounds", Straying::kSteady, false, 0.0},
                      OdometryCase{"BangBang", Straying::kBangBang, true, 0.0},
                      OdometryCase{"BangBangWithoutDriftBounds", Straying::kBangBang, false, 0.0},
                      OdometryCase{"BangBangLagged", Straying::kBangBang, true, 0.35},
                      OdometryCase{"SteadyDriftLagged", Straying::kSteady, true, 0.35},
                      OdometryCase{"SteadyDriftTwoLines", Straying::kSteady, true, 0.0, true},
                      OdometryCase{"BangBangTwoLines", Straying::kBangBang, true, 0.0, true},
                      OdometryCase{"BangBangLaggedTwoLines", Straying::kBangBang, true, 0.35,
                                   true}),
    [](const auto& row) { return row.param.name; });

TEST(Odometry, TheRigorousEnclosureHoldsTheReferenceValues) {
  const LandmarkSettings settings = testing::SimulatedSettings(true, 0.2);
  const Simulator sim(settings, Straying::kNone, 30.0);
  Odometry<RoundNearest> reference(sim.Commands(), settings);
  Odometry<RoundOutward> rigorous(sim.Commands(), settings);
  reference.Reach(30.0);
  rigorous.Reach(30.0);
  for (double s : {0.0, 0.1, 3.3, 12.25}) {
    for (double t : {s, s + 0.05, s + 2.0, s + 7.7}) {
      const Motion a = reference.Between(reference.At(s), reference.At(t));
      const Motion b = rigorous.Between(rigorous.At(s), rigorous.At(t));
      EXPECT_EQ(a.turn.inf, a.turn.sup);
      EXPECT_LE(b.turn.inf, a.turn.inf);
      EXPECT_GE(b.turn.sup, a.turn.inf);
      EXPECT_LE(b.dx.inf, a.dx.inf);
      EXPECT_GE(b.dx.sup, a.dx.inf);
      EXPECT_LE(b.dy.inf, a.dy.inf);
      EXPECT_GE(b.dy.sup, a.dy.inf);
      EXPECT_LT(b.dx.sup - b.dx.inf, 1e-9);
      EXPECT_GE(b.headingError, a.headingError);
      EXPECT_GE(b.positionError, a.positionError);
      EXPECT_LT(b.positionError, a.positionError + 1e-9);
    }
  }
}

TEST(Odometry, TheDriftBoundsTightenOldMeasurements) {
  // Over 8 s the instantaneous bounds alone lose the heading (0.2 rad/s), the integrated ones
  // keep it within 0.03 + 0.02 * 8.
  const Simulator sim(testing::SimulatedSettings(true), Straying::kNone, 20.0);
  Odometry<RoundNearest> with(sim.Commands(), testing::SimulatedSettings(true));
  Odometry<RoundNearest> without(sim.Commands(), testing::SimulatedSettings(false));
  with.Reach(20.0);
  without.Reach(20.0);
  const Motion a = with.Between(with.At(2.0), with.At(10.0));
  const Motion b = without.Between(without.At(2.0), without.At(10.0));
  EXPECT_DOUBLE_EQ(a.headingError, 0.03 + 0.02 * 8);
  EXPECT_DOUBLE_EQ(b.headingError, 0.2 * 8);
  EXPECT_LT(a.positionError, 0.5 * b.positionError);
}

// A drift bound of two lines gives, over each span, bounds no wider than either line alone, and
// those of the tighter line: the short line over short spans, the flat one over long spans.
TEST(Odometry, TwoDriftLinesGiveTheLeastOfTheirBounds) {
  LandmarkSettings both = testing::SimulatedSettings(true);
  testing::AddShortDriftLines(both);
  LandmarkSettings longLine = testing::SimulatedSettings(true);
  LandmarkSettings shortLine = both;
  shortLine.speedDrift = {true, 0.005, 0.03, {}};
  shortLine.turnRateDrift = {true, 0.01, 0.05, {}};
  const Simulator sim(both, Straying::kNone, 20.0);
  Odometry<RoundNearest> a(sim.Commands(), both);
  Odometry<RoundNearest> l(sim.Commands(), longLine);
  Odometry<RoundNearest> s(sim.Commands(), shortLine);
  for (Odometry<RoundNearest>* o : {&a, &l, &s}) {
    o->Reach(20.0);
  }
  for (double span : {0.1, 0.3, 0.6, 2.0, 8.0}) {
    const auto between = [&](Odometry<RoundNearest>& o) {
      return o.Between(o.At(2.0), o.At(2.0 + span));
    };
    const Motion m = between(a);
    const Motion ml = between(l);
    const Motion ms = between(s);
    EXPECT_EQ(m.headingError, std::min(ml.headingError, ms.headingError)) << span;
    EXPECT_LE(m.positionError, std::min(ml.positionError, ms.positionError)) << span;
    if (span == 0.3) {
      EXPECT_LT(m.headingError, ml.headingError);
      EXPECT_LT(m.positionError, ml.positionError);
    }
    if (span == 8.0) {
      EXPECT_LT(m.headingError, ms.headingError);
      EXPECT_LT(m.positionError, ms.positionError);
    }
  }
}

TEST(Odometry, EqualTimesMeanNoMotion) {
  const Simulator sim(testing::SimulatedSettings(), Straying::kNone, 5.0);
  Odometry<RoundOutward> odometry(sim.Commands(), testing::SimulatedSettings());
  odometry.Reach(5.0);
  const Motion m = odometry.Between(odometry.At(2.5), odometry.At(2.5));
  EXPECT_EQ(m.turn.inf, 0.0);
  EXPECT_EQ(m.turn.sup, 0.0);
  EXPECT_EQ(m.dx.sup, 0.0);
  EXPECT_EQ(m.headingError, 0.0);
  EXPECT_EQ(m.positionError, 0.0);
}

TEST(Odometry, KeepsOnlyTheBoundariesOfTheTimesStillAskedAbout) {
  // 2000 s of commands at 50 Hz, asked about a sliding 10 s span: the table stays near 500.
  std::vector<LandmarkScenario::Command> commands;
  for (int j = 0; j < 100000; ++j) {
    commands.push_back({j * 0.02, 0.3, 0.1 * std::sin(j * 0.001)});
  }
  const LandmarkSettings settings = testing::SimulatedSettings(true, 0.3);
  Odometry<RoundNearest> odometry(commands, settings);
  std::size_t most = 0;
  for (double t = 10; t < 2000; t += 0.5) {
    odometry.Reach(t);
    const Motion m = odometry.Between(odometry.At(t - 10), odometry.At(t));
    ASSERT_GT(m.dx.inf, 0.0);
    odometry.Release(t - 9.5);
    most = std::max(most, odometry.KeptBoundaries());
  }
  EXPECT_LE(most, 530u);
  EXPECT_THROW(odometry.At(100.0), std::logic_error);
}

TEST(Odometry, TimesBeforeTheFirstCommandFollowIt) {
  // With a lag, the first measurements come before the first command on the commands' clock: the
  // first command is taken to hold there.
  const std::vector<LandmarkScenario::Command> commands{{0.0, 1.0, 0.0}, {5.0, 0.0, 0.0}};
  LandmarkSettings settings = testing::SimulatedSettings(false, 0.5);
  Odometry<RoundNearest> odometry(commands, settings);
  odometry.Reach(10.0);
  const Motion m = odometry.Between(odometry.At(0.0), odometry.At(2.0));
  EXPECT_DOUBLE_EQ(m.dx.inf, 2.0);
  EXPECT_DOUBLE_EQ(m.dy.inf, 0.0);
  // The stop at 5 s reaches the robot at 5.5 s.
  const Motion stop = odometry.Between(odometry.At(5.0), odometry.At(8.0));
  EXPECT_DOUBLE_EQ(stop.dx.inf, 0.5);
}

}  // namespace
}  // namespace ordavex
