#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "observer/input_error.h"
#include "observer/observer.h"
#include "tests/support/fixtures.h"
#include "tests/support/scratch_dir.h"

namespace ordavex {
namespace {

using ::testing::HasSubstr;
using testing::ScratchDir;
using testing::SettingsText;

TEST(ObserverSettings, ReadsTwelveValuesAcrossComments) {
  ScratchDir dir;
  dir.Write("observer.txt",
            "% window\n20\n %q\n2\n0\n50\n-5\n25\n-10\n20\n% heading\n-1\n1\n0.5\n3\n99\n");
  const ObserverSettings s = ReadObserverSettings();
  EXPECT_EQ(s.m, 20);
  EXPECT_EQ(s.q, 2);
  EXPECT_EQ(s.bisectionLimit, 50);
  EXPECT_EQ(s.initialBounds, (std::array<double, 8>{-5, 25, -10, 20, -1, 1, 0.5, 3}));
}

struct BadSettings {
  std::string name;
  std::string text;  // empty: no file at all
  std::string message;
};

inline void PrintTo(const BadSettings& row, std::ostream* os) {
  *os << row.name;
}

class BadSettingsTable : public ::testing::TestWithParam<BadSettings> {};

TEST_P(BadSettingsTable, NamesTheFileTheLineAndTheFault) {
  ScratchDir dir;
  const BadSettings& c = GetParam();
  if (!c.text.empty()) {
    dir.Write("observer.txt", c.text);
  }
  try {
    ReadObserverSettings();
    FAIL() << "accepted";
  } catch (const InputError& e) {
    EXPECT_THAT(e.what(), HasSubstr(c.message));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadSettingsTable,
    ::testing::Values(
        BadSettings{"Missing", "", "observer.txt: cannot open the settings file"},
        BadSettings{"TooFewLines", "20\n2\n0\n50\n-5\n25\n",
                    "observer.txt: the file ends after 6 of its 12 value lines; the y lower bound "
                    "is missing"},
        BadSettings{"NotANumber", "% c\n20\ntwo\n", "observer.txt:3: expected an integer for q"},
        BadSettings{"EmptyValueLine", "20\n2\n0\n50\n\n", "observer.txt:5: expected a number"},
        BadSettings{"IntOverflow", "99999999999\n",
                    "observer.txt:1: m (window length) lies "
                    "outside the int range"},
        BadSettings{"MZero", SettingsText(0, 0, 5), "observer.txt:2: m must be at least 1, is 0"},
        BadSettings{"MTooLarge", SettingsText(2000000000, 1, 5), "m is too large"},
        BadSettings{"QNegative", SettingsText(5, -1, 5), "observer.txt:3: q must not be negative"},
        BadSettings{"QNotBelowM", SettingsText(5, 5, 5), "q must be less than m (5), is 5"},
        BadSettings{"InfiniteBound", "5\n1\n0\n5\ninf\n",
                    "observer.txt:5: the x lower bound is "
                    "not a finite number"},
        BadSettings{"OverflowKeepsItsSign", "5\n1\n0\n5\n-1e400\n",
                    "observer.txt:5: the x lower bound is not a finite number (-infinity): "
                    "\"-1e400\""},
        BadSettings{"PositiveOverflow", "5\n1\n0\n5\n-5\n1e400\n",
                    "observer.txt:6: the x upper bound is not a finite number (+infinity)"},
        // A heading of ±1e308 is 2e308 wide: more than the largest double.
        BadSettings{"HeadingTooWideForDoubles",
                    SettingsText(2, 0, 0, {500, 2000, -1, 1, -1e308, 1e308, 0, 1}),
                    "observer.txt:10: the heading lower bound is -1e+308, beyond the limit of "
                    "1e300 in magnitude"},
        BadSettings{"SpeedBeyondTheLimit",
                    SettingsText(2, 0, 0, {500, 2000, -1, 1, -1, 1, 0, 2e300}),
                    "observer.txt:13: the speed upper bound is 2e+300, beyond the limit"}),
    [](const auto& row) { return row.param.name; });

// The check on values from elsewhere (a campaign's m and q, say) refuses what the reader refuses.
TEST(ObserverSettingsCheck, RefusesWhatTheReaderRefuses) {
  struct Row {
    int m, q;
    const char* message;  // empty: usable
  };
  for (const Row& row :
       {Row{5, 1, ""}, Row{1, 0, ""}, Row{0, 0, "m must be at least 1, is 0"},
        Row{-3, 0, "m must be at least 1"}, Row{2000000000, 1, "m is too large"},
        Row{5, -1, "q must not be negative, is -1"}, Row{5, 5, "q must be less than m (5), is 5"},
        Row{8, 20, "q must be less than m (8), is 20"}}) {
    ScratchDir dir;
    dir.Write("observer.txt", SettingsText(row.m, row.q, 5));
    ObserverSettings values;
    values.m = row.m;
    values.q = row.q;
    values.bisectionLimit = 5;
    values.initialBounds = {-5, 25, -10, 20, -0.5, 0.5, 0.5, 3};
    const auto problem = CheckObserverSettings(values);
    if (std::string(row.message).empty()) {
      EXPECT_FALSE(problem.has_value()) << row.m << " " << row.q;
      EXPECT_NO_THROW(ReadObserverSettings());
      continue;
    }
    ASSERT_TRUE(problem.has_value()) << row.m << " " << row.q;
    EXPECT_THAT(problem->message, HasSubstr(row.message));
    try {
      ReadObserverSettings();
      ADD_FAILURE() << "the reader accepted m " << row.m << ", q " << row.q;
    } catch (const InputError& e) {
      EXPECT_THAT(e.what(), HasSubstr(problem->message));
    }
  }
}

// Values the scanning format accepts although they do not look like plain decimals.
TEST(ObserverSettings, ReadsNumbersAsTheCLibraryDoes) {
  ScratchDir dir;
  dir.Write("observer.txt", "20\n2\n0\n50\n1e-400\n0x10\n-1e-400\n0x1.4p4\n-1\n1\n4e-320\n3\n");
  const ObserverSettings s = ReadObserverSettings();
  EXPECT_EQ(s.initialBounds, (std::array<double, 8>{0, 16, 0, 20, -1, 1, 4e-320, 3}));
  EXPECT_TRUE(std::signbit(s.initialBounds[2]));
  EXPECT_FALSE(std::signbit(s.initialBounds[0]));
}

TEST(ObserverConstruction, PriorBoxIsOrderedAndConfidenceFollowsTheBinomialTail) {
  ObserverSettings s;
  s.m = 20;
  s.q = 2;
  s.initialBounds = {-5, 25, -10, 20, 5, -5, 0.5, 3};
  const observer obs(s, 0.9);
  EXPECT_EQ(obs.initialBox[3].inf, -5);
  EXPECT_EQ(obs.initialBox[3].sup, 5);
  EXPECT_TRUE(IsEmpty(obs.stateBox));
  EXPECT_EQ(obs.stateBox.Size(), 4);
  // bk is 1 - P and alpha_bk its m-th root.
  EXPECT_GT(obs.bk, 0.0);
  EXPECT_LT(obs.bk, 1.0);
  EXPECT_NEAR(std::pow(obs.alpha_bk, 20), obs.bk, 1e-12);
}

TEST(ObserverConstruction, NoScenarioLoadedMeansFullConfidence) {
  ObserverSettings s;
  s.m = 7;
  s.q = 1;
  const observer obs(s, 0.0);
  EXPECT_EQ(obs.alpha_bk, 1.0);
  EXPECT_EQ(obs.bk, 1.0);
}

TEST(ObserverReset, RestartsFromThePriorAndKeepsConfidenceAndWindows) {
  ObserverSettings s;
  s.m = 3;
  s.q = 1;
  s.initialBounds = {0, 1, 2, 3, 4, 5, 6, 7};
  observer obs(s, 0.9);
  obs.bk = 0.5;
  obs.turnRateWindow = {1.0};
  obs.xTrack = {1.0};
  obs.yTrack = {1.0};
  obs.headingTrack = {1.0};
  obs.Reset();
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(obs.stateBox[i].inf, obs.initialBox[i].inf);
    EXPECT_EQ(obs.stateBox[i].sup, obs.initialBox[i].sup);
  }
  EXPECT_TRUE(obs.xTrack.empty() && obs.yTrack.empty() && obs.headingTrack.empty());
  EXPECT_EQ(obs.turnRateWindow.size(), 1u);
  EXPECT_EQ(obs.bk, 0.5);
}

}  // namespace
}  // namespace ordavex
