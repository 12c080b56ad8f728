#include <gtest/gtest.h>

#include "run/run_statistics.h"
#include "run/scenario_app.h"
#include "tests/support/fixtures.h"
#include "tests/support/scratch_dir.h"

namespace ordavex {
namespace {

using testing::ScratchDir;
using testing::SettingsText;
using testing::StraightLineScenario;

// A step as the statistics see it: e = estimated (with a box of widths 1, 2, 3, 4 and the truth
// inside when `in`), overQ from the window's flags, bearings as (flagged, rejected) pairs.
StepFacts Fact(int k, bool ran, bool e, bool in, bool overQ = false,
               std::vector<std::pair<bool, bool>> bearings = {}) {
  StepFacts f;
  f.k = k;
  f.ran = ran;
  f.estimated = e;
  f.contained = in;
  f.overQ = overQ;
  if (e) {
    box b(4);
    b[1] = interval(0, 1);
    b[2] = interval(0, 2);
    b[3] = interval(0, 3);
    b[4] = interval(0, 4);
    f.estimate = b;
  }
  for (const auto& [flagged, rejected] : bearings) {
    f.bearings.push_back({k, 0.0, flagged, rejected});
  }
  return f;
}

RunSummary Summarise(const std::vector<StepFacts>& steps) {
  RunStatistics stats;
  for (const StepFacts& s : steps) {
    stats.Add(s);
  }
  return stats.Summary();
}

TEST(RunStatisticsTest, NoStepGivesZerosAndNulls) {
  const RunSummary s = Summarise({});
  EXPECT_EQ(s.steps, 0);
  EXPECT_FALSE(s.firstLost);
  EXPECT_FALSE(s.emptied);
  EXPECT_FALSE(s.meanWidth);
  EXPECT_FALSE(s.rejection.precision);
  EXPECT_FALSE(s.rejection.recall);
  const auto j = ToJson(s);
  EXPECT_TRUE(j["first_lost"].is_null());
  EXPECT_TRUE(j["mean_width"]["speed"].is_null());
  EXPECT_TRUE(j["rejection"]["precision"].is_null());
}

TEST(RunStatisticsTest, WindowFillingIsNeitherEstimatedNorEmptied) {
  const RunSummary s = Summarise({Fact(1, false, false, false), Fact(2, false, false, false)});
  EXPECT_EQ(s.steps, 2);
  EXPECT_EQ(s.estimated, 0);
  EXPECT_FALSE(s.emptied);
}

TEST(RunStatisticsTest, LostTruthEmptiedEstimateAndTheGuarantee) {
  const RunSummary s = Summarise({
      Fact(1, false, false, false),
      Fact(2, true, true, true),
      Fact(3, true, true, true, true),  // the first window over q
      Fact(4, true, true, false),       // lost after the guarantee ended
      Fact(5, true, true, true),
      Fact(6, true, false, false),  // the paving keeps nothing
      Fact(7, false, false, false),
  });
  EXPECT_EQ(s.steps, 7);
  EXPECT_EQ(s.estimated, 4);
  EXPECT_EQ(s.contained, 3);
  EXPECT_EQ(s.overQWindows, 1);
  EXPECT_EQ(s.guaranteeSteps, 1);
  EXPECT_EQ(s.guaranteeContained, 1);
  EXPECT_EQ(s.firstLost, 4);
  EXPECT_EQ(s.emptied, 6);
  ASSERT_TRUE(s.meanWidth);
  EXPECT_EQ(*s.meanWidth, (std::array<double, 4>{1, 2, 3, 4}));
}

TEST(RunStatisticsTest, EstimateEmptiedByThePredictionCountsFromTheNextStep) {
  // Step 3 still has an estimate; its prediction leaves nothing, so step 4 does not pave.
  const RunSummary s = Summarise({Fact(2, true, true, true), Fact(3, true, true, true),
                                  Fact(4, false, false, false), Fact(5, false, false, false)});
  EXPECT_EQ(s.emptied, 4);
  EXPECT_FALSE(s.firstLost);
}

TEST(RunStatisticsTest, RejectionCountsOverTheWindowsOfEstimatedSteps) {
  const RunSummary s = Summarise({
      Fact(2, true, true, true, false, {{true, true}, {false, false}, {false, true}}),
      Fact(3, true, true, true, false, {{true, false}, {true, true}, {false, false}}),
      // bearings of a step without an estimate are not counted
      Fact(4, true, false, false, false, {{true, true}}),
  });
  EXPECT_EQ(s.rejection.tp, 2);
  EXPECT_EQ(s.rejection.fp, 1);
  EXPECT_EQ(s.rejection.fn, 1);
  EXPECT_EQ(s.rejection.tn, 2);
  EXPECT_DOUBLE_EQ(*s.rejection.precision, 2.0 / 3.0);
  EXPECT_DOUBLE_EQ(*s.rejection.recall, 2.0 / 3.0);
  const auto j = ToJson(s);
  EXPECT_EQ(j["rejection"]["tp"], 2);
  EXPECT_EQ(j["rejection"]["tn"], 2);
}

TEST(RunStatisticsTest, JsonHoldsTheKeysInOrder) {
  const auto j = ToJson(Summarise({Fact(2, true, true, true)}));
  std::vector<std::string> keys;
  for (const auto& item : j.items()) {
    keys.push_back(item.key());
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"steps", "estimated", "contained", "over_q_windows",
                                            "guarantee_steps", "guarantee_contained", "first_lost",
                                            "emptied", "mean_width", "rejection"}));
  EXPECT_EQ(j["mean_width"]["heading"], 3.0);
}

