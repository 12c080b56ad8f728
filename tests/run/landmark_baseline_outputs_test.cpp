// The baseline filters beside the set estimate in a landmark run's outputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <nlohmann/json.hpp>

#include "run/landmark_baseline_outputs.h"
#include "run/landmark_run.h"
#include "tests/landmarks/simulator.h"

namespace ordavex {
namespace {

using testing::Simulator;
using testing::Straying;

struct Drive {
  LandmarkScenario scenario;
  LandmarkSettings settings = testing::SimulatedSettings();
};

// 20 s among six landmarks, with no truth from 8 s to 11 s.
Drive WithATruthGap() {
  Drive d;
  const Simulator sim(d.settings, Straying::kSteady, 20.0);
  d.scenario = sim.Scenario(Simulator::Ring(6, 7.0), 3.0);
  auto& truth = d.scenario.truth;
  truth.erase(std::remove_if(truth.begin(), truth.end(),
                             [](const auto& p) { return p.t > 8.0 && p.t < 11.0; }),
              truth.end());
  return d;
}

TEST(EkfOutputs, TakeTheStepsMeasurementsAndAreScoredWhereTheSetEstimateIs) {
  const Drive d = WithATruthGap();
  for (const bool gated : {false, true}) {
    SCOPED_TRACE(gated ? "gated" : "plain");
    LandmarkRun run(d.scenario, d.settings);
    EstimateOutputs estimate;
    EkfOutputs ekf(run, gated, gated ? "gated_ekf" : "ekf");
    ASSERT_EQ(ekf.Columns().size(), 9u);
    EXPECT_EQ(ekf.Columns().front(), gated ? "gated_ekf_x" : "ekf_x");
    int evaluated = 0;
    int unknownTruth = 0;
    while (run.HasNextStep()) {
      const LandmarkStepFacts& f = run.NextStep();
      std::vector<std::string> cells;
      estimate.Step(run, f, cells);
      cells.clear();
      ekf.Step(run, f, cells);
      ASSERT_EQ(cells.size(), 9u);
      // Every measurement up to the step's time, none after it.
      const auto& ms = d.scenario.measurements;
      const auto upTo =
          std::count_if(ms.begin(), ms.end(), [&](const auto& m) { return m.t <= f.step.t; });
      EXPECT_EQ(static_cast<long>(ekf.Taken() + ekf.Skipped()), upTo) << "step " << f.step.k;
      // The estimate always; its scores only against a known truth.
      EXPECT_NE(cells[0], "");
      EXPECT_EQ(cells[6] == "", !f.truth) << "step " << f.step.k;
      unknownTruth += f.truth ? 0 : 1;
      evaluated += f.step.estimated && !IsEmpty(f.step.estimate) && f.truth ? 1 : 0;
    }
    EXPECT_GT(unknownTruth, 5);
    EXPECT_EQ(static_cast<int>(ekf.Score().steps), evaluated);
    EXPECT_EQ(estimate.Summary().evaluated, evaluated);
    EXPECT_LT(evaluated, run.StepCount() - unknownTruth);
    nlohmann::ordered_json stats;
    ekf.Summarize(stats);
    EXPECT_EQ(stats[ekf.Name()]["evaluated"], evaluated);
    EXPECT_EQ(stats[ekf.Name()]["mean_error"].get<double>(), ekf.Score().meanError);
  }
}

TEST(EkfOutputs, WithoutAnEvaluatedStepScoreNothing) {
  Drive d = WithATruthGap();
  // A window longer than the run: the set estimate never estimates.
  d.settings.m = static_cast<int>(d.scenario.measurements.size()) + 1;
  LandmarkRun run(d.scenario, d.settings);
  const auto groups = LandmarkOutputGroups(run);
  std::vector<std::string> cells;
  while (run.HasNextStep()) {
    const LandmarkStepFacts& f = run.NextStep();
    for (const auto& g : groups) {
      g->Step(run, f, cells);
    }
  }
  nlohmann::ordered_json stats;
  for (const auto& g : groups) {
    g->Summarize(stats);
  }
  for (const char* name : {"ekf", "gated_ekf"}) {
    EXPECT_EQ(stats[name]["evaluated"], 0) << name;
    EXPECT_TRUE(stats[name]["mean_error"].is_null()) << name;
    EXPECT_TRUE(stats[name]["inside_3sigma"].is_null()) << name;
  }
  EXPECT_EQ(groups[1]->Describe().find("EKF: no evaluated step"), 2u);
}

}  // namespace
}  // namespace ordavex
