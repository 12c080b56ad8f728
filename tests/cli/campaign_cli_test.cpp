// The campaign command of the real program, run as a user runs it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>

#include "tests/support/campaign_files.h"
#include "tests/support/lines.h"
#include "tests/support/program.h"
#include "tests/support/scratch_dir.h"

namespace ordavex {
namespace {

using ::testing::HasSubstr;
using testing::LineCount;
using ::testing::Not;
using testing::ProgramResult;
using testing::Rows;
using testing::RunProgram;
using testing::ScratchDir;
using testing::Words;

namespace fs = std::filesystem;

const std::string kCli = ORDAVEX_CLI;
// Two parameters of two values each, three seeds, short bursty scenarios.
const std::string kCampaign =
    "campaign --shape eight --steps 200 --burst-length 4 --outlier-rate 0.1,0.2 --q 6,8 "
    "--seeds 1-3 --no-plots";

std::string ShippedSettings() {
  return ScratchDir::Read(fs::path(ORDAVEX_SOURCE_DIR) / "data/observer.txt");
}

class CampaignCommand : public ::testing::Test {
 protected:
  CampaignCommand() { dir_.Write("observer.txt", ShippedSettings()); }

  ProgramResult Campaign(const std::string& arguments) {
    return RunProgram(dir_, kCli + " " + arguments);
  }

  // The campaign done in one go, with one job: what every other way must give.
  static const std::string& Reference(const char* file) {
    static std::map<std::string, std::string> files = [] {
      ScratchDir dir;
      dir.Write("observer.txt", ShippedSettings());
      const ProgramResult result = RunProgram(dir, kCli + " " + kCampaign + " --out ref --jobs 1");
      EXPECT_EQ(result.exitCode, 0) << result.err;
      return std::map<std::string, std::string>{
          {"runs.csv", ScratchDir::Read(dir.Path() / "ref/runs.csv")},
          {"summary.csv", ScratchDir::Read(dir.Path() / "ref/summary.csv")},
          {"out", result.out}};
    }();
    return files.at(file);
  }

  std::string Read(const std::string& name) const { return ScratchDir::Read(dir_.Path() / name); }

