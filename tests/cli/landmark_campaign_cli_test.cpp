// `ordavex-cli campaign` over the landmark model, run as a user runs it: generated scenarios and
// scenario files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "tests/support/campaign_files.h"
#include "tests/support/program.h"
#include "tests/support/scratch_dir.h"

namespace ordavex {
namespace {

using ::testing::HasSubstr;
using testing::LineCount;
using testing::ProgramResult;
using testing::Rows;
using testing::RunProgram;
using testing::ScratchDir;
using testing::Words;

namespace fs = std::filesystem;

const std::string kCli = ORDAVEX_CLI;
// Two outlier rates, three seeds, short drives.
const std::string kCampaign =
    "campaign --model landmarks --duration 20 --outlier-rate 0.05,0.2 --seeds 1-3 --no-plots";

std::string ShippedSettings() {
  return ScratchDir::Read(fs::path(ORDAVEX_SOURCE_DIR) / "data/landmarks.txt");
}

using Row = std::map<std::string, std::string>;

// The truth inside the estimate at every evaluated step before the first window with more than
// q outliers.
void ExpectTheGuaranteeHeld(const Row& row) {
  EXPECT_EQ(row.at("guarantee_contained"), row.at("guarantee_steps"))
      << "seed " << (row.count("seed") ? row.at("seed") : row.at("scenario"));
  EXPECT_NE(row.at("guarantee_steps"), "0");
}

class LandmarkCampaign : public ::testing::Test {
 protected:
  LandmarkCampaign() { dir_.Write("landmarks.txt", ShippedSettings()); }

  ProgramResult Campaign(const std::string& arguments) {
    return RunProgram(dir_, kCli + " " + arguments);
  }
  std::string Read(const std::string& name) const { return ScratchDir::Read(dir_.Path() / name); }

  // The campaign done in one go, with one job: what every other way must give.
  static const std::string& Reference(const char* file) {
    static std::map<std::string, std::string> files = [] {
      ScratchDir dir;
      dir.Write("landmarks.txt", ShippedSettings());
      const ProgramResult result = RunProgram(dir, kCli + " " + kCampaign + " --out ref --jobs 1");
      EXPECT_EQ(result.exitCode, 0) << result.err;
      return std::map<std::string, std::string>{
          {"runs.csv", ScratchDir::Read(dir.Path() / "ref/runs.csv")},
          {"summary.csv", ScratchDir::Read(dir.Path() / "ref/summary.csv")},
          {"campaign.ini", ScratchDir::Read(dir.Path() / "ref/campaign.ini")},
          {"out", result.out}};
    }();
    return files.at(file);
  }

  ScratchDir dir_;
};

TEST_F(LandmarkCampaign, WritesRunsSummaryAndItsConfigWithBothFiltersBesideTheSetEstimate) {
  const auto rows = Rows(Reference("runs.csv"));
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0].at("outlier_rate"), "0.05");
  EXPECT_EQ(rows[0].at("seed"), "1");
  EXPECT_EQ(rows[5].at("outlier_rate"), "0.2");
  EXPECT_EQ(rows[5].at("seed"), "3");
  // Lists not given take generate's defaults, and the settings file's m and q.
  EXPECT_EQ(rows[0].at("landmarks"), "8");
  EXPECT_EQ(rows[0].at("duration"), "20");
  EXPECT_EQ(rows[0].at("m"), "20");
  EXPECT_EQ(rows[0].at("q"), "6");
  std::set<std::string> distinct;
  for (const Row& row : rows) {
    ExpectTheGuaranteeHeld(row);
    EXPECT_EQ(row.at("steps"), "60");
    for (const char* filter : {"ekf", "gated_ekf"}) {
      const std::string f(filter);
      EXPECT_NE(row.at(f + "_mean_error"), "") << f;
      EXPECT_GE(std::stod(row.at(f + "_max_error")), std::stod(row.at(f + "_mean_error"))) << f;
      const double inside = std::stod(row.at(f + "_inside_3sigma"));
      EXPECT_GE(inside, 0.0);
      EXPECT_LE(inside, 1.0);
    }
    EXPECT_EQ(row.at("ekf_skipped"), "0");
    // Each seed makes a scenario of its own.
    distinct.insert(row.at("mean_width_x"));
  }
  EXPECT_EQ(distinct.size(), rows.size());
  const auto summary = Rows(Reference("summary.csv"));
  ASSERT_EQ(summary.size(), 2u);
  EXPECT_EQ(summary[0].at("runs"), "3");
  EXPECT_EQ(summary[0].at("guarantee_held_mean"), "1");
  const std::string& out = Reference("out");
  EXPECT_THAT(out, HasSubstr("campaign: 6 runs (2 combinations x 3 seeds), outputs in ref"));
  EXPECT_THAT(out, HasSubstr("outlier_rate  runs        contained %"));
  // Shares with their Wilson interval, as for the reference model.
  EXPECT_THAT(out, HasSubstr("100 [43.9, 100]"));
  EXPECT_EQ(summary[0].at("guarantee_held_hi"), "1");
  EXPECT_THAT(out, HasSubstr("gated EKF error"));
  const std::string& ini = Reference("campaign.ini");
  EXPECT_THAT(ini, HasSubstr("\nmodel=landmarks\n"));
  EXPECT_THAT(ini, HasSubstr("\noutlier-rate=0.05,0.2\n"));
  EXPECT_THAT(ini, HasSubstr("\nsettings=\"landmarks.txt\"\n"));
}