// A replay of a fixture whose flags are known: the facts of each step, from the real run. The
// prior is narrow around the track, so that the estimate can tell the wrong bearings (the
// landmark behind the vehicle) from the true ones.
class DescribeStepTest : public ::testing::Test {
 protected:
  std::vector<StepFacts> Replay(int m, int q, std::initializer_list<int> outliers) {
    dir.Write("observer.txt", SettingsText(m, q, 4, {-1, 5, -1, 1, -0.5, 0.5, 0.5, 3}));
    dir.Write("data1.txt", StraightLineScenario(33, 0.1, outliers));
    ScenarioApp app(noPanels, nullptr);
    app.SetThreads(1);
    std::vector<StepFacts> facts;
    app.RunScenarioCommand(1, [&](int k, const StepOutcome& outcome) {
      facts.push_back(DescribeStep(app.obs, app.ctx, app.data, k, outcome));
    });
    return facts;
  }
  ScratchDir dir;
  std::array<Panel*, kFrameCount> noPanels{};
};

TEST_F(DescribeStepTest, WindowsOfTheFlaggedBearingsRejectThemAndOnlyThem) {
  const std::vector<StepFacts> facts = Replay(5, 2, {10, 20});
  ASSERT_EQ(facts.size(), 30u);
  for (const StepFacts& f : facts) {
    EXPECT_EQ(f.ran, f.k >= 5) << f.k;
    EXPECT_EQ(f.estimated, f.k >= 5) << f.k;
    EXPECT_TRUE(f.contained || !f.estimated) << f.k;
    const int expectedOutliers = (f.k >= 10 && f.k <= 14) + (f.k >= 20 && f.k <= 24);
    EXPECT_EQ(f.windowOutliers, expectedOutliers) << f.k;
    EXPECT_FALSE(f.overQ);
    ASSERT_EQ(f.bearings.size(), f.estimated ? 5u : 0u) << f.k;
    for (std::size_t i = 0; i < f.bearings.size(); ++i) {
      const BearingVerdict& b = f.bearings[i];
      EXPECT_EQ(b.step, f.k - 4 + static_cast<int>(i));
      EXPECT_EQ(b.flagged, b.step == 10 || b.step == 20) << b.step;
      EXPECT_EQ(b.rejected, b.flagged) << f.k << " " << b.step;
    }
  }
  RunStatistics stats;
  for (const StepFacts& f : facts) {
    stats.Add(f);
  }
  const RunSummary s = stats.Summary();
  EXPECT_EQ(s.estimated, 26);
  EXPECT_EQ(s.contained, 26);
  EXPECT_EQ(s.guaranteeSteps, 26);
  EXPECT_EQ(s.rejection.tp, 10);
  EXPECT_EQ(s.rejection.fp, 0);
  EXPECT_EQ(s.rejection.fn, 0);
  EXPECT_EQ(s.rejection.tn, 26 * 5 - 10);
}

TEST_F(DescribeStepTest, MoreFlaggedOutliersThanQEndTheGuarantee) {
  const std::vector<StepFacts> facts = Replay(5, 1, {12, 13});
  RunStatistics stats;
  for (const StepFacts& f : facts) {
    EXPECT_EQ(f.overQ, f.k >= 13 && f.k <= 16) << f.k;
    stats.Add(f);
  }
  const RunSummary s = stats.Summary();
  EXPECT_EQ(s.overQWindows, 4);
  EXPECT_EQ(s.guaranteeSteps, 8);  // steps 5 to 12
  EXPECT_EQ(s.guaranteeContained, 8);
}

}  // namespace
}  // namespace ordavex