  ScratchDir dir_;
};

TEST_F(CampaignCommand, WritesRunsSummaryTimingsAndItsOwnConfig) {
  const auto rows = Rows(Reference("runs.csv"));
  ASSERT_EQ(rows.size(), 12u);
  EXPECT_EQ(rows[0].at("outlier_rate"), "0.1");
  EXPECT_EQ(rows[0].at("q"), "6");
  EXPECT_EQ(rows[0].at("seed"), "1");
  EXPECT_EQ(rows[11].at("outlier_rate"), "0.2");
  EXPECT_EQ(rows[11].at("q"), "8");
  EXPECT_EQ(rows[11].at("seed"), "3");
  EXPECT_EQ(rows[5].at("m"), "20");  // from the settings file
  EXPECT_EQ(Rows(Reference("summary.csv")).size(), 4u);
  const std::string& out = Reference("out");
  EXPECT_THAT(out, HasSubstr("campaign: 12 runs (4 combinations x 3 seeds), outputs in ref"));
  EXPECT_THAT(out, HasSubstr("outlier_rate  q  runs        contained %"));
  EXPECT_THAT(out, HasSubstr("wrote ref/runs.csv, summary.csv, comparisons.csv, summary.tex, "
                             "timings.csv, campaign.ini"));
}

TEST_F(CampaignCommand, GuaranteeHoldsAndTheGatedFilterBeatsThePlainOne) {
  for (const auto& row : Rows(Reference("runs.csv"))) {
    EXPECT_EQ(row.at("guarantee_contained"), row.at("guarantee_steps")) << row.at("seed");
    EXPECT_NE(row.at("guarantee_steps"), "0");
    EXPECT_LT(std::stod(row.at("gated_ekf_mean_error")), std::stod(row.at("ekf_mean_error")))
        << "seed " << row.at("seed") << ", rate " << row.at("outlier_rate");
  }
}

TEST_F(CampaignCommand, SameFilesWithFourJobs) {
  const ProgramResult result = Campaign(kCampaign + " --out four --jobs 4");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(Read("four/runs.csv"), Reference("runs.csv"));
  EXPECT_EQ(Read("four/summary.csv"), Reference("summary.csv"));
  EXPECT_EQ(LineCount(dir_.Path() / "four/timings.csv"), 13u);
}

// Killed outright (a lost node, say) and started again: only the missing runs are done.
TEST_F(CampaignCommand, KilledCampaignResumesWithTheSameRuns) {
  const ProgramResult killed = RunProgram(
      dir_, "{ " + kCli + " " + kCampaign + " --out c --jobs 1 & pid=$!; " +
                "while [ \"$(cat c/journal.csv 2>/dev/null | wc -l)\" -lt 4 ]; do sleep 0.02; "
                "done; kill -9 $pid; wait $pid; }");
  EXPECT_EQ(killed.exitCode, 128 + 9);
  const std::size_t done = LineCount(dir_.Path() / "c/journal.csv") - 1;
  ASSERT_GE(done, 3u);
  ASSERT_LT(done, 12u) << "the campaign ended before it was killed";
  const ProgramResult resumed = Campaign(kCampaign + " --out c --jobs 2");
  ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
  EXPECT_THAT(resumed.out, HasSubstr(std::to_string(done) + " already done"));
  EXPECT_EQ(Read("c/runs.csv"), Reference("runs.csv"));
  // Every run is in the journal once: none done twice, none lost.
  EXPECT_EQ(LineCount(dir_.Path() / "c/journal.csv"), 13u);
  EXPECT_EQ(LineCount(dir_.Path() / "c/timings.csv"), 13u);
}

struct SignalCase {
  const char* name;
  int signal;
  int exitCode;
};

void PrintTo(const SignalCase& row, std::ostream* os) {
  *os << row.name;
}

class CampaignInterrupt : public CampaignCommand,
                          public ::testing::WithParamInterface<SignalCase> {};

TEST_P(CampaignInterrupt, KeepsTheFinishedRunsAndSaysHowToGoOn) {
  std::vector<std::string> arguments = Words(kCli + " " + kCampaign + " --out c --jobs 1");
  testing::StartedProgram campaign(arguments);
  ASSERT_TRUE(campaign.Started());
  ASSERT_TRUE(campaign.WaitFor([&] { return LineCount(dir_.Path() / "c/journal.csv") >= 3; },
                               std::chrono::seconds(60)))
      << "the campaign ended before the signal";
  const std::optional<int> code = campaign.SignalAfter(std::chrono::milliseconds(0),
                                                       GetParam().signal, std::chrono::seconds(60));
  const std::string err = testing::StartedProgram::Output();
  ASSERT_TRUE(code.has_value()) << err;
  EXPECT_EQ(*code, GetParam().exitCode) << err;
  EXPECT_THAT(err, HasSubstr("campaign: interrupted after"));
  EXPECT_THAT(err, HasSubstr("the same command does the missing runs"));
  // runs.csv holds the finished runs, in run order: its lines are some of the full file's, in
  // the same order (the runs are handed out seed by seed across the combinations).
  const std::string partial = Read("c/runs.csv");
  const std::string& full = Reference("runs.csv");
  EXPECT_LT(partial.size(), full.size());
  const std::vector<std::string> partialLines = testing::Lines(partial);
  const std::vector<std::string> fullLines = testing::Lines(full);
  ASSERT_GE(partialLines.size(), 2u);
  EXPECT_EQ(partialLines.front(), fullLines.front());
  std::size_t at = 1;
  for (std::size_t i = 1; i < partialLines.size(); ++i) {
    while (at < fullLines.size() && fullLines[at] != partialLines[i]) {
      ++at;
    }
    EXPECT_LT(at, fullLines.size())
        << "not a finished run of the full campaign, or out of order: " << partialLines[i];
  }
  const ProgramResult resumed = Campaign(kCampaign + " --out c");
  ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
  EXPECT_EQ(Read("c/runs.csv"), full);
  EXPECT_EQ(Read("c/summary.csv"), Reference("summary.csv"));
}

INSTANTIATE_TEST_SUITE_P(Signals, CampaignInterrupt,
                         ::testing::Values(SignalCase{"SIGINT", SIGINT, 130},
                                           SignalCase{"SIGTERM", SIGTERM, 143}),
                         [](const auto& row) { return std::string(row.param.name); });

// A run under way stops too: one whose budget of a billion bisections would grow its paving for
// hours (and its memory by megabytes a second) ends at the signal, and the campaign with it.
TEST_F(CampaignCommand, SigtermStopsARunUnderWay) {
  testing::StartedProgram campaign(Words(kCli +
                                         " campaign --steps 100 --seeds 1-2 --bisection-limit "
                                         "1000000000 --jobs 1 --no-plots --out c"));
  ASSERT_TRUE(campaign.Started());
  // Far less than the run would take; the test does not time the program more closely.
  const std::optional<int> code =
      campaign.SignalAfter(std::chrono::seconds(1), SIGTERM, std::chrono::seconds(30));
  const std::string err = testing::StartedProgram::Output();
  ASSERT_TRUE(code.has_value()) << "still running 30 s after the signal";
  EXPECT_EQ(*code, 143) << err;
  EXPECT_THAT(err, HasSubstr("campaign: interrupted after 0 of 2 runs"));
  EXPECT_EQ(LineCount(dir_.Path() / "c/journal.csv"), 1u);
}

// A campaign started with SIGINT ignored (a background job of a script) keeps it ignored, as the
// runner does: Ctrl-C in the terminal is not meant for it.
TEST_F(CampaignCommand, InheritedIgnoredSigintStaysIgnored) {
  const ProgramResult result = RunProgram(
      dir_, "{ sh -c \"trap '' INT; exec " + kCli + " " + kCampaign + " --out c --jobs 1\" & " +
                "pid=$!; while [ \"$(cat c/journal.csv 2>/dev/null | wc -l)\" -lt 3 ]; do "
                "sleep 0.02; done; kill -INT $pid; wait $pid; }");
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(Read("c/runs.csv"), Reference("runs.csv"));
}

// campaign.ini carries the settings' values: from another folder, with the settings file gone,
// it makes the same runs byte for byte.
TEST_F(CampaignCommand, ConfigFileFromAnotherFolderMakesTheSameRuns) {
  ASSERT_EQ(Campaign(kCampaign + " --out first --jobs 2 --outlier-model biased").exitCode, 0);
  fs::create_directory(dir_.Path() / "elsewhere");
  fs::rename(dir_.Path() / "observer.txt", dir_.Path() / "moved.txt");
  const ProgramResult again =
      RunProgram(dir_, "cd elsewhere && " + kCli +
                           " campaign --config ../first/campaign.ini --out again "
                           "--no-plots");
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(Read("elsewhere/again/runs.csv"), Read("first/runs.csv"));
  EXPECT_EQ(Read("elsewhere/again/summary.csv"), Read("first/summary.csv"));
  EXPECT_THAT(Read("first/campaign.ini"), HasSubstr("\noutlier-model=biased\n"));
  EXPECT_THAT(Read("first/campaign.ini"), HasSubstr("\nsettings-values=\"20 "));
}

// A folder of a version without the baselines' options holds runs without their columns: it is
// refused, by name, rather than resumed with rows of two kinds.
TEST_F(CampaignCommand, FolderOfAnEarlierVersionIsRefusedWithWhatIsMissing) {
  ASSERT_EQ(Campaign("campaign --steps 30 --seeds 1-2 --out c --no-plots").exitCode, 0);
  std::string ini = Read("c/campaign.ini");
  for (const char* line : {"outlier-model=uniform\n", "filter-start=prior\n", "particles=500\n"}) {
    const std::size_t at = ini.find(line);
    ASSERT_NE(at, std::string::npos) << line;
    ini.erase(at, std::string(line).size());
  }
  dir_.Write("c/campaign.ini", ini);
  const ProgramResult old = Campaign("campaign --steps 30 --seeds 1-3 --out c --no-plots");
  EXPECT_NE(old.exitCode, 0);
  EXPECT_THAT(old.err, HasSubstr("has no line for --particles"));
  EXPECT_THAT(old.err, HasSubstr("another version of the program wrote it. Give another --out"));
}

TEST_F(CampaignCommand, ConfigFileMakesTheSameCampaignAgain) {
  ASSERT_EQ(Campaign(kCampaign + " --out first --jobs 2").exitCode, 0);
  const std::string ini = Read("first/campaign.ini");
  EXPECT_THAT(ini, HasSubstr("made by ordavex-cli "));
  EXPECT_THAT(ini, HasSubstr("\nq=6,8\n"));
  const ProgramResult again =
      Campaign("campaign --config first/campaign.ini --out second --no-plots");
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(Read("second/runs.csv"), Reference("runs.csv"));
  // On its own folder the config finds every run done.
  const ProgramResult done = Campaign("campaign --config first/campaign.ini --no-plots");
  ASSERT_EQ(done.exitCode, 0) << done.err;
  EXPECT_THAT(done.out, HasSubstr("12 already done"));
  EXPECT_THAT(done.out, HasSubstr("campaign: 0 runs in"));
}

TEST_F(CampaignCommand, ChangedCommandOnAnExistingFolderIsRefused) {
  ASSERT_EQ(Campaign("campaign --steps 30 --seeds 1-2 --out c --no-plots").exitCode, 0);
  const std::string before = Read("c/runs.csv");
  const ProgramResult changed = Campaign("campaign --steps 30 --seeds 1-3 --out c --no-plots");
  EXPECT_EQ(changed.exitCode, 2);
  EXPECT_THAT(changed.err,
              HasSubstr("holds another campaign: the folder's runs were made with --seeds 1-2, "
                        "the command asks for --seeds 1-3"));
  EXPECT_EQ(Read("c/runs.csv"), before);
  // So is a settings file whose prior changed under the same options.
  std::string settings = ShippedSettings();
  ASSERT_NE(settings.find("\n-9\n19\n"), std::string::npos);
  dir_.Write("observer.txt", settings.replace(settings.find("\n-9\n19\n"), 7, "\n-9\n19.5\n"));
  const ProgramResult moved = Campaign("campaign --steps 30 --seeds 1-2 --out c --no-plots");
  EXPECT_EQ(moved.exitCode, 2);
  EXPECT_THAT(moved.err, HasSubstr("the settings file's values differ"));
}

TEST_F(CampaignCommand, ArithmeticIsPartOfTheCampaign) {
  const ProgramResult rigorous =
      Campaign("campaign --steps 60 --seeds 1-2 --arithmetic rigorous --out r --no-plots");
  ASSERT_EQ(rigorous.exitCode, 0) << rigorous.err;
  EXPECT_THAT(Read("r/campaign.ini"), HasSubstr("\narithmetic=rigorous\n"));
  ASSERT_EQ(Campaign("campaign --steps 60 --seeds 1-2 --out n --no-plots").exitCode, 0);
  EXPECT_NE(Read("r/runs.csv"), Read("n/runs.csv"));
  const ProgramResult mixed = Campaign("campaign --steps 60 --seeds 1-2 --out r --no-plots");
  EXPECT_EQ(mixed.exitCode, 2);
  EXPECT_THAT(mixed.err, HasSubstr("made with --arithmetic rigorous, the command asks for "
                                   "--arithmetic reference"));
}

// Drifting scenarios at 0.99 of the process noise, with measurements at 0.99 of their bounds:
// with the window carrying the noise in the rigorous arithmetic, no run loses the truth before
// its first window with more than q flagged outliers; without, the same scenarios do.
TEST_F(CampaignCommand, RigorousWindowNoiseKeepsEveryDriftingTruth) {
  const std::string drift =
      "campaign --shape loop,eight,zigzag --steps 250 --m 10,20 --q 3,8 --seeds 1-3 --noise 0.99 "
      "--noise-model drift --arithmetic rigorous --no-plots";
  const ProgramResult kept = Campaign(drift + " --window-noise --out kept");
  ASSERT_EQ(kept.exitCode, 0) << kept.err;
  const std::string ini = Read("kept/campaign.ini");
  EXPECT_THAT(ini, HasSubstr("\nnoise-model=drift\nwindow-noise=true\n"));
  const auto rows = Rows(Read("kept/runs.csv"));
  ASSERT_EQ(rows.size(), 36u);
  int guaranteed = 0;
  for (const auto& row : rows) {
    EXPECT_EQ(row.at("guarantee_contained"), row.at("guarantee_steps"))
        << row.at("shape") << " m " << row.at("m") << " q " << row.at("q") << " seed "
        << row.at("seed");
    guaranteed += std::stoi(row.at("guarantee_steps"));
  }
  EXPECT_GT(guaranteed, 36 * 100);
  // The same campaign from its file, without the window's noise.
  const ProgramResult lost =
      Campaign("campaign --config kept/campaign.ini --no-window-noise --out lost --no-plots");
  ASSERT_EQ(lost.exitCode, 0) << lost.err;
  EXPECT_THAT(Read("lost/campaign.ini"), HasSubstr("\nwindow-noise=false\n"));
  int losing = 0;
  for (const auto& row : Rows(Read("lost/runs.csv"))) {
    losing += row.at("guarantee_contained") != row.at("guarantee_steps") ? 1 : 0;
  }
  EXPECT_GT(losing, 0);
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

class CampaignRefuses : public CampaignCommand,
                        public ::testing::WithParamInterface<BadCampaign> {};

TEST_P(CampaignRefuses, WithAMessageNamingTheProblem) {
  dir_.Write("unknown.ini", "[campaign]\nsteps=30\nwindow=3\n");
  const ProgramResult result = Campaign(std::string("campaign --out c ") + GetParam().arguments);
  EXPECT_EQ(result.exitCode, GetParam().exitCode);
  EXPECT_THAT(result.err, HasSubstr(GetParam().message));
  EXPECT_FALSE(fs::exists(dir_.Path() / "c/runs.csv"));
}

INSTANTIATE_TEST_SUITE_P(
    Options, CampaignRefuses,
    ::testing::Values(
        BadCampaign{"BadRate", "--outlier-rate 0.1,2", 2,
                    "--outlier-rate 2: outlier rate must lie in [0, 1]"},
        BadCampaign{"BadSeeds", "--seeds 9-3", 2, "--seeds: the range \"9-3\" runs backwards"},
        BadCampaign{"NoSettings", "--settings missing.txt", 1,
                    "missing.txt: cannot open the settings file"},
        BadCampaign{"NothingRuns", "--m 4 --q 4,5", 2, "no combination of the options can run"},
        BadCampaign{"UnknownConfigKey", "--config unknown.ini", 2, "campaign.window"},
        BadCampaign{"MissingConfig", "--config none.ini", 2, "none.ini"},
        BadCampaign{"NegativeJobs", "--jobs -2", 2, "--jobs"},
        BadCampaign{"EmptySeed", "--seeds 1,,2", 2, "--seeds: empty value in \"1,,2\""},
        BadCampaign{"EmptyRate", "--outlier-rate 0.1,,0.2", 2, "--outlier-rate: empty value"},
        BadCampaign{"SettingsFolder", "--settings .", 1, ".: a directory, not a settings file"}),
    [](const auto& row) { return std::string(row.param.name); });

// A folder whose files cannot be used or written: exit 1 and what is wrong with which file. A link
// to /dev/full stands for a full file system.
struct DamagedFolder {
  const char* name;
  // The file made in the folder before the campaign starts, and its text ("/dev/full": a link
  // to it; "folder": a folder).
  const char* file;
  const char* text;
  const char* message;
};

void PrintTo(const DamagedFolder& row, std::ostream* os) {
  *os << row.name;
}

class CampaignFolderFault : public CampaignCommand,
                            public ::testing::WithParamInterface<DamagedFolder> {};

TEST_P(CampaignFolderFault, FailsNamingTheFileAndWhatIsWrong) {
  const DamagedFolder& c = GetParam();
  const fs::path path = dir_.Path() / "c" / c.file;
  fs::create_directories(path.parent_path());
  if (std::string(c.text) == "/dev/full") {
    fs::create_symlink("/dev/full", path);
  } else if (std::string(c.text) == "folder") {
    fs::create_directory(path);
  } else {
    dir_.Write(std::string("c/") + c.file, c.text);
  }
  const ProgramResult result = Campaign("campaign --steps 30 --seeds 1-2 --out c --no-plots");
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_THAT(result.err, HasSubstr(c.message));
  // A temporary that could not be written is not left behind.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir_.Path() / "c/runs.csv.tmp")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir_.Path() / "c/summary.csv.tmp")));
}

INSTANTIATE_TEST_SUITE_P(
    Files, CampaignFolderFault,
    ::testing::Values(
        DamagedFolder{"IniIsAFolder", "campaign.ini", "folder",
                      "\"c/campaign.ini\" is a folder, not the campaign's config file"},
        DamagedFolder{"EmptyIni", "campaign.ini", "", "\"c/campaign.ini\" is empty"},
        DamagedFolder{"IniCutInALine", "campaign.ini",
                      "; Ordavex campaign, made by ordavex-cli\n[campaign]\nshape=loop\nste",
                      "\"c/campaign.ini\" is cut short: its last line has no line end"},
        DamagedFolder{"IniCutAfterALine", "campaign.ini",
                      "; Ordavex campaign, made by ordavex-cli\n[campaign]\nshape=loop\n",
                      "\"c/campaign.ini\" has no line for --arithmetic: it is cut short"},
        DamagedFolder{"JournalIsADevice", "journal.csv", "/dev/full",
                      "\"c/journal.csv\" is not a regular file"},
        DamagedFolder{"RunsOnAFullDisk", "runs.csv.tmp", "/dev/full",
                      "cannot write \"c/runs.csv.tmp\": No space left on device"},
        DamagedFolder{"SummaryOnAFullDisk", "summary.csv.tmp", "/dev/full",
                      "cannot write \"c/summary.csv.tmp\": No space left on device"}),
    [](const auto& row) { return std::string(row.param.name); });

// A timings row cut short by a crash is dropped, as the journal's is, so that the next row starts a
// line of its own.
TEST_F(CampaignCommand, TimingsCutShortAreMendedOnResume) {
  const std::string command = "campaign --steps 30 --seeds 1-3 --out c --no-plots --jobs 1";
  ASSERT_EQ(Campaign(command).exitCode, 0);
  // As a crash leaves them: the last run's lines cut in the middle.
  for (const char* file : {"c/journal.csv", "c/timings.csv"}) {
    std::string text = Read(file);
    text.resize(text.rfind('\n', text.size() - 2) + 3);
    dir_.Write(file, text);
  }
  const ProgramResult resumed = Campaign(command);
  ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
  EXPECT_THAT(resumed.out, HasSubstr("2 already done"));
  std::istringstream timings(Read("c/timings.csv"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(timings, line);) {
    lines.push_back(line);
  }
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "run,seconds,rank");
  for (std::size_t i = 1; i < lines.size(); ++i) {
    EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), ','), 2) << lines[i];
  }
  EXPECT_EQ(lines[3].substr(0, 2), "2,");
}