TEST_F(LandmarkCampaign, SameFilesWithFourJobsAndFromItsConfigFile) {
  const ProgramResult four = Campaign(kCampaign + " --out four --jobs 4");
  ASSERT_EQ(four.exitCode, 0) << four.err;
  EXPECT_EQ(Read("four/runs.csv"), Reference("runs.csv"));
  EXPECT_EQ(Read("four/summary.csv"), Reference("summary.csv"));
  EXPECT_EQ(LineCount(dir_.Path() / "four/timings.csv"), 7u);
  const ProgramResult again =
      Campaign("campaign --config four/campaign.ini --out again --no-plots");
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(Read("again/runs.csv"), Reference("runs.csv"));
  // On its own folder the config finds every run done.
  const ProgramResult done = Campaign("campaign --config four/campaign.ini --no-plots");
  ASSERT_EQ(done.exitCode, 0) << done.err;
  EXPECT_THAT(done.out, HasSubstr("6 already done"));
}

// Interrupted, then resumed: the finished runs are kept and only the missing ones are done.
TEST_F(LandmarkCampaign, InterruptedKeepsTheFinishedRunsAndResumes) {
  const std::string command =
      "campaign --model landmarks --duration 60 --outlier-rate 0.1 --seeds 1-30 --no-plots "
      "--out c";
  testing::StartedProgram campaign(Words(kCli + " " + command + " --jobs 1"));
  ASSERT_TRUE(campaign.Started());
  ASSERT_TRUE(campaign.WaitFor([&] { return LineCount(dir_.Path() / "c/journal.csv") >= 3; },
                               std::chrono::seconds(60)))
      << "the campaign ended before the signal";
  const std::optional<int> code =
      campaign.SignalAfter(std::chrono::milliseconds(0), SIGINT, std::chrono::seconds(60));
  const std::string err = testing::StartedProgram::Output();
  ASSERT_TRUE(code.has_value()) << err;
  EXPECT_EQ(*code, 130) << err;
  EXPECT_THAT(err, HasSubstr("the same command does the missing runs"));
  const std::size_t done = Rows(Read("c/runs.csv")).size();
  EXPECT_GE(done, 2u);
  ASSERT_LT(done, 30u) << "the campaign ended before the signal";
  const std::string partial = Read("c/runs.csv");

  const ProgramResult resumed = Campaign(command + " --jobs 4");
  ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
  EXPECT_THAT(resumed.out, HasSubstr(" already done"));
  const ProgramResult whole = Campaign("campaign --config c/campaign.ini --out whole --jobs 4");
  ASSERT_EQ(whole.exitCode, 0) << whole.err;
  const std::string full = Read("whole/runs.csv");
  EXPECT_EQ(Read("c/runs.csv"), full);
  EXPECT_EQ(full.compare(0, partial.size(), partial), 0);
  EXPECT_EQ(LineCount(dir_.Path() / "c/journal.csv"), 31u);
}

