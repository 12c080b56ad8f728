#include "landmarks/estimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "interval/trigonometry.h"
#include "observer/input_error.h"
#include "tests/landmarks/simulator.h"

namespace ordavex {
namespace {

using testing::Simulator;
using testing::Straying;

// A ring of 6 landmarks around the simulated drive.
const auto kRing = Simulator::Ring(6, 7.0, 1.0, 0.0);

struct EstimatedRun {
  std::vector<LandmarkStep> steps;
  std::vector<std::vector<box>> kept;
  std::vector<std::vector<bool>> rejected;
};

EstimatedRun Estimate(const LandmarkScenario& s, const LandmarkSettings& settings, int threads = 1,
                      Arithmetic arithmetic = Arithmetic::kReference) {
  LandmarkEstimator estimator(s, settings, threads, arithmetic);
  EstimatedRun run;
  while (estimator.HasNextStep()) {
    run.steps.push_back(estimator.NextStep());
    run.kept.push_back(estimator.KeptBoxes());
    run.rejected.push_back(estimator.Rejected());
  }
  EXPECT_EQ(static_cast<int>(run.steps.size()), estimator.StepCount());
  return run;
}

struct EdgeCase {
  std::string name;
  Straying straying;
  bool drift;
  double lag;
  bool edges;
  Arithmetic arithmetic;
  int startBoxes = 1;
  int predictFrom = 1;
  double headingScale = 1.0;
  bool twoLines = false;
};

void PrintTo(const EdgeCase& c, std::ostream* os) {
  *os << c.name;
}

class TruthInside : public ::testing::TestWithParam<EdgeCase> {};

// Inputs within their bounds and measurements within theirs, at the edges: every estimated step
// holds the truth, and the estimate is useful (narrower than the prior by far).
TEST_P(TruthInside, AtEveryEstimatedStep) {
  const EdgeCase& c = GetParam();
  LandmarkSettings settings = testing::SimulatedSettings(c.drift, c.lag);
  settings.startBoxes = c.startBoxes;
  settings.predictFrom = c.predictFrom;
  settings.bisectionHeadingScale = c.headingScale;
  if (c.twoLines) {
    testing::AddShortDriftLines(settings);
  }
  const Simulator sim(settings, c.straying, 45.0);
  LandmarkScenario s = sim.Scenario(kRing);
  if (c.edges) {
    sim.ToTheEdges(s);
  }
  const EstimatedRun run = Estimate(s, settings, 1, c.arithmetic);
  int estimated = 0;
  double widthX = 0;
  for (const LandmarkStep& step : run.steps) {
    if (!step.estimated) {
      continue;
    }
    ++estimated;
    ASSERT_TRUE(HoldsPose(step.estimate, sim.At(step.t))) << "step " << step.k << " at " << step.t;
    EXPECT_FALSE(step.restarted);
    EXPECT_LE(step.startBoxes, c.startBoxes);
    widthX += Width(step.estimate[1]);
  }
  EXPECT_GT(estimated, 100);
  EXPECT_LT(widthX / estimated, 3.0);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, TruthInside,
    ::testing::Values(EdgeCase{"ExactInputsExactMeasurements", Straying::kNone, true, 0.0, false,
                               Arithmetic::kReference},
                      EdgeCase{"SteadyDriftAtTheEdges", Straying::kSteady, true, 0.0, true,
                               Arithmetic::kReference},
                      EdgeCase{"BangBangAtTheEdges", Straying::kBangBang, true, 0.0, true,
                               Arithmetic::kReference},
                      EdgeCase{"BangBangAtTheEdgesWithoutDriftBounds", Straying::kBangBang, false,
                               0.0, true, Arithmetic::kReference},
                      EdgeCase{"LaggedSteadyDriftAtTheEdges", Straying::kSteady, true, 0.3, true,
                               Arithmetic::kReference},
                      EdgeCase{"RigorousBangBangAtTheEdges", Straying::kBangBang, true, 0.0, true,
                               Arithmetic::kRigorous},
                      EdgeCase{"RigorousLaggedSteadyDriftAtTheEdges", Straying::kSteady, true, 0.3,
                               true, Arithmetic::kRigorous},
                      EdgeCase{"BangBangAtTheEdgesFromEightBoxes", Straying::kBangBang, true, 0.0,
                               true, Arithmetic::kReference, 8},
                      EdgeCase{"RigorousBangBangAtTheEdgesFromEightBoxes", Straying::kBangBang,
                               true, 0.0, true, Arithmetic::kRigorous, 8},
                      // The previous step's boxes met with older estimates, each predicted over
                      // its whole span: drift at the edge of the integrated bounds is where one
                      // composed prediction could lose the truth that the chain of steps keeps.
                      EdgeCase{"SteadyDriftAtTheEdgesFromThirtyPastEstimates", Straying::kSteady,
                               true, 0.0, true, Arithmetic::kReference, 1, 30},
                      EdgeCase{"RigorousLaggedSteadyDriftFromThirtyPastEstimates",
                               Straying::kSteady, true, 0.3, true, Arithmetic::kRigorous, 1, 30},
                      EdgeCase{"RigorousBangBangFromEightBoxesAndTenPastEstimates",
                               Straying::kBangBang, true, 0.0, true, Arithmetic::kRigorous, 8, 10},
                      EdgeCase{"BangBangWithoutDriftBoundsFromTenPastEstimates",
                               Straying::kBangBang, false, 0.0, true, Arithmetic::kReference, 1,
                               10},
                      // The heading bisected as if a radian were 4 m, and as if it were 0.1 m.
                      EdgeCase{"RigorousBangBangHeadingBisectedFirst", Straying::kBangBang, true,
                               0.0, true, Arithmetic::kRigorous, 1, 1, 4.0},
                      EdgeCase{"BangBangHeadingBisectedLast", Straying::kBangBang, true, 0.0, true,
                               Arithmetic::kReference, 4, 1, 0.1},
                      // Drift bounds of two lines each, the least of them at the edge.
                      EdgeCase{"RigorousBangBangTwoLineDrift", Straying::kBangBang, true, 0.0, true,
                               Arithmetic::kRigorous, 1, 1, 1.0, true},
                      EdgeCase{"RigorousLaggedSteadyTwoLineDriftFromThirtyPastEstimates",
                               Straying::kSteady, true, 0.3, true, Arithmetic::kRigorous, 1, 30,
                               1.0, true}),
    [](const auto& row) { return row.param.name; });

TEST(LandmarkEstimator, EveryThreadCountGivesTheSameBits) {
  LandmarkSettings settings = testing::SimulatedSettings();
  settings.bisectionLimit = 40;
  const Simulator sim(settings, Straying::kBangBang, 20.0);
  LandmarkScenario s = sim.Scenario(kRing);
  sim.ToTheEdges(s);
  for (Arithmetic arithmetic : {Arithmetic::kReference, Arithmetic::kRigorous}) {
    const EstimatedRun one = Estimate(s, settings, 1, arithmetic);
    for (int threads : {2, 4}) {
      const EstimatedRun many = Estimate(s, settings, threads, arithmetic);
      ASSERT_EQ(many.steps.size(), one.steps.size());
      for (std::size_t k = 0; k < one.steps.size(); ++k) {
        EXPECT_EQ(many.steps[k].paving.contractions, one.steps[k].paving.contractions);
        ASSERT_EQ(many.kept[k].size(), one.kept[k].size()) << k;
        for (std::size_t b = 0; b < one.kept[k].size(); ++b) {
          for (int i = 1; i <= 3; ++i) {
            ASSERT_EQ(many.kept[k][b][i].inf, one.kept[k][b][i].inf) << k << " " << b;
            ASSERT_EQ(many.kept[k][b][i].sup, one.kept[k][b][i].sup) << k << " " << b;
          }
        }
        EXPECT_EQ(many.rejected[k], one.rejected[k]);
      }
    }
  }
}

TEST(LandmarkEstimator, TheRigorousEstimateHoldsTheReferenceOne) {
  const LandmarkSettings settings = testing::SimulatedSettings();
  const Simulator sim(settings, Straying::kSteady, 20.0);
  const LandmarkScenario s = sim.Scenario(kRing);
  const EstimatedRun reference = Estimate(s, settings, 1, Arithmetic::kReference);
  const EstimatedRun rigorous = Estimate(s, settings, 1, Arithmetic::kRigorous);
  ASSERT_EQ(reference.steps.size(), rigorous.steps.size());
  double extra = 0;
  for (std::size_t k = 0; k < reference.steps.size(); ++k) {
    const box& a = reference.steps[k].estimate;
    const box& b = rigorous.steps[k].estimate;
    ASSERT_EQ(IsEmpty(a), IsEmpty(b));
    if (IsEmpty(a)) {
      continue;
    }
    for (int i = 1; i <= 2; ++i) {
      extra = std::max(extra, (b[i].sup - b[i].inf) - (a[i].sup - a[i].inf));
    }
  }
  // The same paving decisions within rounding: the boxes differ by far less than a millimetre.
  EXPECT_LT(extra, 1e-3);
}

// Every 4th measurement wrong: each window of 8 holds at most 2, as q allows.
TEST(LandmarkEstimator, ToleratesQOutliersInEveryWindowAndRejectsThem) {
  const LandmarkSettings settings = testing::SimulatedSettings();
  const Simulator sim(settings, Straying::kBangBang, 45.0);
  LandmarkScenario s = sim.Scenario(kRing);
  std::vector<bool> outlier(s.measurements.size(), false);
  for (std::size_t i = 3; i < s.measurements.size(); i += 4) {
    // A wrong landmark's reading, a short range, a mirrored bearing, in turn.
    auto& m = s.measurements[i];
    switch ((i / 4) % 3) {
      case 0:
        m.landmark = m.landmark == 10 ? 11 : 10;
        break;
      case 1:
        m.range *= 0.5;
        break;
      default:
        m.bearing = -m.bearing + 0.7;
        break;
    }
    outlier[i] = true;
  }
  const EstimatedRun run = Estimate(s, settings);
  long rejectedOutliers = 0;
  long outliers = 0;
  for (std::size_t k = 0; k < run.steps.size(); ++k) {
    const LandmarkStep& step = run.steps[k];
    if (!step.estimated) {
      continue;
    }
    ASSERT_TRUE(HoldsPose(step.estimate, sim.At(step.t))) << "step " << step.k;
    ASSERT_EQ(run.rejected[k].size(), step.windowEnd - step.windowBegin);
    for (std::size_t i = step.windowBegin; i < step.windowEnd; ++i) {
      const bool rejected = run.rejected[k][i - step.windowBegin];
      // An inlier is consistent with the truth, which a kept box holds: never rejected.
      ASSERT_FALSE(rejected && !outlier[i]) << "step " << step.k << ", measurement " << i;
      outliers += outlier[i] ? 1 : 0;
      rejectedOutliers += rejected && outlier[i] ? 1 : 0;
    }
  }
  EXPECT_GT(rejectedOutliers, outliers / 2);
}

// Impossible ranges in a burst: more than q in the windows around it.
LandmarkScenario WithABurst(const Simulator& sim, std::size_t from, std::size_t count) {
  LandmarkScenario s = sim.Scenario(kRing);
  for (std::size_t i = from; i < from + count; ++i) {
    s.measurements[i].range = 300;
  }
  return s;
}

class Recovery : public ::testing::TestWithParam<int> {};

// From the previous step only, and from past estimates too: the estimates of the burst's steps
// (which may have lost the truth) are not carried past a restart.
TEST_P(Recovery, AnEmptyEstimateStartsAgainFromThePrior) {
  LandmarkSettings settings = testing::SimulatedSettings();
  settings.predictFrom = GetParam();
  const Simulator sim(settings, Straying::kSteady, 45.0);
  const LandmarkScenario s = WithABurst(sim, 200, 8);
  const EstimatedRun run = Estimate(s, settings);
  int emptied = 0;
  int restarts = 0;
  bool afterEmpty = false;
  for (const LandmarkStep& step : run.steps) {
    if (!step.estimated) {
      continue;
    }
    EXPECT_EQ(step.restarted, afterEmpty) << "step " << step.k;
    if (step.restarted) {
      ++restarts;
      EXPECT_EQ(step.startBoxes, 1);
    }
    afterEmpty = IsEmpty(step.estimate);
    emptied += afterEmpty ? 1 : 0;
    // Once the burst has left the window, the truth is held again.
    if (step.windowBegin >= 208) {
      ASSERT_TRUE(HoldsPose(step.estimate, sim.At(step.t))) << "step " << step.k;
    }
  }
  EXPECT_GT(emptied, 0);
  EXPECT_EQ(restarts, emptied - (afterEmpty ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(PastEstimates, Recovery, ::testing::Values(1, 10, 40));

// Older estimates predicted over their whole spans bound the heading by c_ω + d_ω T once, where
// the chain of steps adds c_ω at each step: with a loose instantaneous bound, so that c_ω sets
// the heading's error between two steps, the heading comes out narrower.
TEST(LandmarkEstimator, PastEstimatesNarrowTheHeading) {
  LandmarkSettings settings = testing::SimulatedSettings();
  settings.turnRateError = 1.0;
  settings.turnRateDrift = {true, 0.1, 0.01, {}};
  const Simulator sim(settings, Straying::kSteady, 45.0);
  LandmarkScenario s = sim.Scenario(kRing);
  sim.ToTheEdges(s);
  double width[2] = {0, 0};
  int counted[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    settings.predictFrom = i == 0 ? 1 : 30;
    const EstimatedRun run = Estimate(s, settings);
    for (const LandmarkStep& step : run.steps) {
      if (step.estimated) {
        ASSERT_TRUE(HoldsPose(step.estimate, sim.At(step.t))) << i << " step " << step.k;
        width[i] += Width(step.estimate[3]);
        ++counted[i];
      }
    }
  }
  ASSERT_EQ(counted[0], counted[1]);
  // The ring of landmarks pins the heading at most steps: a few per cent narrower on this run.
  EXPECT_LT(width[1], 0.99 * width[0]) << width[0] / counted[0] << " " << width[1] / counted[1];
}

TEST(LandmarkEstimator, WithoutRecoveryAnEmptyEstimateStaysEmpty) {
  LandmarkSettings settings = testing::SimulatedSettings();
  settings.recovery = false;
  const Simulator sim(settings, Straying::kSteady, 45.0);
  const EstimatedRun run = Estimate(WithABurst(sim, 200, 8), settings);
  bool emptied = false;
  for (const LandmarkStep& step : run.steps) {
    EXPECT_FALSE(step.restarted);
    if (emptied) {
      EXPECT_FALSE(step.estimated);
      EXPECT_TRUE(IsEmpty(step.estimate));
    }
    emptied = emptied || (step.estimated && IsEmpty(step.estimate));
  }
  EXPECT_TRUE(emptied);
}

TEST(LandmarkEstimator, AWindowOfOneWithNoOutlierTolerated) {
  LandmarkSettings settings = testing::SimulatedSettings();
  settings.m = 1;
  settings.q = 0;
  const Simulator sim(settings, Straying::kBangBang, 30.0);
  LandmarkScenario s = sim.Scenario(kRing);
  sim.ToTheEdges(s);
  const EstimatedRun run = Estimate(s, settings);
  ASSERT_FALSE(run.steps.empty());
  // Estimated from the first step on.
  EXPECT_TRUE(run.steps.front().estimated);
  for (const LandmarkStep& step : run.steps) {
    ASSERT_EQ(step.windowEnd - step.windowBegin, 1u);
    ASSERT_TRUE(HoldsPose(step.estimate, sim.At(step.t))) << "step " << step.k;
  }
}

TEST(LandmarkEstimator, MeasurementsOfOneTimeMakeOneStepAndTheWindowWaitsForM) {
  const LandmarkSettings settings = testing::SimulatedSettings();
  const Simulator sim(settings, Straying::kNone, 10.0);
  const LandmarkScenario s = sim.Scenario(kRing);
  LandmarkEstimator estimator(s, settings);
  std::size_t seen = 0;
  double last = -1;
  while (estimator.HasNextStep()) {
    const LandmarkStep& step = estimator.NextStep();
    EXPECT_GT(step.t, last);
    last = step.t;
    EXPECT_EQ(step.newBegin, seen);
    for (std::size_t i = step.newBegin; i < step.windowEnd; ++i) {
      EXPECT_EQ(s.measurements[i].t, step.t);
    }
    seen = step.windowEnd;
    EXPECT_EQ(step.estimated, step.windowEnd >= 8u);
    EXPECT_EQ(step.windowEnd - step.windowBegin, std::min<std::size_t>(8, step.windowEnd));
  }
  EXPECT_EQ(seen, s.measurements.size());
  EXPECT_EQ(estimator.StepCount(), static_cast<int>(std::round(10.0 * 3 - 1)));
}

TEST(LandmarkEstimator, EstimatesAtAFixedRate) {
  LandmarkSettings settings = testing::SimulatedSettings();
  settings.estimateAt = LandmarkSettings::EstimateAt::kRate;
  settings.rate = 2.0;
  const Simulator sim(settings, Straying::kSteady, 30.0);
  const LandmarkScenario s = sim.Scenario(kRing);
  const EstimatedRun run = Estimate(s, settings);
  const double t0 = s.measurements.front().t;
  const double last = s.measurements.back().t;
  ASSERT_EQ(static_cast<double>(run.steps.size()), std::floor((last - t0) * 2.0) + 1);
  for (const LandmarkStep& step : run.steps) {
    EXPECT_DOUBLE_EQ(step.t, t0 + (step.k - 1) / 2.0);
    if (step.estimated) {
      ASSERT_TRUE(HoldsPose(step.estimate, sim.At(step.t))) << "step " << step.k;
    }
  }
}

TEST(LandmarkEstimator, RefusesARunOfTooManySteps) {
  LandmarkSettings settings = testing::SimulatedSettings();
  settings.estimateAt = LandmarkSettings::EstimateAt::kRate;
  settings.rate = 1000;
  LandmarkScenario s;
  s.landmarks = {{1, 0, 0}};
  s.commands = {{0, 0, 0}};
  s.measurements = {{0, 1, 1, 0}, {2e5, 1, 1, 0}};
  EXPECT_THROW(LandmarkEstimator(s, settings), InputError);
}

// The contractor of one measurement: it never enlarges a box, keeps the truth whatever box holds
// it, and maps an empty box to an empty one.
TEST(MeasurementContractor, NeverEnlargesAndKeepsTheTruth) {
  const LandmarkSettings settings = testing::SimulatedSettings();
  const Simulator sim(settings, Straying::kBangBang, 20.0);
  LandmarkScenario s = sim.Scenario(kRing);
  sim.ToTheEdges(s);
  Odometry<RoundOutward> odometry(s.commands, settings);
  odometry.Reach(20.0);
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> half(0.0, 2.0);
  for (std::size_t i = 0; i < s.measurements.size(); i += 7) {
    const auto& m = s.measurements[i];
    const auto& l = *std::find_if(kRing.begin(), kRing.end(),
                                  [&](const auto& k) { return k.id == m.landmark; });
    for (double later : {0.0, 1.5, 6.0}) {
      const double t = std::min(19.9, m.t + later);
      const MeasurementConstraint c = ConstrainMeasurement<RoundOutward>(
          m, l.x, l.y, odometry.Between(odometry.At(m.t), odometry.At(t)), settings);
      const Pose p = sim.At(t);
      box b(3);
      b[1] = interval(p.x - half(gen), p.x + half(gen));
      b[2] = interval(p.y - half(gen), p.y + half(gen));
      b[3] = interval(p.theta - half(gen) + 4 * M_PI, p.theta + half(gen) + 4 * M_PI);
      const box before = b;
      ContractMeasurement<RoundOutward>(b, c);
      ASSERT_TRUE(HoldsPose(b, p)) << "measurement " << i << ", " << later << " s later";
      for (int k = 1; k <= 3; ++k) {
        ASSERT_GE(b[k].inf, before[k].inf);
        ASSERT_LE(b[k].sup, before[k].sup);
      }
      box empty(3);
      ContractMeasurement<RoundOutward>(empty, c);
      EXPECT_TRUE(IsEmpty(empty));
    }
  }
}

TEST(MeasurementContractor, AMeasurementOfTheStepItselfIsItsRingAndSector) {
  LandmarkSettings settings = testing::SimulatedSettings();
  const LandmarkScenario::Measurement m{1.0, 10, 5.0, 0.5};
  Motion still;
  still.turn = still.dx = still.dy = interval(0.0);
  const MeasurementConstraint c = ConstrainMeasurement<RoundNearest>(m, 2.0, 3.0, still, settings);
  EXPECT_DOUBLE_EQ(c.distance.inf, 5.0 - 0.05 - 0.02 * 5.0);
  EXPECT_DOUBLE_EQ(c.distance.sup, 5.0 + 0.05 + 0.02 * 5.0);
  ASSERT_TRUE(c.hasDirection);
  // From the landmark, the robot lies at θ + β + π.
  EXPECT_NEAR(c.offset.inf, 0.5 + M_PI - 0.05, 1e-12);
  EXPECT_NEAR(c.offset.sup, 0.5 + M_PI + 0.05, 1e-12);
}

}  // namespace
}  // namespace ordavex
