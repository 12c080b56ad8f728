#include "experiment/landmark_run_metrics.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "generator/landmark_generator.h"
#include "observer/paving_bounds.h"
#include "tests/support/scratch_dir.h"

namespace ordavex {
namespace {

using ::testing::HasSubstr;

LandmarkCampaignPlan GeneratedPlan(const std::vector<std::string>& seeds) {
  CampaignOptions options;
  options.model = "landmarks";
  options.duration = {"15"};
  options.outlierRate = {"0.05,0.3"};
  options.seeds = seeds;
  return PlanLandmarkCampaign(options, DefaultLandmarkSettings());
}

TEST(LandmarkRunRow, HoldsACellForEveryColumnAndIsTheRunOfItsSeed) {
  const LandmarkCampaignPlan plan = GeneratedPlan({"4-5"});
  const LandmarkSettings base = DefaultLandmarkSettings();
  const std::vector<std::string> columns = LandmarkRunColumns(plan);
  ASSERT_EQ(plan.runs.size(), 4u);
  std::vector<std::string> rows;
  for (std::size_t i = 0; i < plan.runs.size(); ++i) {
    rows.push_back(LandmarkRunRow(plan, i, base));
    // The rows quote no cell: a comma between every two.
    ASSERT_EQ(static_cast<std::size_t>(std::count(rows.back().begin(), rows.back().end(), ',')) + 1,
              columns.size())
        << rows.back();
    const RowView view(rows.back(), columns);
    EXPECT_EQ(view["seed"], static_cast<double>(plan.runs[i].seed));
    EXPECT_EQ(view["steps"], 45.0);
    EXPECT_TRUE(view["ekf_mean_error"]);
    EXPECT_EQ(CheckLandmarkRunRow(plan, i, rows.back()), std::nullopt);
  }
  // The row of run 1 is the run of its own seed and outlier rate, made again the same.
  LandmarkGeneratorOptions o = LandmarkRunGeneratorOptions(plan, plan.runs[1], base);
  const LandmarkScenario scenario = SimulateLandmarks(o).scenario;
  const LandmarkRunMetrics m = EvaluateLandmarkRun(
      scenario, LandmarkRunSettings(plan, plan.runs[1], base), Arithmetic::kReference);
  EXPECT_EQ(FormatLandmarkRunRow(plan, plan.runs[1], m), rows[1]);
  EXPECT_EQ(LandmarkRunRow(plan, 1, base), rows[1]);
  EXPECT_NE(rows[0], rows[1]);
  ASSERT_TRUE(m.meanErrorBound);
  EXPECT_GT(*m.meanErrorBound, 0.0);
  EXPECT_EQ(static_cast<int>(m.ekf.steps), m.estimate.evaluated);
  EXPECT_EQ(static_cast<int>(m.gatedEkf.steps), m.estimate.evaluated);
}

TEST(LandmarkRunRow, AStopTokenSetAbandonsTheRun) {
  const LandmarkCampaignPlan plan = GeneratedPlan({"1"});
  const std::atomic<bool> stop{true};
  EXPECT_THROW(LandmarkRunRow(plan, 0, DefaultLandmarkSettings(), &stop), StepInterrupted);
}

// A scenario file damaged after the campaign planned it (read whole then) fails its run, named.
TEST(LandmarkRunRow, AFileThatCannotBeReadAnyMoreFailsItsRunNamingIt) {
  testing::ScratchDir scratch;
  LandmarkGeneratorOptions o;
  o.duration = 5;
  scratch.Write("a.txt", GenerateLandmarkScenario(o));
  CampaignOptions options;
  options.model = "landmarks";
  options.scenarios = {(scratch.Path() / "a.txt").string()};
  const LandmarkCampaignPlan plan = PlanLandmarkCampaign(options, DefaultLandmarkSettings());
  scratch.Write("a.txt", "ordavex landmark scenario 1\nlandmark 1 0 0\nmeasurement 1 7 2 0\n");
  try {
    LandmarkRunRow(plan, 0, DefaultLandmarkSettings());
    FAIL() << "made";
  } catch (const CampaignError& e) {
    EXPECT_THAT(e.what(), HasSubstr("the run (m 20, q 6, bisection-limit 20, bound-scale 1, "
                                    "scenario " +
                                    options.scenarios[0] + "): "));
    EXPECT_THAT(e.what(), HasSubstr("a.txt:3: unknown landmark 7"));
  }
}

struct JournalRow {
  const char* name;
  std::size_t index;
  std::string row;
  bool accepted;
};

class CheckedJournalRow : public ::testing::TestWithParam<JournalRow> {};

TEST_P(CheckedJournalRow, BelongsToItsRunOnly) {
  const LandmarkCampaignPlan plan = GeneratedPlan({"1,12"});
  const JournalRow& c = GetParam();
  const auto problem = CheckLandmarkRunRow(plan, c.index, c.row);
  EXPECT_EQ(!problem, c.accepted) << (problem ? *problem : "accepted");
  if (problem) {
    EXPECT_THAT(*problem, HasSubstr("not those of run " + std::to_string(c.index)));
  }
}

const std::string kParameters =
    "loop,8,15,3,10,10,0.5,0.05,1,uniform+wrong-landmark+biased,0.8,uniform,0.8,uniform,0,"
    "6.283185307179586,20,6,20,";

INSTANTIATE_TEST_SUITE_P(
    Rows, CheckedJournalRow,
    ::testing::Values(JournalRow{"ItsOwn", 0, kParameters + "1,60,41", true},
                      JournalRow{"ItsParametersAlone", 1, kParameters + "12", true},
                      JournalRow{"AnotherSeed", 0, kParameters + "12,60,41", false},
                      JournalRow{"ASeedThatStartsAlike", 0, kParameters + "12", false},
                      JournalRow{"AnotherRate", 2, kParameters + "1,60", false},
                      JournalRow{"CutShort", 0, "loop,8,15", false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(LandmarkSummaryLayout, GroupsBySeedlessParametersAndCountsTheRunsThatHeldTheGuarantee) {
  const LandmarkCampaignPlan plan = GeneratedPlan({"1-3"});
  const SummaryLayout layout = LandmarkSummaryLayout(plan);
  EXPECT_EQ(layout.parameterCount, plan.parameters.size());
  // Three runs of one combination: two held the guarantee, one lost the truth before its first
  // window with more than q outliers.
  std::vector<std::optional<std::string>> rows;
  for (std::size_t i = 0; i < 3; ++i) {
    LandmarkRunMetrics m;
    m.estimate.steps = 45;
    m.estimate.estimated = 40;
    m.estimate.evaluated = 40;
    m.estimate.guaranteeSteps = 40;
    m.estimate.guaranteeContained = i == 2 ? 39 : 40;
    m.estimate.contained = m.estimate.guaranteeContained;
    if (i == 2) {
      m.estimate.firstLost = 17;
    }
    rows.push_back(FormatLandmarkRunRow(plan, plan.runs[i], m));
  }
  const std::vector<SummaryRow> summary = Summarize(rows, layout);
  ASSERT_EQ(summary.size(), 1u);
  EXPECT_EQ(summary[0].runs, 3);
  const auto metric = [&](const std::string& name) {
    for (std::size_t i = 0; i < layout.metrics.size(); ++i) {
      if (layout.metrics[i].name == name) {
        return summary[0].metrics[i];
      }
    }
    ADD_FAILURE() << "no metric " << name;
    return MeanEstimate{};
  };
  EXPECT_DOUBLE_EQ(metric("guarantee_held").mean, 2.0 / 3.0);
  EXPECT_DOUBLE_EQ(metric("lost").mean, 1.0 / 3.0);
  EXPECT_DOUBLE_EQ(metric("guarantee_containment").mean, (1.0 + 1.0 + 39.0 / 40.0) / 3.0);
  // A share of runs: its Wilson interval and the runs behind it.
  EXPECT_THAT(
      SummaryCsv(summary, layout),
      HasSubstr(",guarantee_held_mean,guarantee_held_lo,guarantee_held_hi,guarantee_held_n,"));
  ASSERT_TRUE(metric("guarantee_held").share.has_value());
  EXPECT_NEAR((*metric("guarantee_held").share)[0], 0.20766, 1e-5);
}

}  // namespace
}  // namespace ordavex