TEST_F(CampaignCommand, RefusedCombinationIsReportedOnceAndTheOthersRun) {
  const ProgramResult result = Campaign(
      "campaign --steps 30 --m 5,20 --q 8 --outlier-rate 0,0.1 --seeds 1-2 --out c "
      "--no-plots");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::string skipped =
      "campaign: skipped m 5, q 8, bisection-limit 5: q must be less than m";
  EXPECT_THAT(result.err, HasSubstr(skipped));
  EXPECT_EQ(result.err.find(skipped), result.err.rfind(skipped));
  EXPECT_EQ(Rows(Read("c/runs.csv")).size(), 4u);
}

TEST_F(CampaignCommand, PlotsArePngAndSvgBesideTheRuns) {
  const ProgramResult result = Campaign("campaign --steps 40 --m 10,20 --seeds 1-2 --out c");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_THAT(result.err, Not(HasSubstr("no plots")));
  // One figure of every estimator, one per varied parameter, and the per-step bands.
  for (const char* name : {"estimators", "by_m", "steps"}) {
    const std::string png = Read(std::string("c/") + name + ".png");
    const std::string svg = Read(std::string("c/") + name + ".svg");
    EXPECT_EQ(png.compare(0, 4, "\x89PNG"), 0) << name;
    EXPECT_THAT(svg, HasSubstr("<svg")) << name;
  }
}

TEST_F(CampaignCommand, PlotThatCannotBeWrittenFailsTheCampaign) {
  fs::create_directory(dir_.Path() / "c");
  fs::create_symlink("/dev/full", dir_.Path() / "c/by_m.png");
  const ProgramResult result = Campaign("campaign --steps 40 --m 10,20 --seeds 1-2 --out c");
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_THAT(result.err, HasSubstr("cannot write c/by_m.png: No space left on device"));
  EXPECT_THAT(result.err, HasSubstr("campaign: the plotting script failed"));
}

}  // namespace
}  // namespace ordavex
