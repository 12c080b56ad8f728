#include "experiment/landmark_campaign.h"

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "experiment/campaign_folder.h"
#include "generator/landmark_generator.h"
#include "observer/input_error.h"
#include "tests/support/scratch_dir.h"

namespace ordavex {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

CampaignOptions Landmarks() {
  CampaignOptions options;
  options.model = "landmarks";
  return options;
}

// A small scenario file written by the generator.
std::string ScenarioText(std::uint64_t seed) {
  LandmarkGeneratorOptions o;
  o.duration = 5;
  o.seed = seed;
  return GenerateLandmarkScenario(o);
}

TEST(LandmarkCampaignPlan, IsTheCrossProductOfTheListsWithTheSeedInnermost) {
  CampaignOptions options = Landmarks();
  options.duration = {"60"};
  options.inputErrors = {"uniform,edges"};
  options.q = {"4", "6"};
  options.seeds = {"1-3"};
  const LandmarkCampaignPlan plan = PlanLandmarkCampaign(options, DefaultLandmarkSettings());
  EXPECT_THAT(plan.ParameterColumns(),
              ElementsAre("shape", "landmarks", "duration", "rate", "command_rate", "truth_rate",
                          "speed", "outlier_rate", "burst_length", "outlier_kinds", "noise",
                          "measurement_errors", "input_noise", "input_errors", "max_range",
                          "field_of_view", "m", "q", "bisection_limit", "seed"));
  ASSERT_EQ(plan.runs.size(), 12u);
  EXPECT_EQ(FormatLandmarkRunParameters(plan, plan.runs[0]),
            "loop,8,60,3,10,10,0.5,0.1,1,uniform+wrong-landmark+biased,0.8,uniform,0.8,uniform,0,"
            "6.283185307179586,20,4,20,1");
  EXPECT_EQ(FormatLandmarkRunParameters(plan, plan.runs[11]),
            "loop,8,60,3,10,10,0.5,0.1,1,uniform+wrong-landmark+biased,0.8,uniform,0.8,edges,0,"
            "6.283185307179586,20,6,20,3");
  // A run's generator options are generate's defaults with the run's values and seed.
  const LandmarkGeneratorOptions o =
      LandmarkRunGeneratorOptions(plan, plan.runs[11], DefaultLandmarkSettings());
  EXPECT_EQ(o.duration, 60.0);
  EXPECT_EQ(o.inputErrors, "edges");
  EXPECT_EQ(o.seed, 3u);
  EXPECT_EQ(GenerateLandmarkScenario(o), [] {
    LandmarkGeneratorOptions d;
    d.duration = 60;
    d.inputErrors = "edges";
    d.seed = 3;
    return GenerateLandmarkScenario(d);
  }());
  const LandmarkSettings s = LandmarkRunSettings(plan, plan.runs[11], DefaultLandmarkSettings());
  EXPECT_EQ(s.q, 6);
  EXPECT_EQ(s.m, 20);
}

TEST(LandmarkCampaignPlan, RefusedCombinationIsReportedOnceAndSkipped) {
  CampaignOptions options = Landmarks();
  options.m = {"5,20"};
  options.q = {"6"};
  options.duration = {"100000,1000"};
  options.rate = {"100,3"};
  options.seeds = {"1-2"};
  const LandmarkCampaignPlan plan = PlanLandmarkCampaign(options, DefaultLandmarkSettings());
  EXPECT_THAT(plan.refused,
              ElementsAre("duration 1e+05, rate 100, m 5: the run would hold about 22000000 "
                          "records, at most 20000000 are allowed (shorten the duration or lower "
                          "the rates)",
                          "duration 1e+05, rate 100, m 20: the run would hold about 22000000 "
                          "records, at most 20000000 are allowed (shorten the duration or lower "
                          "the rates)",
                          "duration 1e+05, rate 3, m 5: q: must be less than m (5), is 6",
                          "duration 1000, rate 100, m 5: q: must be less than m (5), is 6",
                          "duration 1000, rate 3, m 5: q: must be less than m (5), is 6"));
  EXPECT_EQ(plan.runs.size(), 6u);
}

struct BadCampaign {
  const char* name;
  void (*change)(CampaignOptions&);
  const char* message;
};

class BadLandmarkCampaigns : public ::testing::TestWithParam<BadCampaign> {};

TEST_P(BadLandmarkCampaigns, AreRefusedNamingTheOptionAndTheValue) {
  testing::ScratchDir scratch;
  scratch.Write("a.txt", ScenarioText(1));
  CampaignOptions options = Landmarks();
  GetParam().change(options);
  try {
    PlanLandmarkCampaign(options, DefaultLandmarkSettings());
    FAIL() << "accepted";
  } catch (const CampaignError& e) {
    EXPECT_THAT(e.what(), HasSubstr(GetParam().message));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadLandmarkCampaigns,
    ::testing::Values(
        BadCampaign{"NoLandmark", [](auto& o) { o.landmarks = {"8,0"}; },
                    "--landmarks 0: landmarks must be between 1 and 1000, got 0"},
        BadCampaign{"NotANumber", [](auto& o) { o.duration = {"long"}; },
                    "--duration: \"long\" is not a finite number"},
        BadCampaign{"Twice", [](auto& o) { o.rate = {"3,3.0"}; }, "--rate: 3.0 is listed twice"},
        BadCampaign{"UnknownKind", [](auto& o) { o.outlierKinds = {"uniform+near"}; },
                    "--outlier-kinds uniform+near: unknown outlier kind 'near'"},
        BadCampaign{"ReferenceShape", [](auto& o) { o.shape = {"zigzag"}; },
                    "--shape zigzag: unknown shape 'zigzag' (choose loop, eight or wander)"},
        BadCampaign{"Steps", [](auto& o) { o.steps = {"500"}; },
                    "--steps is an option of the reference model, not of --model landmarks"},
        BadCampaign{"ScaleOfGenerated", [](auto& o) { o.boundScale = {"2"}; },
                    "--bound-scale is an option of a campaign over scenario files"},
        BadCampaign{"GeneratorListOverFiles",
                    [](auto& o) {
                      o.scenarios = {"a.txt"};
                      o.duration = {"60"};
                    },
                    "--duration is an option of generated scenarios"},
        BadCampaign{"ZeroScale",
                    [](auto& o) {
                      o.scenarios = {"a.txt"};
                      o.boundScale = {"1,0"};
                    },
                    "--bound-scale 0: a scale must be positive"},
        BadCampaign{"CommaInPath",
                    [](auto& o) {
                      o.scenarios = {"a.txt", "\"x,y.txt\""};
                    },
                    "holds a comma, a double quote or a line break"},
        BadCampaign{"BothLists",
                    [](auto& o) {
                      o.scenarios = {"a.txt"};
                      o.scenarioList = "list.txt";
                    },
                    "--scenarios and --scenario-list: give one or the other"},
        BadCampaign{"MissingList", [](auto& o) { o.scenarioList = "list.txt"; },
                    "--scenario-list: cannot read \"list.txt\""}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST(LandmarkCampaignPlan, OverScenarioFilesTakesTheFilesInnermostAndScalesTheBounds) {
  testing::ScratchDir scratch;
  std::filesystem::create_directories(scratch.Path() / "runs");
  scratch.Write("runs/a.txt", ScenarioText(1));
  scratch.Write("runs/b.txt", ScenarioText(2));
  scratch.Write("runs/list.txt", "# two runs\na.txt\n\n  b.txt  \r\n");
  CampaignOptions options = Landmarks();
  options.scenarioList = "runs/list.txt";
  options.q = {"4,6"};
  options.boundScale = {"1,2.5"};
  const LandmarkSettings base = DefaultLandmarkSettings();
  const LandmarkCampaignPlan plan = PlanLandmarkCampaign(options, base);
  EXPECT_THAT(plan.ParameterColumns(),
              ElementsAre("m", "q", "bisection_limit", "bound_scale", "scenario"));
  ASSERT_EQ(plan.runs.size(), 8u);
  EXPECT_EQ(FormatLandmarkRunParameters(plan, plan.runs[0]), "20,4,20,1,runs/a.txt");
  EXPECT_EQ(FormatLandmarkRunParameters(plan, plan.runs[1]), "20,4,20,1,runs/b.txt");
  EXPECT_EQ(FormatLandmarkRunParameters(plan, plan.runs[7]), "20,6,20,2.5,runs/b.txt");
  const LandmarkSettings scaled = LandmarkRunSettings(plan, plan.runs[7], base);
  EXPECT_EQ(scaled.q, 6);
  EXPECT_EQ(scaled.bearingError, 2.5 * base.bearingError);
  EXPECT_EQ(scaled.rangeError.b2, 2.5 * base.rangeError.b2);
  EXPECT_EQ(scaled.turnRateDrift.d, 2.5 * base.turnRateDrift.d);
  EXPECT_EQ(scaled.lag, base.lag);
  EXPECT_EQ(scaled.prior, base.prior);
  EXPECT_NE(plan.scenarios[0].digest, plan.scenarios[1].digest);
}

TEST(LandmarkCampaignPlan, ScenarioFileThatBreaksTheFormatIsNamedWithItsLine) {
  testing::ScratchDir scratch;
  scratch.Write("bad.txt",
                "ordavex landmark scenario 1\nlandmark 1 0 0\ncommand 0 1 0\n"
                "measurement 1 7 2 0\n");
  CampaignOptions options = Landmarks();
  options.scenarios = {"bad.txt"};
  try {
    PlanLandmarkCampaign(options, DefaultLandmarkSettings());
    FAIL() << "accepted";
  } catch (const InputError& e) {
    EXPECT_THAT(e.what(), HasSubstr("bad.txt:4: unknown landmark 7"));
  }
  options.scenarios = {"missing.txt"};
  try {
    PlanLandmarkCampaign(options, DefaultLandmarkSettings());
    FAIL() << "accepted";
  } catch (const InputError& e) {
    EXPECT_THAT(e.what(), HasSubstr("missing.txt: cannot open the scenario file"));
  }
}

class LandmarkIniFile : public ::testing::TestWithParam<bool> {};

TEST_P(LandmarkIniFile, ReadsBackToTheSameIdentity) {
  testing::ScratchDir scratch;
  scratch.Write("a b.txt", ScenarioText(1));
  scratch.Write("c.txt", ScenarioText(2));
  CampaignOptions options = Landmarks();
  if (GetParam()) {
    options.scenarios = {"a b.txt", "c.txt"};
    options.boundScale = {"1,0.5"};
  } else {
    options.shape = {"loop,wander"};
    options.outlierKinds = {"biased", "uniform+wrong-landmark"};
    options.seeds = {"1-3,9"};
  }
  options.settings = "my settings.txt";
  const LandmarkSettings base = DefaultLandmarkSettings();
  const LandmarkCampaignPlan plan = PlanLandmarkCampaign(options, base);
  const std::string ini = LandmarkCampaignIni(plan, options, base, "ordavex-cli 9.9.9");
  EXPECT_THAT(ini, HasSubstr("[campaign]\nmodel=landmarks\n"));
  EXPECT_THAT(ini, HasSubstr("settings=\"my settings.txt\"\n"));
  EXPECT_THAT(ini, HasSubstr("; settings values: m 20; q 6; bisection-limit 20;"));
  if (GetParam()) {
    EXPECT_THAT(ini, HasSubstr("scenarios=\"a b.txt\",\"c.txt\"\nm=20\nq=6\nbisection-limit=20\n"
                               "bound-scale=1,0.5\narithmetic=reference\n"));
    EXPECT_THAT(ini, HasSubstr("; contents of a b.txt: fnv1a64:"));
  } else {
    EXPECT_THAT(ini, HasSubstr("model=landmarks\nshape=loop,wander\nlandmarks=8\nduration=300\n"));
    EXPECT_THAT(ini, HasSubstr("outlier-kinds=biased,uniform+wrong-landmark\n"));
    EXPECT_THAT(ini, HasSubstr("seeds=1-3,9\n"));
  }
  const CampaignIdentity read = ReadIdentity(ini, "campaign.ini");
  for (const auto& [key, value] : LandmarkIdentityOf(plan, base)) {
    ASSERT_TRUE(read.count(key)) << key;
    EXPECT_EQ(read.at(key), value) << key;
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, LandmarkIniFile, ::testing::Values(false, true),
                         [](const auto& caseInfo) {
                           return std::string(caseInfo.param ? "OverFiles" : "Generated");
                         });

TEST(LandmarkCampaignFolder, RefusesAReferenceCampaignsFolderAndAChangedScenarioFile) {
  testing::ScratchDir scratch;
  scratch.Write("a.txt", ScenarioText(1));
  CampaignOptions options = Landmarks();
  options.scenarios = {"a.txt"};
  const LandmarkSettings base = DefaultLandmarkSettings();
  const std::vector<std::string> columns{"m", "q", "bisection_limit", "bound_scale", "scenario"};
  const auto open = [&](const std::filesystem::path& dir) {
    const LandmarkCampaignPlan plan = PlanLandmarkCampaign(options, base);
    CampaignFolder folder(dir, LandmarkCampaignIni(plan, options, base, "v"),
                          LandmarkIdentityOf(plan, base), columns, plan.runs.size(), nullptr);
  };
  open(scratch.Path() / "files");
  open(scratch.Path() / "files");  // the same campaign resumes
  scratch.Write("a.txt", ScenarioText(2));
  try {
    open(scratch.Path() / "files");
    FAIL() << "accepted";
  } catch (const OtherCampaignError& e) {
    EXPECT_THAT(e.what(), HasSubstr("the contents of a.txt differ: the folder's runs were made "
                                    "with fnv1a64:"));
  }
  // A folder of the reference model.
  std::filesystem::create_directories(scratch.Path() / "reference");
  scratch.Write("reference/campaign.ini", "[campaign]\nshape=loop\nsteps=1000\n");
  try {
    open(scratch.Path() / "reference");
    FAIL() << "accepted";
  } catch (const OtherCampaignError& e) {
    EXPECT_THAT(e.what(), HasSubstr("the folder's runs are of the reference model, the command "
                                    "asks for the landmarks model"));
  }
}

}  // namespace
}  // namespace ordavex
