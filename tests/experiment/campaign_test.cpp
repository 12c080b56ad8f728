#include "experiment/campaign.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/fixtures.h"

namespace ordavex {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

ObserverSettings Base() {
  return testing::ShippedObserverSettings();
}

TEST(CampaignSeeds, TakeListsAndRangesInTheOrderGiven) {
  EXPECT_THAT(ParseSeeds({"3"}), ElementsAre(3u));
  EXPECT_THAT(ParseSeeds({"1-4"}), ElementsAre(1u, 2u, 3u, 4u));
  EXPECT_THAT(ParseSeeds({"10-11,2", "7"}), ElementsAre(10u, 11u, 2u, 7u));
  EXPECT_THAT(ParseSeeds({" 5 - 6 "}), ElementsAre(5u, 6u));
  EXPECT_THAT(ParseSeeds({"18446744073709551614-18446744073709551615"}),
              ElementsAre(18446744073709551614ull, 18446744073709551615ull));
  EXPECT_EQ(FormatSeeds(ParseSeeds({"1-3,7,9-10,4"})), "1-3,7,9-10,4");
  EXPECT_EQ(FormatSeeds(ParseSeeds({"5"})), "5");
}

TEST(CampaignSeeds, RefuseWhatIsNotAPlainListOfSeeds) {
  struct Row {
    std::vector<std::string> given;
    const char* message;
  };
  for (const Row& row :
       {Row{{"x"}, "\"x\" is neither a seed nor a range"}, Row{{"-3"}, "\"-3\" is neither"},
        Row{{"1-"}, "\"1-\" is neither"}, Row{{"1.5"}, "\"1.5\" is neither"},
        Row{{"5-3"}, "the range \"5-3\" runs backwards"}, Row{{"1-5,4"}, "seed 4 is listed twice"},
        Row{{"3,1-5"}, "seed 3 is listed twice"}, Row{{"1,,2"}, "empty value"},
        Row{{"1-2000000"}, "more than 1000000 seeds"},
        Row{{"0-18446744073709551615"}, "more than 1000000 seeds"}}) {
    try {
      ParseSeeds(row.given);
      ADD_FAILURE() << "accepted " << row.given.front();
    } catch (const CampaignError& e) {
      EXPECT_THAT(e.what(), HasSubstr("--seeds"));
      EXPECT_THAT(e.what(), HasSubstr(row.message));
    }
  }
}

TEST(CampaignGrid, ObserverListsDefaultToTheSettingsFile) {
  CampaignOptions options;
  options.q = {"6,8"};
  const CampaignGrid grid = ParseGrid(options, Base());
  EXPECT_THAT(grid.m, ElementsAre(20));
  EXPECT_THAT(grid.q, ElementsAre(6, 8));
  EXPECT_THAT(grid.bisectionLimit, ElementsAre(5));
  EXPECT_THAT(grid.shape, ElementsAre("loop"));
  EXPECT_THAT(grid.steps, ElementsAre(1000));
  EXPECT_THAT(grid.outlierRate, ElementsAre(0.1));
}

struct BadGrid {
  const char* name;
  void (*change)(CampaignOptions&);
  const char* message;
};

void PrintTo(const BadGrid& row, std::ostream* os) {
  *os << row.name;
}

class BadGrids : public ::testing::TestWithParam<BadGrid> {};

TEST_P(BadGrids, AreRefusedNamingTheOptionAndTheValue) {
  CampaignOptions options;
  GetParam().change(options);
  try {
    ParseGrid(options, Base());
    FAIL() << "accepted";
  } catch (const CampaignError& e) {
    EXPECT_THAT(e.what(), HasSubstr(GetParam().message));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Options, BadGrids,
    ::testing::Values(
        BadGrid{"UnknownShape",
                [](CampaignOptions& o) {
                  o.shape = {"loop", "circle"};
                },
                "--shape circle: unknown shape 'circle'"},
        BadGrid{"StepsNotANumber", [](CampaignOptions& o) { o.steps = {"100x"}; },
                "--steps: \"100x\" is not an integer"},
        BadGrid{"NoSteps", [](CampaignOptions& o) { o.steps = {"0"}; },
                "--steps 0: steps must be between 1 and"},
        BadGrid{"RateAboveOne", [](CampaignOptions& o) { o.outlierRate = {"0.1,1.5"}; },
                "--outlier-rate 1.5: outlier rate must lie in [0, 1]"},
        BadGrid{"RateNotFinite", [](CampaignOptions& o) { o.outlierRate = {"nan"}; },
                "--outlier-rate: \"nan\" is not a finite number"},
        BadGrid{"NoiseOverflows", [](CampaignOptions& o) { o.noise = {"1e400"}; },
                "--noise: \"1e400\" is not a finite number"},
        BadGrid{"RateWithATail", [](CampaignOptions& o) { o.outlierRate = {"0.1x"}; },
                "--outlier-rate: \"0.1x\" is not a finite number"},
        BadGrid{"NoBurst", [](CampaignOptions& o) { o.burstLength = {"0"}; },
                "--burst-length 0: burst length must be at least 1"},
        BadGrid{"FullNoise", [](CampaignOptions& o) { o.noise = {"1"}; },
                "--noise 1: noise fraction must lie in"},
        BadGrid{"QTwice",
                [](CampaignOptions& o) {
                  o.q = {"6", "6"};
                },
                "--q: 6 is listed twice"},
        BadGrid{"RateTwiceSpelledApart", [](CampaignOptions& o) { o.outlierRate = {"0.1,0.10"}; },
                "--outlier-rate: 0.10 is listed twice"},
        BadGrid{"MNotANumber", [](CampaignOptions& o) { o.m = {"twenty"}; },
                "--m: \"twenty\" is not an integer"},
        BadGrid{"UnknownArithmetic", [](CampaignOptions& o) { o.arithmetic = "exact"; },
                "--arithmetic: \"exact\" is neither reference nor rigorous"},
        BadGrid{"UnknownNoiseModel", [](CampaignOptions& o) { o.noiseModel = "gauss"; },
                "--noise-model gauss: unknown noise model 'gauss' (choose uniform or drift)"},
        BadGrid{"EmptyValue", [](CampaignOptions& o) { o.bisectionLimit = {"5,"}; },
                "--bisection-limit: empty value"}),
    [](const auto& row) { return std::string(row.param.name); });

// The generator's numbers read as "%lf" reads them, as generate and the settings file read them:
// an underflow is 0, not an error.
struct NumberCase {
  const char* name;
  const char* text;
  double value;
};

void PrintTo(const NumberCase& row, std::ostream* os) {
  *os << row.name;
}

class CampaignNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(CampaignNumbers, ReadAsTheCLibraryReadsThem) {
  CampaignOptions options;
  options.outlierRate = {GetParam().text};
  options.noise = {GetParam().text};
  const CampaignGrid grid = ParseGrid(options, Base());
  EXPECT_EQ(grid.outlierRate, std::vector<double>{GetParam().value});
  EXPECT_EQ(grid.noise, std::vector<double>{GetParam().value});
}

INSTANTIATE_TEST_SUITE_P(Texts, CampaignNumbers,
                         ::testing::Values(NumberCase{"Underflow", "1e-400", 0.0},
                                           NumberCase{"Hexadecimal", "0x1p-3", 0.125},
                                           NumberCase{"PlusSign", "+0.25", 0.25},
                                           NumberCase{"NoLeadingDigit", ".5", 0.5}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(CampaignPlan, IsTheCrossProductWithTheSeedInnermost) {
  CampaignOptions options;
  options.shape = {"eight", "loop"};
  options.q = {"6", "8"};
  options.seeds = {"4-5"};
  const CampaignPlan plan = PlanCampaign(ParseGrid(options, Base()), Base());
  ASSERT_EQ(plan.runs.size(), 8u);
  EXPECT_TRUE(plan.refused.empty());
  std::vector<std::string> order;
  for (const RunParameters& run : plan.runs) {
    order.push_back(run.shape + " " + std::to_string(run.q) + " " + std::to_string(run.seed));
  }
  EXPECT_THAT(order, ElementsAre("eight 6 4", "eight 6 5", "eight 8 4", "eight 8 5", "loop 6 4",
                                 "loop 6 5", "loop 8 4", "loop 8 5"));
  const ObserverSettings settings = RunSettings(plan.runs[2], Base());
  EXPECT_EQ(settings.q, 8);
  EXPECT_EQ(settings.m, 20);
  EXPECT_EQ(settings.initialBounds, Base().initialBounds);
  const GeneratorOptions scenario = ScenarioOptions(plan.runs[2]);
  EXPECT_EQ(scenario.shape, "eight");
  EXPECT_EQ(scenario.seed, 4u);
  EXPECT_EQ(scenario.reference, "ekf");
}

TEST(CampaignPlan, RefusedCombinationIsReportedOnceAndSkipped) {
  CampaignOptions options;
  options.outlierRate = {"0.05,0.1,0.2"};
  options.m = {"5,10"};
  options.q = {"2,7"};
  options.seeds = {"1-3"};
  const CampaignPlan plan = PlanCampaign(ParseGrid(options, Base()), Base());
  EXPECT_THAT(plan.refused,
              ElementsAre("m 5, q 7, bisection-limit 5: q must be less than m (5), is 7"));
  EXPECT_EQ(plan.runs.size(), 3u * 3u * 3u);
  for (const RunParameters& run : plan.runs) {
    EXPECT_LT(run.q, run.m);
  }
}

TEST(CampaignPlan, HugeProductIsRefusedBeforeAnythingIsMade) {
  CampaignOptions options;
  options.steps = {"10,20,30,40,50,60,70,80,90,100"};
  options.outlierRate = {"0,0.1,0.2,0.3,0.4,0.5,0.6,0.7,0.8,0.9"};
  options.seeds = {"1-100000"};
  try {
    PlanCampaign(ParseGrid(options, Base()), Base());
    FAIL() << "accepted";
  } catch (const CampaignError& e) {
    EXPECT_THAT(e.what(), HasSubstr("would hold 10000000 runs, at most 1000000"));
  }
}

TEST(CampaignIniFile, HoldsEveryOptionAndReadsBackToTheSameIdentity) {
  CampaignOptions options;
  options.shape = {"loop,zigzag"};
  options.outlierRate = {"0.05", "0.1"};
  options.seeds = {"1-3,9"};
  options.settings = "my settings.txt";
  options.out = "results";
  const CampaignGrid grid = ParseGrid(options, Base());
  const std::string ini = CampaignIni(grid, options, Base(), "ordavex-cli 9.9.9 (commit x)");
  EXPECT_THAT(ini, HasSubstr("made by ordavex-cli 9.9.9 (commit x)"));
  EXPECT_THAT(ini, HasSubstr("[campaign]\nshape=loop,zigzag\nsteps=1000\noutlier-rate=0.05,0.1\n"
                             "burst-length=1\nnoise=0.8\nm=20\nq=8\nbisection-limit=5\n"
                             "seeds=1-3,9\narithmetic=reference\nnoise-model=uniform\n"
                             "window-noise=false\noutlier-model=uniform\nfilter-start=prior\n"
                             "particles=500\n"
                             "; the settings' values, in the order of a settings file's value "
                             "lines (read from \"my settings.txt\")\n"
                             "settings-values=\"20 8 0 5 0 20 -9 19 -4.7 -1.6 0.5 2.5\"\n"
                             "out=\"results\"\n"));
  EXPECT_THAT(ini, HasSubstr("; settings values: reserved 0, prior 0 20 -9 19 -4.7 -1.6 0.5 2.5"));
  EXPECT_EQ(ReadIdentity(ini, "campaign.ini"), IdentityOf(grid, Base()));
}

// A folder made before --noise-model and --window-noise existed holds runs made without them,
// and resumes as such.
TEST(CampaignIniFile, WithoutTheNoiseOptionsReadsAsUniformNoiseWithoutWindowNoise) {
  CampaignOptions options;
  const CampaignGrid grid = ParseGrid(options, Base());
  std::string ini = CampaignIni(grid, options, Base(), "ordavex-cli 0.1.0");
  for (const char* line : {"noise-model=uniform\n", "window-noise=false\n"}) {
    const std::size_t at = ini.find(line);
    ASSERT_NE(at, std::string::npos) << line;
    ini.erase(at, std::string(line).size());
  }
  EXPECT_EQ(ReadIdentity(ini, "campaign.ini"), IdentityOf(grid, Base()));
  CampaignOptions windowNoise = options;
  windowNoise.windowNoise = true;
  EXPECT_NE(ReadIdentity(ini, "campaign.ini"), IdentityOf(ParseGrid(windowNoise, Base()), Base()));
}

TEST(CampaignIdentity, ChangesWithWhatChangesTheRunsOnly) {
  CampaignOptions options;
  const CampaignIdentity base = IdentityOf(ParseGrid(options, Base()), Base());
  CampaignOptions elsewhere = options;
  elsewhere.out = "other";
  elsewhere.settings = "copy-of-observer.txt";
  EXPECT_EQ(IdentityOf(ParseGrid(elsewhere, Base()), Base()), base);
  CampaignOptions spelled = options;
  spelled.outlierRate = {"0.10"};
  spelled.m = {"20"};
  EXPECT_EQ(IdentityOf(ParseGrid(spelled, Base()), Base()), base);
  CampaignOptions seeds = options;
  seeds.seeds = {"1-2"};
  EXPECT_NE(IdentityOf(ParseGrid(seeds, Base()), Base()), base);
  CampaignOptions rigorous = options;
  rigorous.arithmetic = "rigorous";
  EXPECT_NE(IdentityOf(ParseGrid(rigorous, Base()), Base()), base);
  CampaignOptions drift = options;
  drift.noiseModel = "drift";
  EXPECT_NE(IdentityOf(ParseGrid(drift, Base()), Base()), base);
  CampaignOptions windowNoise = options;
  windowNoise.windowNoise = true;
  EXPECT_NE(IdentityOf(ParseGrid(windowNoise, Base()), Base()), base);
  ObserverSettings wider = Base();
  wider.initialBounds[1] = 21;
  EXPECT_NE(IdentityOf(ParseGrid(options, wider), wider), base);
}

}  // namespace
}  // namespace ordavex
