#include "run/headless_replay.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "generator/generator.h"
#include "run/scenario_app.h"
#include "tests/support/fixtures.h"
#include "tests/support/scratch_dir.h"

namespace ordavex {
namespace {

using testing::ScratchDir;

struct Recorded {
  int k;
  bool paved;
  box estimate;
};

void ExpectSameBoxes(const std::vector<Recorded>& a, const std::vector<Recorded>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    ASSERT_EQ(a[i].k, b[i].k);
    ASSERT_EQ(a[i].paved, b[i].paved) << "step " << a[i].k;
    ASSERT_EQ(a[i].estimate.Size(), b[i].estimate.Size()) << "step " << a[i].k;
    for (int c = 1; c <= a[i].estimate.Size(); ++c) {
      ASSERT_EQ(a[i].estimate[c].isEmpty, b[i].estimate[c].isEmpty) << "step " << a[i].k;
      ASSERT_EQ(a[i].estimate[c].inf, b[i].estimate[c].inf) << "step " << a[i].k;
      ASSERT_EQ(a[i].estimate[c].sup, b[i].estimate[c].sup) << "step " << a[i].k;
    }
  }
}

// A generated zigzag with bursts of outliers: the paving contracts, bisects and sometimes
// loses the truth, so every part of the step is exercised.
TEST(HeadlessReplay, GivesTheEstimatesOfARunBitForBit) {
  ScratchDir dir;
  GeneratorOptions options;
  options.shape = "zigzag";
  options.steps = 150;
  options.outlierRate = 0.2;
  options.burstLength = 3;
  options.seed = 4;
  const std::string text = GenerateScenario(options);
  dir.Write("data1.txt", text);
  dir.Write("observer.txt", testing::SettingsText(10, 3, 3, {0, 20, -9, 19, -4.7, -1.6, 0.5, 2.5}));

  std::vector<Recorded> run;
  std::array<Panel*, kFrameCount> noPanels{};
  ScenarioApp app(noPanels, nullptr);
  app.RunScenarioCommand(1, [&](int k, const StepOutcome& outcome) {
    run.push_back({k, outcome.paved, outcome.estimate});
  });

  std::istringstream in(text);
  const ScenarioData data = ReadScenarioFile(in, "generated");
  std::vector<Recorded> headless;
  Paver paver(1);
  int lastM = 0;
  ReplayHeadless(
      data, ReadObserverSettings(), paver,
      [&](int k, const StepOutcome& outcome, const observer& obs, const ScenarioContext&) {
        headless.push_back({k, outcome.paved, outcome.estimate});
        lastM = obs.m;
      });
  EXPECT_EQ(run.size(), 150u);
  EXPECT_EQ(lastM, 10);
  ExpectSameBoxes(run, headless);
}

TEST(HeadlessReplay, TooFewRecordsMakeNoStep) {
  std::istringstream in(testing::StraightLineScenario(3));
  const ScenarioData data = ReadScenarioFile(in, "short");
  ObserverSettings settings;
  settings.m = 2;
  settings.q = 0;
  settings.initialBounds = {-5, 25, -10, 20, -0.5, 0.5, 0.5, 3};
  Paver paver(1);
  int steps = 0;
  ReplayHeadless(
      data, settings, paver,
      [&](int, const StepOutcome&, const observer&, const ScenarioContext&) { ++steps; });
  EXPECT_EQ(steps, 0);
}

}  // namespace
}  // namespace ordavex
