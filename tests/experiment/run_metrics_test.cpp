#include "experiment/run_metrics.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "run/scenario_app.h"
#include "tests/support/fixtures.h"
#include "tests/support/scratch_dir.h"

namespace ordavex {
namespace {

using testing::ScratchDir;

ObserverSettings Shipped(int m = 20, int q = 8) {
  ObserverSettings s;
  s.m = m;
  s.q = q;
  s.bisectionLimit = 5;
  s.initialBounds = {0, 20, -9, 19, -4.7, -1.6, 0.5, 2.5};
  return s;
}

RunParameters MakeRun(std::string shape, int steps, double rate, int burst, std::uint64_t seed,
                      int m = 20, int q = 8) {
  RunParameters run;
  run.shape = std::move(shape);
  run.steps = steps;
  run.outlierRate = rate;
  run.burstLength = burst;
  run.noise = 0.8;
  run.m = m;
  run.q = q;
  run.bisectionLimit = 5;
  run.seed = seed;
  return run;
}

void ExpectSameSeries(const std::vector<double>& a, const std::vector<double>& b,
                      const char* name) {
  ASSERT_EQ(a.size(), b.size()) << name;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Bit for bit, zeros' signs included.
    ASSERT_EQ(std::signbit(a[i]), std::signbit(b[i])) << name << " " << i;
    ASSERT_EQ(a[i], b[i]) << name << " " << i;
  }
}

// The campaign skips the text, so it must read exactly what the file would.
TEST(CampaignScenario, IsTheDataThatTheGeneratedFileReadsBackTo) {
  for (const RunParameters& run :
       {MakeRun("zigzag", 120, 0.2, 3, 5), MakeRun("eight", 50, 1.0, 1, 2),
        MakeRun("loop", 30, 0.0, 1, 18446744073709551615ull)}) {
    const GeneratorOptions options = ScenarioOptions(run);
    const SimulatedScenario simulated = SimulateScenario(options);
    std::istringstream text(FormatScenario(options, simulated));
    const ScenarioData file = ReadScenarioFile(text, "generated");
    const ScenarioData direct = ScenarioDataOf(simulated);
    EXPECT_EQ(direct.recordCount, file.recordCount);
    EXPECT_EQ(direct.dt, file.dt);
    EXPECT_EQ(direct.xLandmark, file.xLandmark);
    EXPECT_EQ(direct.yLandmark, file.yLandmark);
    ExpectSameSeries(direct.time, file.time, "time");
    ExpectSameSeries(direct.u1, file.u1, "u1");
    ExpectSameSeries(direct.u2, file.u2, "u2");
    ExpectSameSeries(direct.posX, file.posX, "posX");
    ExpectSameSeries(direct.posY, file.posY, "posY");
    ExpectSameSeries(direct.heading, file.heading, "heading");
    ExpectSameSeries(direct.speed, file.speed, "speed");
    ExpectSameSeries(direct.bearing, file.bearing, "bearing");
    ExpectSameSeries(direct.trueHeading, file.trueHeading, "trueHeading");
    ExpectSameSeries(direct.trueSpeed, file.trueSpeed, "trueSpeed");
    ExpectSameSeries(direct.refX, file.refX, "refX");
    ExpectSameSeries(direct.refY, file.refY, "refY");
    ExpectSameSeries(direct.outlierFlag, file.outlierFlag, "outlierFlag");
    ExpectSameSeries(direct.ellipseA, file.ellipseA, "ellipseA");
    ExpectSameSeries(direct.ellipseB, file.ellipseB, "ellipseB");
    ExpectSameSeries(direct.ellipseC, file.ellipseC, "ellipseC");
  }
}

// The run statistics are those of the runner replaying the generated file with the same
// settings.
TEST(CampaignRun, MeasuresWhatTheRunnerMeasuresOnTheSameFiles) {
  ScratchDir dir;
  const RunParameters run = MakeRun("zigzag", 150, 0.25, 3, 11, 10, 3);
  dir.Write("scenario.txt", GenerateScenario(ScenarioOptions(run)));
  const ObserverSettings settings = RunSettings(run, Shipped());
  dir.Write("settings.txt", testing::SettingsText(settings.m, settings.q, settings.bisectionLimit,
                                                  {0, 20, -9, 19, -4.7, -1.6, 0.5, 2.5}));
  std::array<Panel*, kFrameCount> noPanels{};
  ScenarioApp app(noPanels, nullptr);
  RunStatistics statistics;
  app.RunScenarioFiles(1, "scenario.txt", "settings.txt", [&](int k, const StepOutcome& outcome) {
    statistics.Add(DescribeStep(app.obs, app.ctx, app.data, k, outcome));
  });
  const RunMetrics metrics = EvaluateRun(run, Shipped());
  EXPECT_EQ(ToJson(metrics.statistics), ToJson(statistics.Summary()));
  // The fixture exercises the interesting cases.
  EXPECT_GT(metrics.statistics.overQWindows, 0);
  EXPECT_GT(metrics.statistics.rejection.tp, 0);
}

TEST(CampaignRun, GuaranteeHoldsWheneverNoWindowHeldMoreThanQ) {
  for (std::uint64_t seed = 1; seed <= 4; ++seed) {
    for (const RunParameters& run :
         {MakeRun("loop", 200, 0.1, 1, seed), MakeRun("zigzag", 200, 0.2, 1, seed, 20, 6),
          MakeRun("eight", 200, 0.1, 4, seed, 12, 4)}) {
      const RunMetrics metrics = EvaluateRun(run, Shipped());
      const RunSummary& s = metrics.statistics;
      EXPECT_EQ(s.steps, 200);
      EXPECT_GT(s.guaranteeSteps, 0) << FormatRunParameters(run);
      EXPECT_EQ(s.guaranteeContained, s.guaranteeSteps) << FormatRunParameters(run);
      ASSERT_TRUE(metrics.meanErrorBound.has_value());
      EXPECT_GT(*metrics.meanErrorBound, 0.0);
    }
  }
}

TEST(CampaignRun, RigorousArithmeticKeepsTheGuaranteeWithOtherBounds) {
  const RunParameters run = MakeRun("zigzag", 200, 0.15, 2, 3, 16, 5);
  const RunMetrics reference = EvaluateRun(run, Shipped(), Arithmetic::kReference);
  const RunMetrics rigorous = EvaluateRun(run, Shipped(), Arithmetic::kRigorous);
  EXPECT_EQ(rigorous.statistics.guaranteeContained, rigorous.statistics.guaranteeSteps);
  EXPECT_GT(rigorous.statistics.guaranteeSteps, 0);
  ASSERT_TRUE(reference.statistics.meanWidth && rigorous.statistics.meanWidth);
  EXPECT_NE((*rigorous.statistics.meanWidth)[0], (*reference.statistics.meanWidth)[0]);
  // The filters do not depend on the estimator's arithmetic.
  EXPECT_EQ(rigorous.ekf.meanError, reference.ekf.meanError);
}

TEST(CampaignRun, GatedFilterBeatsThePlainOneOnBursts) {
  for (std::uint64_t seed = 1; seed <= 3; ++seed) {
    const RunMetrics metrics = EvaluateRun(MakeRun("eight", 300, 0.15, 4, seed), Shipped());
    EXPECT_LT(metrics.gatedEkf.meanError, metrics.ekf.meanError) << "seed " << seed;
    EXPECT_LT(metrics.gatedEkf.maxError, metrics.ekf.maxError) << "seed " << seed;
    EXPECT_GT(metrics.gatedEkf.inside, metrics.ekf.inside) << "seed " << seed;
    EXPECT_GT(metrics.gatedSkipped, 0);
  }
}

TEST(CampaignRow, HasOneCellPerColumnAndStartsWithTheParameters) {
  const auto& columns = RunColumns();
  EXPECT_THAT(std::vector<std::string>(columns.begin(), columns.begin() + 13),
              ::testing::ElementsAre("shape", "steps", "outlier_rate", "burst_length", "noise", "m",
                                     "q", "bisection_limit", "seed", "estimated", "contained",
                                     "over_q_windows", "guarantee_steps"));
  for (const char* column :
       {"first_lost", "emptied", "mean_width_x", "mean_width_speed", "rejection_tp",
        "rejection_recall", "ekf_mean_error", "gated_ekf_inside_3sigma"}) {
    EXPECT_THAT(columns, ::testing::Contains(column));
  }
  // Too few steps to fill the window: nothing estimated, so the optional cells are empty.
  const RunParameters run = MakeRun("loop", 5, 0.1, 2, 7, 20, 8);
  const std::string row = FormatRunRow(run, EvaluateRun(run, Shipped()));
  EXPECT_EQ(static_cast<std::size_t>(std::count(row.begin(), row.end(), ',')) + 1, columns.size());
  EXPECT_EQ(row.rfind("loop,5,0.1,2,0.8,20,8,5,7,0,0,", 0), 0u) << row;
}

}  // namespace
}  // namespace ordavex