// The generator's inputs at the edges of their bounds (switching, or a steady drift at 0.99 of
// them) and its measurements at the edges of theirs, no outlier: the rigorous estimate holds the
// truth at every estimated step of every run.
TEST_F(LandmarkCampaign, RigorousEstimateHoldsATruthAtTheEdgesOfEveryBound) {
  const ProgramResult result = Campaign(
      "campaign --model landmarks --duration 30 --outlier-rate 0 --input-errors edges,drift "
      "--input-noise 0.99 --measurement-errors edges --noise 0.99 --shape loop,wander "
      "--seeds 1-3 --arithmetic rigorous --no-plots --out edges");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto rows = Rows(Read("edges/runs.csv"));
  ASSERT_EQ(rows.size(), 12u);
  for (const Row& row : rows) {
    ExpectTheGuaranteeHeld(row);
    EXPECT_EQ(row.at("contained"), row.at("estimated"));
    EXPECT_EQ(row.at("estimated"), row.at("evaluated"));
    EXPECT_EQ(row.at("outliers"), "0");
    EXPECT_EQ(row.at("restarts"), "0");
  }
  EXPECT_THAT(Read("edges/campaign.ini"), HasSubstr("\narithmetic=rigorous\n"));
}

class LandmarkFileCampaign : public LandmarkCampaign {
 protected:
  LandmarkFileCampaign() {
    fs::create_directory(dir_.Path() / "runs");
    for (const char* seed : {"1", "2"}) {
      const ProgramResult made = Campaign(std::string("generate --model landmarks --duration 20 ") +
                                          "--seed " + seed + " --output runs/r" + seed + ".txt");
      EXPECT_EQ(made.exitCode, 0) << made.err;
    }
    // Paths from the list's folder; comments and blank lines skipped.
    dir_.Write("runs/list.txt", "# two drives\nr1.txt\n\n  r2.txt\n");
  }
};

TEST_F(LandmarkFileCampaign, RunsEveryFileWithEveryMAndScaleOfTheBounds) {
  const ProgramResult result = Campaign(
      "campaign --scenario-list runs/list.txt --m 10,20 --bound-scale 1,1.5 --out files "
      "--jobs 2");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr("8 runs (4 combinations x 2 scenario files)"));
  const auto rows = Rows(Read("files/runs.csv"));
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[0].at("scenario"), "runs/r1.txt");
  EXPECT_EQ(rows[1].at("scenario"), "runs/r2.txt");
  EXPECT_EQ(rows[2].at("bound_scale"), "1.5");
  EXPECT_EQ(rows[7].at("m"), "20");
  for (const Row& row : rows) {
    ExpectTheGuaranteeHeld(row);
  }
  // Looser bounds, wider boxes, on each file and window length.
  for (std::size_t i = 0; i < 8; i += 4) {
    for (std::size_t file = 0; file < 2; ++file) {
      EXPECT_GT(std::stod(rows[i + 2 + file].at("mean_width_x")),
                std::stod(rows[i + file].at("mean_width_x")))
          << rows[i + file].at("scenario");
    }
  }
  ASSERT_EQ(Rows(Read("files/summary.csv")).size(), 4u);
  // The figures take the scale of the bounds for their x axis.
  EXPECT_THAT(result.err, ::testing::Not(HasSubstr("no plots")));
  EXPECT_THAT(Read("files/containment.svg"), HasSubstr("scale of the error bounds"));
  EXPECT_EQ(Read("files/errors.png").compare(0, 4, "\x89PNG"), 0);
  // Its config makes it again; a file that has changed since is not resumed over.
  const ProgramResult again = Campaign("campaign --config files/campaign.ini --no-plots");
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_THAT(again.out, HasSubstr("8 already done"));
  dir_.Write("runs/r2.txt", Read("runs/r1.txt"));
  const ProgramResult changed = Campaign("campaign --config files/campaign.ini --no-plots");
  EXPECT_EQ(changed.exitCode, 2);
  EXPECT_THAT(changed.err, HasSubstr("contents of runs/r2.txt differ"));
}

