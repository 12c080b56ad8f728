#include "experiment/statistics.h"

#include <gtest/gtest.h>

#include "experiment/campaign_eta.h"
#include "experiment/estimator_score.h"

namespace ordavex {
namespace {

// Wilson's interval against values worked out by hand (z = 1.96): it stays in [0, 1] where
// Student's t on a share of 0 or 1 would give a width of 0.
TEST(Wilson, MatchesTheFormulaAndStaysInsideTheUnitInterval) {
  struct Case {
    double p;
    int n;
    double lo;
    double hi;
  };
  for (const Case& c : {Case{0.0, 10, 0.0, 0.27753}, Case{1.0, 7, 0.64567, 1.0},
                        Case{0.5, 100, 0.40383, 0.59617}, Case{0.2, 50, 0.11244, 0.33037}}) {
    const auto interval = WilsonInterval(c.p, c.n);
    ASSERT_TRUE(interval.has_value());
    EXPECT_NEAR((*interval)[0], c.lo, 5e-5) << c.p << " of " << c.n;
    EXPECT_NEAR((*interval)[1], c.hi, 5e-5) << c.p << " of " << c.n;
  }
  EXPECT_FALSE(WilsonInterval(0.5, 0).has_value());
}

TEST(PairedTest, MatchesStudentsTAndTheSignTest) {
  // Differences 1, 2, 3, 4: mean 2.5, sd 1.29099, t = 3.87298 with 3 degrees of freedom.
  const PairedComparison c = ComparePaired({1, 2, 3, 4}, {0, 0, 0, 0});
  EXPECT_EQ(c.pairs, 4);
  EXPECT_DOUBLE_EQ(c.meanDifference, 2.5);
  ASSERT_TRUE(c.t && c.p && c.interval);
  EXPECT_NEAR(*c.t, 3.87298, 1e-5);
  EXPECT_NEAR(*c.p, 0.030466, 1e-5);
  EXPECT_NEAR((*c.interval)[0], 2.5 - 3.18245 * 0.645497, 1e-4);
  EXPECT_EQ(c.aAbove, 4);
  EXPECT_EQ(c.aBelow, 0);
  EXPECT_DOUBLE_EQ(c.signP, 0.125);
  // All equal: nothing to test; one pair: no interval.
  const PairedComparison same = ComparePaired({1, 1}, {1, 1});
  EXPECT_EQ(same.p, 1.0);
  EXPECT_DOUBLE_EQ(same.signP, 1.0);
  EXPECT_FALSE(ComparePaired({1}, {2}).interval.has_value());
}

// Two combinations of two runs: the unmeasured one costs what the measured ones cost on average
// until a run of its own finishes; the work is spread over the workers, or over the pending runs
// when fewer.
TEST(CampaignTimeLeft, ComesFromTheCostOfEachCombination) {
  CampaignEta eta(2, {false, false, false, false}, 2);
  EXPECT_FALSE(eta.Left().has_value());
  eta.Record(0, 2.0);
  // 3 runs of 2 s on 2 workers.
  EXPECT_DOUBLE_EQ(*eta.Left(), 3.0);
  eta.Record(2, 0.5);
  // Run 1 costs 2 s, run 3 0.5 s.
  EXPECT_DOUBLE_EQ(*eta.Left(), 1.25);
  eta.Record(1, 4.0);
  // One run left, whatever the workers: its combination's 0.5 s.
  EXPECT_DOUBLE_EQ(*eta.Left(), 0.5);
  // Runs done before are neither measured again nor waited for.
  CampaignEta resumed(2, {true, true, false, false}, 8);
  resumed.Record(2, 1.0);
  EXPECT_DOUBLE_EQ(*resumed.Left(), 1.0);
}

TEST(CampaignTimeLeft, RunsAreHandedOutSeedBySeed) {
  EXPECT_EQ(InterleavedOrder({0, 1, 2, 3, 4, 5}, 3), (std::vector<std::size_t>{0, 3, 1, 4, 2, 5}));
  EXPECT_EQ(InterleavedOrder({1, 2, 5}, 3), (std::vector<std::size_t>{1, 2, 5}));
  EXPECT_EQ(InterleavedOrder({4, 1, 3}, 1), (std::vector<std::size_t>{1, 3, 4}));
}

// Losing the truth for 2 steps, then for 3 up to the end: one recovery of 2 steps, 2 episodes;
// steps outside [from, last] count for nothing.
TEST(EstimatorScore, CountsEpisodesRecoveriesAndBins) {
  ScoreAccumulator scores(3, 10);
  const bool inside[] = {true, true, true, true, false, false, true, true, false, false, false};
  for (int k = 0; k <= 10; ++k) {
    scores.Add(k, k == 5 ? std::nullopt : std::optional<double>(k), 1.0, inside[k], true, false);
  }
  const EstimatorScore s = scores.Result();
  EXPECT_EQ(s.steps, 8);
  EXPECT_EQ(s.lostEpisodes, 2);
  ASSERT_TRUE(s.recoveryMean.has_value());
  EXPECT_DOUBLE_EQ(*s.recoveryMean, 2.0);
  EXPECT_DOUBLE_EQ(s.inside, 3.0 / 8.0);
  EXPECT_DOUBLE_EQ(s.headingInside, 1.0);
  EXPECT_DOUBLE_EQ(s.speedInside, 0.0);
  EXPECT_DOUBLE_EQ(*s.meanError, (3.0 + 4 + 6 + 7 + 8 + 9 + 10) / 7.0);
  EXPECT_DOUBLE_EQ(*s.maxError, 10.0);
  ASSERT_EQ(s.errorTrace.size(), static_cast<std::size_t>(kTraceBins));
  EXPECT_DOUBLE_EQ(*s.errorTrace.front(), 3.0);
  EXPECT_DOUBLE_EQ(*s.errorTrace.back(), 10.0);
  EXPECT_EQ(TraceCell({1.23456, std::nullopt, 0.5}), "1.235;;0.5");
}

}  // namespace
}  // namespace ordavex
