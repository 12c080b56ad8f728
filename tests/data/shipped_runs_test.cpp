// Headless replays of the shipped scenarios with the shipped settings.
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "run/scenario_app.h"
#include "tests/data/shipped_data.h"
#include "tests/support/scratch_dir.h"

namespace ordavex {
namespace {

using testing::ReadShippedFile;
using testing::ScenarioFileName;
using testing::ScratchDir;

struct StepResult {
  int k = 0;
  bool estimate = false;  // the paving ran and left a non-empty box
  bool containsTruth = false;
  int windowOutliers = 0;  // outlier bearings among the last m records, this one included
  box estimateBox;
};

// Replays scenario n from copies of the shipped files, as a click on its button does, on all
// cores (the result does not depend on the thread count).
std::vector<StepResult> Replay(int n, int& q, Arithmetic arithmetic = Arithmetic::kReference) {
  ScratchDir dir;
  dir.Write(ScenarioFileName(n), ReadShippedFile(ScenarioFileName(n)));
  dir.Write("observer.txt", ReadShippedFile("observer.txt"));
  const std::array<Panel*, kFrameCount> noPanels{};
  ScenarioApp app(noPanels, nullptr);
  EXPECT_EQ(app.StartupError(), "");
  app.SetThreads(0);
  app.ctx.arithmetic = arithmetic;
  std::vector<StepResult> steps;
  app.RunScenarioCommand(n, [&](int k, const StepOutcome& outcome) {
    StepResult step;
    step.k = k;
    step.estimate = outcome.paved && !IsEmpty(outcome.estimate);
    step.estimateBox = outcome.estimate;
    const auto r = static_cast<std::size_t>(k);
    if (step.estimate) {
      const box& e = outcome.estimate;
      step.containsTruth = e[1].inf <= app.data.posX[r] && app.data.posX[r] <= e[1].sup &&
                           e[2].inf <= app.data.posY[r] && app.data.posY[r] <= e[2].sup;
    }
    for (int j = std::max(1, k - app.obs.m + 1); j <= k; ++j) {
      step.windowOutliers += app.data.outlierFlag[static_cast<std::size_t>(j)] == 1.0 ? 1 : 0;
    }
    steps.push_back(step);
  });
  EXPECT_EQ(static_cast<int>(steps.size()), app.data.recordCount - 3);
  q = app.obs.q;
  return steps;
}

struct RunCase {
  const char* name;
  int scenario;
  // Every window holds at most q outliers, so the estimate must hold the truth at every step.
  bool withinTolerance;
};

void PrintTo(const RunCase& c, std::ostream* os) {
  *os << c.name;
}

class ShippedRun : public ::testing::TestWithParam<RunCase> {};

// The guarantee: until a window holds more than q outliers, every step from the first full
// window on has a non-empty estimate that contains the true position. Scenarios 1 and 2 never
// break the condition; scenario 3 must, and must then show the limit.
TEST_P(ShippedRun, KeepsTheTruthWhileNoWindowHoldsMoreThanQOutliers) {
  int q = 0;
  const std::vector<StepResult> steps = Replay(GetParam().scenario, q);
  ASSERT_FALSE(steps.empty());
  const auto overflow = std::find_if(steps.begin(), steps.end(),
                                     [q](const StepResult& s) { return s.windowOutliers > q; });
  const auto firstEstimate =
      std::find_if(steps.begin(), steps.end(), [](const StepResult& s) { return s.estimate; });
  ASSERT_NE(firstEstimate, steps.end());
  const auto lost = std::find_if(
      firstEstimate, overflow, [](const StepResult& s) { return !s.estimate || !s.containsTruth; });
  EXPECT_EQ(lost, overflow) << "step " << lost->k << ": "
                            << (lost->estimate ? "the truth is outside" : "the estimate is empty")
                            << " although no window held more than " << q << " outliers";
  if (GetParam().withinTolerance) {
    EXPECT_EQ(overflow, steps.end()) << "step " << overflow->k << ": the window holds "
                                     << overflow->windowOutliers << " outliers";
    return;
  }
  ASSERT_NE(overflow, steps.end());
  EXPECT_TRUE(std::any_of(overflow, steps.end(), [](const StepResult& s) {
    return s.estimate && !s.containsTruth;
  })) << "the box never loses the truth while non-empty";
  EXPECT_FALSE(steps.back().estimate) << "the estimate never becomes empty";
}

// The rigorous arithmetic only widens each bound by a few ulps per operation: it keeps the truth
// wherever the reference does, estimates at the same steps, and its bounds stay within 1e-9
// (relative, or absolute below 1) of the reference bounds.
TEST_P(ShippedRun, RigorousArithmeticKeepsTheTruthWhereTheReferenceDoesAndStaysClose) {
  int q = 0;
  const std::vector<StepResult> reference = Replay(GetParam().scenario, q);
  const std::vector<StepResult> rigorous = Replay(GetParam().scenario, q, Arithmetic::kRigorous);
  ASSERT_EQ(rigorous.size(), reference.size());
  for (std::size_t s = 0; s < reference.size(); ++s) {
    const StepResult& a = reference[s];
    const StepResult& b = rigorous[s];
    ASSERT_EQ(b.estimate, a.estimate) << "step " << a.k;
    EXPECT_TRUE(b.containsTruth || !a.containsTruth) << "step " << a.k;
    if (!a.estimate) {
      continue;
    }
    for (int i = 1; i <= 4; ++i) {
      for (const auto& [x, y] : {std::pair{a.estimateBox[i].inf, b.estimateBox[i].inf},
                                 std::pair{a.estimateBox[i].sup, b.estimateBox[i].sup}}) {
        ASSERT_LE(std::fabs(x - y), 1e-9 * std::max(1.0, std::fabs(x)))
            << "step " << a.k << ", component " << i;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ShippedRun,
                         ::testing::Values(RunCase{"NominalScenario1", 1, true},
                                           RunCase{"BurstsScenario2", 2, true},
                                           RunCase{"HardCaseScenario3", 3, false}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace ordavex
