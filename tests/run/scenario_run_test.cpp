#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "observer/input_error.h"
#include "run/scenario_app.h"
#include "tests/support/fixtures.h"
#include "tests/support/scratch_dir.h"

namespace ordavex {
namespace {

using testing::ScratchDir;
using testing::SettingsText;
using testing::StraightLineScenario;

class ScenarioRunTest : public ::testing::Test {
 protected:
  ScenarioRunTest() { dir.Write("observer.txt", SettingsText(3, 1, 2)); }

  std::string Log() const { return ScratchDir::Read(dir.Path() / "info.txt"); }

  ScratchDir dir;
  std::array<Panel*, kFrameCount> noPanels{};
};

TEST_F(ScenarioRunTest, StartupReadsTheSettingsWithFullConfidence) {
  ScenarioApp app(noPanels, nullptr);
  EXPECT_TRUE(app.StartupError().empty());
  EXPECT_EQ(app.obs.m, 3);
  EXPECT_EQ(app.obs.bk, 1.0);
  EXPECT_EQ(app.obs.alpha_bk, 1.0);
  EXPECT_TRUE(app.continuous);
  EXPECT_FALSE(app.saveImages);
}

TEST_F(ScenarioRunTest, StartupKeepsASettingsErrorInsteadOfThrowing) {
  dir.Write("observer.txt", "3\n");
  ScenarioApp app(noPanels, nullptr);
  EXPECT_THAT(app.StartupError(), ::testing::HasSubstr("observer.txt"));
}

TEST_F(ScenarioRunTest, TooFewRecordsMakeNoStep) {
  dir.Write("data1.txt", StraightLineScenario(3));
  ScenarioApp app(noPanels, nullptr);
  app.RunScenarioCommand(1);
  EXPECT_EQ(app.k, 0);
  EXPECT_EQ(Log(),
            "D\xE9"
            "but\nk = 0\nt = 0\ndt = 0.1\n");
}

TEST_F(ScenarioRunTest, ContinuousShowsEveryStepAndLogsIt) {
  dir.Write("data2.txt", StraightLineScenario(8));
  ScenarioApp app(noPanels, nullptr);
  app.RunScenarioCommand(2);
  EXPECT_EQ(app.k, 5);
  EXPECT_EQ(Log(),
            "D\xE9"
            "but\nk = 1\nk = 2\nk = 3\nk = 4\nk = 5\nk = 5\nt = 0.5\ndt = 0.1\n");
}

TEST_F(ScenarioRunTest, StopRequestEndsTheRunAfterTheCurrentStepKeepingTheFinishedOnes) {
  dir.Write("data1.txt", StraightLineScenario(12));
  ScenarioApp app(noPanels, nullptr);
  app.RunScenarioCommand(1);
  const std::string full = Log();
  EXPECT_EQ(app.interruptedAt, 0);

  std::vector<int> hooked;
  std::atomic<bool> stop{false};
  app.ctx.stop = &stop;
  app.RunScenarioCommand(1, [&](int k, const StepOutcome&) {
    hooked.push_back(k);
    stop = k == 4;
  });
  EXPECT_EQ(app.interruptedAt, 4);
  EXPECT_EQ(app.k, 4);
  EXPECT_EQ(hooked, (std::vector<int>{1, 2, 3, 4}));
  // The steps as in the whole run, then the closing lines of the step reached.
  const std::string steps =
      "D\xE9"
      "but\nk = 1\nk = 2\nk = 3\nk = 4\n";
  EXPECT_EQ(Log(), steps + "k = 4\nt = 0.4\ndt = 0.1\n");
  EXPECT_EQ(full.compare(0, steps.size(), steps), 0);

  // The next run is not stopped by the earlier request.
  stop = false;
  app.RunScenarioCommand(1);
  EXPECT_EQ(app.interruptedAt, 0);
  EXPECT_EQ(Log(), full);
}

TEST_F(ScenarioRunTest, NotContinuousShowsEveryFiftiethStepFromOneHundred) {
  dir.Write("data1.txt", StraightLineScenario(104));
  ScenarioApp app(noPanels, nullptr);
  app.continuous = false;
  std::vector<int> shown;
  app.RunScenarioCommand(1, [&](int k, const StepOutcome&) {
    if (app.ctx.showStep)
      shown.push_back(k);
  });
  EXPECT_EQ(shown, std::vector<int>{100});
  double t = 0;
  for (int i = 0; i < 101; ++i)
    t = t + 0.1;
  EXPECT_EQ(app.ctx.t, t);
  EXPECT_EQ(Log(),
            "D\xE9"
            "but\nk = 100\nk = 101\nt = 10.1\ndt = 0.1\n");
}

TEST_F(ScenarioRunTest, StepsUseRecordsOneToCountMinusThree) {
  dir.Write("data1.txt", StraightLineScenario(10));
  ScenarioApp app(noPanels, nullptr);
  std::vector<int> steps;
  app.RunScenarioCommand(1, [&](int k, const StepOutcome&) { steps.push_back(k); });
  EXPECT_EQ(steps, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(ScenarioRunTest, TheStraightLineVehicleStaysInsideItsEstimate) {
  dir.Write("data1.txt", StraightLineScenario(30));
  ScenarioApp app(noPanels, nullptr);
  int estimates = 0;
  app.RunScenarioCommand(1, [&](int k, const StepOutcome& outcome) {
    if (k < 3)
      return;
    ASSERT_TRUE(outcome.paved);
    ASSERT_FALSE(IsEmpty(outcome.estimate));
    const double x = app.data.posX[static_cast<std::size_t>(k)];
    EXPECT_LE(outcome.estimate[1].inf, x);
    EXPECT_GE(outcome.estimate[1].sup, x);
    ++estimates;
  });
  EXPECT_EQ(estimates, 25);
}

TEST_F(ScenarioRunTest, UnusableFilesLeaveTheLoadedScenarioAndTheLog) {
  dir.Write("data1.txt", StraightLineScenario(8));
  ScenarioApp app(noPanels, nullptr);
  app.RunScenarioCommand(1);
  const std::string log = Log();
  const double t = app.ctx.t;

  dir.Write("data2.txt", "0.1 10\n");
  EXPECT_THROW(app.RunScenarioCommand(2), InputError);
  dir.Write("data2.txt", StraightLineScenario(20));
  dir.Write("observer.txt", SettingsText(3, 3, 2));
  EXPECT_THROW(app.RunScenarioCommand(2), InputError);

  EXPECT_EQ(app.data.recordCount, 8);
  EXPECT_EQ(app.ctx.t, t);
  EXPECT_EQ(app.k, 5);
  EXPECT_EQ(Log(), log);
}

TEST_F(ScenarioRunTest, SettingsAreReadAgainAtEveryRun) {
  dir.Write("data1.txt", StraightLineScenario(8));
  ScenarioApp app(noPanels, nullptr);
  app.RunScenarioCommand(1);
  EXPECT_EQ(app.obs.m, 3);
  dir.Write("observer.txt", SettingsText(2, 0, 2));
  app.RunScenarioCommand(1);
  EXPECT_EQ(app.obs.m, 2);
  EXPECT_EQ(app.ctx.inlierProbability, 0.9);
  EXPECT_LT(app.obs.bk, 1.0);
}

TEST_F(ScenarioRunTest, NamedFilesAndOutputFolderLeaveTheWorkingDirectoryAlone) {
  std::filesystem::create_directories(dir.Path() / "in");
  std::filesystem::create_directories(dir.Path() / "out");
  dir.Write("in/road.txt", StraightLineScenario(8));
  dir.Write("in/settings.txt", SettingsText(2, 0, 2));
  ScenarioApp app(noPanels, nullptr);
  app.outputDir = "out";
  app.RunScenarioFiles(2, "in/road.txt", "in/settings.txt");
  EXPECT_EQ(app.obs.m, 2);
  EXPECT_EQ(app.k, 5);
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "info.txt"));
  EXPECT_EQ(ScratchDir::Read(dir.Path() / "out" / "info.txt"),
            "D\xE9"
            "but\nk = 1\nk = 2\nk = 3\nk = 4\nk = 5\nk = 5\nt = 0.5\ndt = 0.1\n");
}

struct FileNumberCase {
  const char* file;
  int number;
};

class ScenarioNumberOfFileTable : public ::testing::TestWithParam<FileNumberCase> {};

TEST_P(ScenarioNumberOfFileTable, NumberForTheBitmapNames) {
  EXPECT_EQ(ScenarioNumberOfFile(GetParam().file), GetParam().number) << GetParam().file;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScenarioNumberOfFileTable,
    ::testing::Values(FileNumberCase{"data1.txt", 1}, FileNumberCase{"runs/data3.txt", 3},
                      FileNumberCase{"/tmp/data12.txt", 12},
                      FileNumberCase{"data999999.txt", 999999},
                      FileNumberCase{"data1000000.txt", 1}, FileNumberCase{"data0.txt", 1},
                      FileNumberCase{"data02.txt", 1}, FileNumberCase{"data.txt", 1},
                      FileNumberCase{"data-2.txt", 1}, FileNumberCase{"mydata2.txt", 1},
                      FileNumberCase{"data2.csv", 1}, FileNumberCase{"data2.txt/", 1},
                      FileNumberCase{"data2/road.txt", 1}, FileNumberCase{"road.txt", 1}));

}  // namespace
}  // namespace ordavex
