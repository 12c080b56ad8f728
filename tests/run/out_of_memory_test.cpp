// A budget that is really used takes memory in proportion; when there is none left, the run
// stops with a message and keeps its log.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace ordavex
