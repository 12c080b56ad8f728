// A step ends in a time its settings bound, whatever the prior: each fixed point of the paving is
// capped, and a prior too wide for doubles is refused at load. A stop token set during a step
// abandons it, keeping the steps finished before.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "run/scenario_app.h"
#include "run/step_detail.h"
#include "tests/support/fixtures.h"
#include "tests/support/scratch_dir.h"

namespace ordavex {
namespace {

using testing::ScratchDir;

// Each step of a run, as text that differs when any bound, count or box does; the most
// contractions of one step go to `most`.
std::vector<std::string> Steps(ScenarioApp& app, std::int64_t& most) {
  std::vector<std::string> steps;
  most = 0;
  app.RunScenarioCommand(1, [&](int k, const StepOutcome& outcome) {
    most = std::max(most, outcome.paving.contractions);
    std::string row = StepDetailRow(k, outcome);
    row += ';';
    row += ShortestText(app.obs.bk);
    if (outcome.paved && !IsEmpty(outcome.estimate)) {
      for (int i = 1; i <= 4; ++i) {
        for (double bound : {outcome.estimate[i].inf, outcome.estimate[i].sup}) {
          row += ',';
          row += ShortestText(bound);
        }
      }
    }
    steps.push_back(row);
  });
  return steps;
}

struct PriorCase {
  const char* name;
  double heading;
};

void PrintTo(const PriorCase& row, std::ostream* os) {
  *os << row.name;
}

class WideHeadingPrior : public ::testing::TestWithParam<PriorCase> {};

// The vehicle stands still, so each contraction trims the heading by about pi/2 at each end and
// the bearing off by 1 rad at step 3 would empty the box only after (width / pi) contractions:
// 6.4 million for ±1e7, 2.2 billion for ±3.5e9 (an int counter overflowed), never for ±1e15.
TEST_P(WideHeadingPrior, RunEndsWithEveryFixedPointCapped) {
  ScratchDir dir;
  dir.Write("data1.txt", testing::StandingStillScenario(8));
  dir.Write("observer.txt", testing::StandingStillSettings(GetParam().heading));
  for (int threads : {1, 4}) {
    SCOPED_TRACE(::testing::Message() << threads << " threads");
    std::array<Panel*, kFrameCount> noPanels{};
    ScenarioApp app(noPanels, nullptr);
    app.SetThreads(threads);
    std::vector<std::int64_t> contractions;
    app.RunScenarioCommand(1, [&](int, const StepOutcome& outcome) {
      if (outcome.paved) {
        contractions.push_back(outcome.paving.contractions);
      }
    });
    EXPECT_EQ(app.k, 5);
    ASSERT_EQ(contractions.size(), 4u);
    // bisectionLimit 0: the start box and its two halves.
    for (std::int64_t c : contractions) {
      EXPECT_LE(c, 3 * kMaxContractions);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Priors, WideHeadingPrior,
                         ::testing::Values(PriorCase{"TenMillion", 1e7},
                                           PriorCase{"HundredMillion", 1e8},
                                           PriorCase{"ThreePointFiveBillion", 3.5e9},
                                           PriorCase{"TenToTheFifteen", 1e15}),
                         [](const auto& row) { return std::string(row.param.name); });

class HeadingPriorOfManyTurns : public ::testing::TestWithParam<int> {};

// Up to a few thousand turns of heading prior, even for the standing vehicle and its wrong bearing
// (the worst case for the fixed point: some 4 contractions per turn), no fixed point reaches the
// cap: every step is that of the uncapped loop, bit for bit.
TEST_P(HeadingPriorOfManyTurns, GivesWhatTheUncappedFixedPointGives) {
  ScratchDir dir;
  dir.Write("data1.txt", testing::StandingStillScenario(8));
  dir.Write("observer.txt", testing::StandingStillSettings(2 * std::numbers::pi * GetParam(), 1));
  std::array<Panel*, kFrameCount> noPanels{};
  ScenarioApp capped(noPanels, nullptr);
  capped.SetThreads(1);
  ScenarioApp uncapped(noPanels, nullptr);
  uncapped.SetThreads(1);
  uncapped.ctx.maxContractions = INT_MAX;
  std::int64_t most = 0;
  std::int64_t mostUncapped = 0;
  const std::vector<std::string> steps = Steps(capped, most);
  EXPECT_EQ(steps, Steps(uncapped, mostUncapped));
  EXPECT_EQ(steps.size(), 5u);
  // The work the turns ask for was done.
  EXPECT_GE(most, 3 * GetParam());
}

INSTANTIATE_TEST_SUITE_P(Turns, HeadingPriorOfManyTurns, ::testing::Values(1, 100, 500, 2000),
                         [](const auto& row) { return std::to_string(row.param) + "Turns"; });

// The counts of --detail are 64-bit: a budget of the largest int makes 2^31 + 1 bisections, and
// a step 10000 contractions per box (the int counter once printed -2066798095).
TEST(StepDetail, CountsBeyondTheIntRangeAreWrittenExactly) {
  StepOutcome outcome;
  outcome.paved = true;
  outcome.paving.contractions = std::int64_t{42949672970000};
  outcome.paving.bisections = std::int64_t{INT_MAX} + 1;
  outcome.paving.kept = std::int64_t{INT_MAX} + 3;
  EXPECT_THAT(StepDetailRow(3, outcome),
              ::testing::StartsWith("3,1,42949672970000,2147483648,2147483650,"));
}

// A report sink that sets the stop token when the report of one step is written, that is in the
// middle of the step, before its paving.
class StopAtReport final : public ReportSink {
 public:
  StopAtReport(std::atomic<bool>& stop, std::string at) : stop_(stop), at_(std::move(at)) {}
  std::string Text() const override { return text_; }
  void SetText(const std::string& text) override {
    text_ = text;
    if (text.rfind(at_, 0) == 0) {
      stop_ = true;
    }
  }

 private:
  std::atomic<bool>& stop_;
  std::string at_;
  std::string text_;
};

class StopDuringAStep : public ::testing::TestWithParam<int> {};

TEST_P(StopDuringAStep, AbandonsItAndEndsWithTheStepsBefore) {
  ScratchDir dir;
  dir.Write("observer.txt", testing::SettingsText(3, 1, 2));
  dir.Write("data1.txt", testing::StraightLineScenario(12));
  std::atomic<bool> stop{false};
  StopAtReport memo(stop, "t = 0.5 ");
  std::array<Panel*, kFrameCount> noPanels{};
  ScenarioApp app(noPanels, &memo);
  app.SetThreads(GetParam());
  app.ctx.stop = &stop;
  std::vector<int> hooked;
  app.RunScenarioCommand(1, [&](int k, const StepOutcome&) { hooked.push_back(k); });
  EXPECT_EQ(hooked, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(app.k, 4);
  EXPECT_EQ(app.interruptedAt, 4);
  // As a run stopped after step 4: its steps, then the closing lines of step 4.
  EXPECT_EQ(ScratchDir::Read(dir.Path() / "info.txt"),
            "D\xE9"
            "but\nk = 1\nk = 2\nk = 3\nk = 4\nk = 4\nt = 0.4\ndt = 0.1\n");
}

INSTANTIATE_TEST_SUITE_P(Threads, StopDuringAStep, ::testing::Values(1, 4),
                         [](const auto& row) { return std::to_string(row.param) + "Threads"; });

}  // namespace
}  // namespace ordavex