struct BadCampaign {
  const char* name;
  const char* arguments;
  int exitCode;
  const char* message;
};

void PrintTo(const BadCampaign& row, std::ostream* os) {
  *os << row.arguments;
}

class LandmarkCampaignRefuses : public LandmarkFileCampaign,
                                public ::testing::WithParamInterface<BadCampaign> {};

TEST_P(LandmarkCampaignRefuses, WithAMessageNamingTheProblem) {
  dir_.Write("observer.txt", ScratchDir::Read(fs::path(ORDAVEX_SOURCE_DIR) / "data/observer.txt"));
  dir_.Write("runs/empty.txt", "# nothing\n");
  const ProgramResult result = Campaign(std::string("campaign --out c ") + GetParam().arguments);
  EXPECT_EQ(result.exitCode, GetParam().exitCode) << result.err;
  EXPECT_THAT(result.err, HasSubstr(GetParam().message));
  EXPECT_FALSE(fs::exists(dir_.Path() / "c/runs.csv"));
}

INSTANTIATE_TEST_SUITE_P(
    Options, LandmarkCampaignRefuses,
    ::testing::Values(
        BadCampaign{"UnknownModel", "--model boats", 2,
                    "--model: \"boats\" is neither reference nor landmarks"},
        BadCampaign{"StepsOfTheReferenceModel", "--model landmarks --steps 100", 2,
                    "--steps is an option of the reference model, not of --model landmarks"},
        BadCampaign{"DurationWithoutTheModel", "--duration 30", 2,
                    "--duration is an option of --model landmarks, not of the reference model"},
        BadCampaign{"NoiseModelOfTheReference", "--model landmarks --noise-model drift", 2,
                    "--noise-model is an option of the reference model"},
        BadCampaign{"BadLandmarkCount", "--model landmarks --landmarks 4,0", 2, "--landmarks 0"},
        BadCampaign{"BoundScaleOfGeneratedRuns", "--model landmarks --bound-scale 2", 2,
                    "--bound-scale is an option of a campaign over scenario files"},
        BadCampaign{"GeneratorOptionOverFiles", "--scenarios runs/r1.txt --duration 30", 2,
                    "--duration is an option of generated scenarios"},
        BadCampaign{"NonPositiveScale", "--scenarios runs/r1.txt --bound-scale 1,0", 2,
                    "--bound-scale 0: a scale must be positive"},
        BadCampaign{"MissingScenario", "--scenarios runs/none.txt", 1, "runs/none.txt"},
        BadCampaign{"FileTwice", "--scenarios runs/r1.txt,runs/r1.txt", 2, "runs/r1.txt"},
        BadCampaign{"EmptyList", "--scenario-list runs/empty.txt", 2,
                    "--scenario-list: \"runs/empty.txt\" names no file"},
        BadCampaign{"ReferenceScenarioFile", "--scenarios observer.txt", 1, "observer.txt"},
        BadCampaign{"NoSettings", "--model landmarks --settings missing.txt", 1,
                    "missing.txt: cannot open the settings file"},
        BadCampaign{"ReferenceSettings", "--model landmarks --settings observer.txt", 1,
                    "not a landmark settings file"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(LandmarkCampaign, AFolderOfTheOtherModelIsRefusedAsSuch) {
  dir_.Write("observer.txt", ScratchDir::Read(fs::path(ORDAVEX_SOURCE_DIR) / "data/observer.txt"));
  ASSERT_EQ(Campaign("campaign --steps 30 --seeds 1 --out c --no-plots").exitCode, 0);
  const ProgramResult result = Campaign(kCampaign + " --out c");
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_THAT(result.err, HasSubstr("the folder's runs are of the reference model, the command "
                                    "asks for the landmarks model"));
}

}  // namespace
}  // namespace ordavex
