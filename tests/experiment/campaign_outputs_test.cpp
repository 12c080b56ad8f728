#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "experiment/comparisons.h"
#include "experiment/run_metrics.h"
#include "experiment/summary.h"
#include "experiment/summary_tex.h"
#include "observer/input_error.h"
#include "tests/support/fixtures.h"
#include "tests/support/lines.h"
#include "tests/support/scratch_dir.h"

namespace ordavex {
namespace {

using ::testing::HasSubstr;

ObserverSettings Shipped() {
  return testing::ShippedObserverSettings();
}

RunParameters MakeRun(std::uint64_t seed, const std::string& start, const std::string& outliers,
                      double rate = 0.1) {
  RunParameters run;
  run.shape = "loop";
  run.steps = 150;
  run.outlierRate = rate;
  run.noise = 0.8;
  run.m = 20;
  run.q = 8;
  run.bisectionLimit = 5;
  run.seed = seed;
  run.filterStart = start;
  run.outlierModel = outliers;
  run.particles = 100;
  return run;
}

// Every estimator is scored on the same steps, those from the first full window; started at the
// truth the plain and gated filters score what the generator's own tracks score.
TEST(CampaignRunScores, EveryEstimatorOnTheSameSteps) {
  const RunParameters run = MakeRun(4, "truth", "near");
  const RunMetrics metrics = EvaluateRun(run, Shipped());
  EXPECT_EQ(metrics.scoredFrom, 20);
  for (const EstimatorScore* score :
       {&metrics.set, &metrics.ekf, &metrics.gatedEkf, &metrics.huberEkf, &metrics.pf}) {
    EXPECT_EQ(score->steps, 150 - 20 + 1);
    EXPECT_TRUE(score->meanError.has_value());
  }
  const SimulatedScenario scenario = SimulateScenario(ScenarioOptions(run));
  const EstimatorScore generators = ScoreFilter(scenario, scenario.ekf, 20, 150);
  EXPECT_EQ(metrics.ekf.meanError, generators.meanError);
  EXPECT_EQ(metrics.ekf.inside, generators.inside);
  EXPECT_EQ(metrics.gatedSkipped, scenario.gatedEkf.skippedBearings);
  // The guarantee holds, and the box holds the truth's heading and speed with its position.
  EXPECT_EQ(metrics.set.inside, 1.0);
  EXPECT_EQ(metrics.set.headingInside, 1.0);
  EXPECT_EQ(metrics.set.speedInside, 1.0);
  ASSERT_TRUE(metrics.set.meanError && metrics.meanErrorBound);
  // The centre's error is at most the box's own bound on it.
  EXPECT_LE(*metrics.set.meanError, *metrics.meanErrorBound);
  // From the prior box the filters start metres off: a larger error than from the truth.
  const RunMetrics prior = EvaluateRun(MakeRun(4, "prior", "near"), Shipped());
  EXPECT_GT(*prior.ekf.meanError, 2.0 * *metrics.ekf.meanError);
  EXPECT_EQ(prior.statistics.contained, metrics.statistics.contained);
}

std::vector<std::optional<std::string>> Rows(const std::vector<RunParameters>& runs) {
  std::vector<std::optional<std::string>> rows;
  for (const RunParameters& run : runs) {
    rows.emplace_back(FormatRunRow(run, EvaluateRun(run, Shipped())));
  }
  return rows;
}

// A share's interval is Wilson's in summary.csv, a mean keeps Student's t; every metric says
// how many runs it rests on.
TEST(CampaignSummaryFile, SharesHaveWilsonIntervalsAndEveryMetricItsRuns) {
  const auto rows = Rows({MakeRun(1, "prior", "biased"), MakeRun(2, "prior", "biased")});
  const std::string csv = SummaryCsv(Summarize(rows));
  const auto lines = testing::Lines(csv);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_THAT(lines[0],
              HasSubstr(",containment_mean,containment_lo,containment_hi,containment_n,"));
  EXPECT_THAT(lines[0],
              HasSubstr(",pf_inside_3sigma_mean,pf_inside_3sigma_lo,pf_inside_3sigma_hi,"));
  EXPECT_THAT(lines[0], HasSubstr(",centre_error_mean_mean,centre_error_mean_ci95,"));
  EXPECT_THAT(lines[0], HasSubstr(",huber_ekf_mean_area_mean,huber_ekf_mean_area_ci95,"));
  EXPECT_THAT(lines[0], ::testing::Not(HasSubstr("containment_ci95")));
  const auto summary = Summarize(rows);
  const auto& names = SummaryMetrics();
  const auto at = [&](const std::string& name) {
    return summary[0].metrics[static_cast<std::size_t>(std::find(names.begin(), names.end(), name) -
                                                       names.begin())];
  };
  // 2 runs that hold the truth throughout: Wilson's upper end is 1 and its lower end far below.
  const MeanEstimate containment = at("containment");
  ASSERT_TRUE(containment.share.has_value());
  EXPECT_EQ(containment.mean, 1.0);
  EXPECT_EQ((*containment.share)[1], 1.0);
  EXPECT_LT((*containment.share)[0], 0.5);
  EXPECT_FALSE(at("centre_error_mean").share.has_value());
  EXPECT_TRUE(at("centre_error_mean").ci95.has_value());
}

TEST(CampaignComparisons, SetAgainstEachFilterOnSharedSeeds) {
  const auto rows =
      Rows({MakeRun(1, "prior", "near"), MakeRun(2, "prior", "near"), MakeRun(3, "prior", "near")});
  const auto comparisons = CompareEstimators(rows);
  ASSERT_EQ(comparisons.size(), 8u);  // four filters, two metrics
  for (const Comparison& c : comparisons) {
    EXPECT_EQ(c.test.pairs, 3) << c.filter << " " << c.metric;
  }
  EXPECT_EQ(comparisons[0].filter, "ekf");
  EXPECT_EQ(comparisons[0].metric, "position_error");
  const std::string csv = ComparisonsCsv(comparisons);
  const auto lines = testing::Lines(csv);
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_THAT(lines[0], HasSubstr("filter,metric,test,pairs,set_mean,filter_mean,difference_mean"));
  EXPECT_THAT(lines[1], HasSubstr(",ekf,position_error,paired t-test,3,"));
}

// The table compiles where LaTeX is installed; the text is checked everywhere.
TEST(CampaignSummaryTex, IsABooktabsTableThatCompiles) {
  const auto rows = Rows({MakeRun(1, "prior", "near", 0.1), MakeRun(2, "prior", "near", 0.1),
                          MakeRun(1, "prior", "near", 0.3), MakeRun(2, "prior", "near", 0.3)});
  const std::string tex = SummaryTex(Summarize(rows), "outlier model near_x");
  EXPECT_THAT(tex, HasSubstr("\\toprule"));
  EXPECT_THAT(tex, HasSubstr("outlier\\_rate & estimator & truth inside (\\%)"));
  EXPECT_THAT(tex, HasSubstr("0.3 & set estimate & "));
  EXPECT_THAT(tex, HasSubstr(" & particle filter & "));
  EXPECT_THAT(tex,
              HasSubstr("of 4 runs (524 steps); fixed: shape loop, steps 150, burst\\_length"));
  EXPECT_THAT(tex, HasSubstr("outlier model near\\_x."));
  if (std::system("command -v pdflatex > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "pdflatex is not installed (Debian: texlive-latex-recommended for booktabs); "
                    "summary.tex was not compiled";
  }
  testing::ScratchDir dir;
  std::ofstream(dir.Path() / "table.tex")
      << "\\documentclass{article}\n\\usepackage{booktabs}\n\\begin{document}\n"
      << tex << "\\end{document}\n";
  const std::string command = "cd '" + dir.Path().string() +
                              "' && pdflatex -interaction=nonstopmode -halt-on-error table.tex "
                              "> log.txt 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << "see " << (dir.Path() / "log.txt");
}

TEST(CampaignSettingsValues, ReadAsTheSettingsFileAndRoundTrip) {
  CampaignOptions options;
  options.settingsValues = SettingsValues(Shipped());
  EXPECT_EQ(options.settingsValues, "20 8 0 5 0 20 -9 19 -4.7 -1.6 0.5 2.5");
  const ObserverSettings read = CampaignSettings(options);
  EXPECT_EQ(read.m, 20);
  EXPECT_EQ(read.initialBounds, Shipped().initialBounds);
  for (const auto& [values, fault] :
       {std::pair<std::string, std::string>{"20 8 0 5 0 20 -9 19 -4.7 -1.6 0.5",
                                            "--settings-values"},
        {"20 8 0 5 0 20 -9 19 -4.7 -1.6 0.5 x", "--settings-values:12"},
        {"5 8 0 5 0 20 -9 19 -4.7 -1.6 0.5 2.5", "q"}}) {
    options.settingsValues = values;
    try {
      CampaignSettings(options);
      ADD_FAILURE() << "accepted " << values;
    } catch (const InputError& e) {
      EXPECT_THAT(e.what(), HasSubstr(fault)) << values;
    }
  }
}

}  // namespace
}  // namespace ordavex
