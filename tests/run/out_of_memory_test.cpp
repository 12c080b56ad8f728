// A budget that is really used takes memory in proportion; when there is none left, the run
// stops with a message and keeps its log.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "experiment/run_metrics.h"
#include "run/scenario_app.h"
#include "tests/support/allocation_limit.h"
#include "tests/support/fixtures.h"
#include "tests/support/scratch_dir.h"

namespace ordavex {
namespace {

using ::testing::HasSubstr;
using testing::ScratchDir;

TEST(OutOfMemory, StopsTheRunNamingTheStepAndTheBudgetAndKeepsTheLog) {
  ScratchDir dir;
  // The windows are full from step 2 on; there the paving would bisect a billion times.
  dir.Write("observer.txt", testing::SettingsText(2, 0, 1000000000));
  dir.Write("data1.txt", testing::StraightLineScenario(12));
  std::array<Panel*, kFrameCount> noPanels{};
  ScenarioApp app(noPanels, nullptr);
  app.SetThreads(1);
  int hooked = 0;
  // Far more than the rest of the run needs, far less than a billion boxes.
  testing::SetAllocationLimit(std::size_t{1} << 20);
  try {
    app.RunScenarioCommand(1, [&](int, const StepOutcome&) { ++hooked; });
    testing::ClearAllocationLimit();
    FAIL() << "the run went through";
  } catch (const RunError& e) {
    testing::ClearAllocationLimit();
    EXPECT_THAT(e.what(), HasSubstr("out of memory at step 2"));
    EXPECT_THAT(e.what(), HasSubstr("bisectionLimit = 1000000000"));
  }
  EXPECT_EQ(hooked, 1);
  EXPECT_EQ(ScratchDir::Read(dir.Path() / "info.txt"),
            "D\xE9"
            "but\nk = 1\n");

  // The program goes on: a sensible budget runs to the end.
  dir.Write("observer.txt", testing::SettingsText(2, 0, 20));
  app.RunScenarioCommand(1);
  EXPECT_EQ(app.k, 9);
}

// A campaign's run says the same, and which run it is: its parameters and seed.
TEST(OutOfMemory, NamesTheCampaignRunItsStepAndItsBudget) {
  RunParameters run;
  run.shape = "loop";
  run.steps = 30;
  run.outlierRate = 0.1;
  run.noise = 0.8;
  run.m = 2;
  run.q = 0;
  run.bisectionLimit = 1000000000;
  run.seed = 7;
  ObserverSettings base;
  base.initialBounds = {0, 20, -9, 19, -4.7, -1.6, 0.5, 2.5};  // the shipped prior
  testing::SetAllocationLimit(std::size_t{1} << 20);
  try {
    EvaluateRun(run, base);
    testing::ClearAllocationLimit();
    FAIL() << "the run went through";
  } catch (const CampaignError& e) {
    testing::ClearAllocationLimit();
    EXPECT_THAT(e.what(), HasSubstr("(shape loop, steps 30, outlier-rate 0.1, burst-length 1, "
                                    "noise 0.8, m 2, q 0, bisection-limit 1000000000, seed 7)"));
    EXPECT_THAT(e.what(), HasSubstr("out of memory at step 2 (bisectionLimit = 1000000000"));
  }
}

}  // namespace
}  // namespace ordavex
