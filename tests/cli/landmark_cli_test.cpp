// `ordavex-cli run` on landmark scenarios, run as a user runs it.
#include <signal.h>
#include <sys/wait.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include <QFile>
#include <QImage>
#include <QXmlStreamReader>
#include <nlohmann/json.hpp>

#include "landmarks/scenario.h"
#include "landmarks/settings.h"
#include "tests/landmarks/simulator.h"
#include "tests/support/program.h"
#include "tests/support/scratch_dir.h"

namespace ordavex {
namespace {

using ::testing::HasSubstr;
using testing::ScratchDir;

struct Result {
  int exitCode;
  std::string out;
  std::string err;
};

Result Cli(const ScratchDir& dir, const std::string& args) {
  const testing::ProgramResult r = testing::RunProgram(dir, std::string(ORDAVEX_CLI) + " " + args);
  return {r.exitCode, r.out, r.err};
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> Cells(const std::string& row) {
  std::vector<std::string> cells;
  std::string cell;
  std::istringstream in(row);
  while (std::getline(in, cell, ',')) {
    cells.push_back(cell);
  }
  if (!row.empty() && row.back() == ',') {
    cells.push_back("");
  }
  return cells;
}

// A simulated drive among six landmarks (inputs and measurements at the edges of their bounds,
// measurement times on the truth's records), every 9th measurement a gross outlier, and the
// settings that fit it.
struct Fixture {
  LandmarkScenario scenario;
  LandmarkSettings settings;
};

Fixture Drive(double duration) {
  Fixture f;
  f.settings = testing::SimulatedSettings();
  const testing::Simulator sim(f.settings, testing::Straying::kBangBang, duration);
  f.scenario = sim.Scenario(testing::Simulator::Ring(6, 7.0, 1.0, 0.0), 4.0);
  sim.ToTheEdges(f.scenario);
  for (std::size_t i = 40; i < f.scenario.measurements.size(); i += 9) {
    f.scenario.measurements[i].range *= 0.5;
  }
  return f;
}

void Write(const ScratchDir& dir, const Fixture& f, const std::string& scenario = "drive.txt",
           const std::string& settings = "landmarks.txt") {
  std::ostringstream a;
  WriteLandmarkScenario(a, f.scenario);
  dir.Write(scenario, a.str());
  std::ostringstream b;
  WriteLandmarkSettings(b, f.settings);
  dir.Write(settings, b.str());
}

class LandmarkCli : public ::testing::Test {
 protected:
  void SetUp() override { Write(dir, Drive(30.0)); }
  ScratchDir dir;
};

TEST_F(LandmarkCli, RunWritesTraceStatisticsDetailFiguresAndTheSummary) {
  const Result r = Cli(dir,
                       "run drive.txt --settings landmarks.txt --trace t.csv --stats s.json "
                       "--detail d.csv --out figures --threads 1");
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("drive.txt: "));
  EXPECT_THAT(r.out, HasSubstr("(100.0%)"));
  EXPECT_THAT(r.out, HasSubstr("(1 paving thread)"));
  EXPECT_THAT(r.out, HasSubstr("restarts: 0"));
  EXPECT_THAT(r.out, HasSubstr("figures: figures/drive-scene.png, figures/drive-states.png, "
                               "figures/drive-scene.svg, figures/drive-states.svg"));

  const nlohmann::json stats = nlohmann::json::parse(ScratchDir::Read(dir.Path() / "s.json"));
  const int steps = stats["steps"];
  const int estimated = stats["estimated"];
  EXPECT_GT(estimated, 80);
  EXPECT_EQ(stats["evaluated"], estimated);
  EXPECT_EQ(stats["contained"], estimated);
  EXPECT_EQ(stats["guarantee_contained"], stats["guarantee_steps"]);
  EXPECT_GT(stats["guarantee_steps"].get<int>(), 0);
  EXPECT_TRUE(stats["first_lost"].is_null());
  EXPECT_TRUE(stats["restarts"].empty());
  EXPECT_LT(stats["mean_width"]["x"].get<double>(), 3.0);
  EXPECT_GT(stats["mean_width"]["theta"].get<double>(), 0.0);
  // Only the planted outliers lie outside their bounds; some are rejected, no inlier ever is.
  EXPECT_GT(stats["outliers"].get<int>(), 5);
  EXPECT_GT(stats["rejection"]["tp"].get<int>(), 0);
  EXPECT_EQ(stats["rejection"]["fp"], 0);
  EXPECT_EQ(stats["unknown_truth"], 0);

  const std::vector<std::string> trace = Lines(ScratchDir::Read(dir.Path() / "t.csv"));
  ASSERT_EQ(trace.size(), static_cast<std::size_t>(steps) + 1);
  const std::string ekf = "x,y,theta,sd_x,sd_y,sd_theta,error,heading_error,inside_3sigma";
  std::string ekfColumns;
  for (const char* filter : {"ekf_", "gated_ekf_"}) {
    std::istringstream names(ekf);
    for (std::string name; std::getline(names, name, ',');) {
      // Appended piece by piece: g++ 12 sees a false overlap in "," + s + t (-Wrestrict).
      ekfColumns += ',';
      ekfColumns += filter;
      ekfColumns += name;
    }
  }
  EXPECT_EQ(trace[0],
            "k,t,x_inf,x_sup,y_inf,y_sup,theta_inf,theta_sup,truth_x,truth_y,truth_theta,"
            "contains,restarted" +
                ekfColumns);
  int contains = 0;
  // Both filters' position errors over the steps the set estimate is evaluated at, from the trace.
  double errorSum[2] = {0.0, 0.0};
  for (std::size_t k = 1; k < trace.size(); ++k) {
    const std::vector<std::string> c = Cells(trace[k]);
    ASSERT_EQ(c.size(), 31u) << trace[k];
    EXPECT_EQ(c[0], std::to_string(k));
    contains += c[11] == "1" ? 1 : 0;
    EXPECT_NE(c[11], "0");
    EXPECT_EQ(c[12], "0");
    for (std::size_t f = 0; f < 2; ++f) {
      const std::size_t first = 13 + 9 * f;
      // An estimate at every step, and its scores where the truth is known (everywhere here).
      for (std::size_t i = first; i < first + 9; ++i) {
        EXPECT_NE(c[i], "") << trace[0] << "\n" << trace[k];
      }
      EXPECT_THAT(c[first + 8], ::testing::AnyOf("0", "1"));
      if (c[11] == "1") {
        errorSum[f] += std::stod(c[first + 6]);
      }
    }
  }
  EXPECT_EQ(contains, estimated);
  // The filters are scored on the same steps as the set estimate; only the gated one skips the
  // planted outliers.
  for (const auto& [name, f] : {std::pair{"ekf", 0}, {"gated_ekf", 1}}) {
    const nlohmann::json& filter = stats[name];
    EXPECT_EQ(filter["evaluated"], estimated) << name;
    EXPECT_NEAR(filter["mean_error"].get<double>(), errorSum[f] / estimated, 1e-9) << name;
    EXPECT_GE(filter["max_error"].get<double>(), filter["mean_error"].get<double>()) << name;
    EXPECT_EQ(filter["taken"].get<int>() + filter["skipped"].get<int>(),
              static_cast<int>(Drive(30.0).scenario.measurements.size()))
        << name;
  }
  EXPECT_EQ(stats["ekf"]["skipped"], 0);
  EXPECT_GT(stats["gated_ekf"]["skipped"].get<int>(), 0);
  EXPECT_THAT(r.out, HasSubstr("\n  EKF: mean error "));
  EXPECT_THAT(r.out, HasSubstr("\n  gated EKF (9.21): mean error "));

  const std::vector<std::string> detail = Lines(ScratchDir::Read(dir.Path() / "d.csv"));
  ASSERT_EQ(detail.size(), trace.size());
  EXPECT_EQ(detail[0],
            "k,t,window_begin,window_end,new,estimated,restarted,start_boxes,contractions,"
            "bisections,kept,rejected,window_outliers");
  const std::vector<std::string> lastRow = Cells(detail.back());
  ASSERT_EQ(lastRow.size(), 13u);
  EXPECT_EQ(lastRow[5], "1");
  EXPECT_LE(std::stoi(lastRow[9]), testing::SimulatedSettings().bisectionLimit + 1);

  const QImage scene(QString::fromStdString((dir.Path() / "figures/drive-scene.png").string()));
  EXPECT_EQ(scene.width(), 800);
  EXPECT_EQ(scene.height(), 800);
  QFile svg(QString::fromStdString((dir.Path() / "figures/drive-states.svg").string()));
  ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
  QXmlStreamReader xml(&svg);
  int elements = 0;
  while (!xml.atEnd()) {
    elements += xml.readNext() == QXmlStreamReader::StartElement ? 1 : 0;
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_GT(elements, estimated);
}

TEST_F(LandmarkCli, EveryThreadCountGivesTheSameTrace) {
  ASSERT_EQ(Cli(dir, "run drive.txt --trace one.csv --no-draw --threads 1").exitCode, 0);
  ASSERT_EQ(Cli(dir, "run drive.txt --trace four.csv --no-draw --threads 4").exitCode, 0);
  EXPECT_EQ(ScratchDir::Read(dir.Path() / "one.csv"), ScratchDir::Read(dir.Path() / "four.csv"));
}

TEST_F(LandmarkCli, RigorousArithmeticSaysSoAndKeepsTheTruth) {
  const Result r = Cli(dir, "run drive.txt --stats s.json --no-draw --arithmetic rigorous");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("rigorous arithmetic)"));
  const nlohmann::json stats = nlohmann::json::parse(ScratchDir::Read(dir.Path() / "s.json"));
  EXPECT_EQ(stats["contained"], stats["estimated"]);
}

TEST_F(LandmarkCli, SettingsBesideTheScenarioAreTheDefault) {
  std::filesystem::create_directory(dir.Path() / "elsewhere");
  Write(dir, Drive(10.0), "elsewhere/short.txt", "elsewhere/landmarks.txt");
  const Result r = Cli(dir, "run elsewhere/short.txt --no-draw");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("elsewhere/short.txt: "));
}

TEST_F(LandmarkCli, ImageFormatChoosesTheOneFormatAndNoDrawWritesNone) {
  ASSERT_EQ(Cli(dir, "run drive.txt --image-format svg --out svg").exitCode, 0);
  EXPECT_TRUE(std::filesystem::exists(dir.Path() / "svg/drive-scene.svg"));
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "svg/drive-scene.png"));
  const Result r = Cli(dir, "run drive.txt --no-draw --out none");
  ASSERT_EQ(r.exitCode, 0);
  EXPECT_THAT(r.out, ::testing::Not(HasSubstr("figures:")));
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path() / "none"));
}

TEST_F(LandmarkCli, AnEmptyEstimateIsRestartedAndListed) {
  Fixture f = Drive(30.0);
  for (std::size_t i = 60; i < 70; ++i) {
    f.scenario.measurements[i].range = 200;
  }
  Write(dir, f, "burst.txt", "landmarks.txt");
  const Result r = Cli(dir, "run burst.txt --trace t.csv --stats s.json --no-draw");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const nlohmann::json stats = nlohmann::json::parse(ScratchDir::Read(dir.Path() / "s.json"));
  ASSERT_FALSE(stats["restarts"].empty());
  EXPECT_FALSE(stats["emptied"].is_null());
  const int restart = stats["restarts"][0];
  EXPECT_THAT(r.out, HasSubstr("restarts: " + std::to_string(stats["restarts"].size()) +
                               " (steps " + std::to_string(restart)));
  const std::vector<std::string> trace = Lines(ScratchDir::Read(dir.Path() / "t.csv"));
  EXPECT_EQ(Cells(trace[static_cast<std::size_t>(restart)]).back(), "1");
}

struct ExitCase {
  std::string name;
  std::string scenario;  // written as bad.txt when not empty
  std::string settings;  // written as bad-settings.txt when not empty
  std::string args;
  int exitCode;
  std::string message;
};

void PrintTo(const ExitCase& c, std::ostream* os) {
  *os << c.name;
}

class LandmarkCliExit : public ::testing::TestWithParam<ExitCase> {};

const std::string kScenarioHead = "ordavex landmark scenario 1\nlandmark 1 0 0\ncommand 0 0.1 0\n";

TEST_P(LandmarkCliExit, ExitCodeAndMessage) {
  ScratchDir dir;
  Write(dir, Drive(5.0));
  const ExitCase& c = GetParam();
  if (!c.scenario.empty()) {
    dir.Write("bad.txt", c.scenario);
  }
  if (!c.settings.empty()) {
    dir.Write("bad-settings.txt", c.settings);
  }
  const Result r = Cli(dir, c.args);
  EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
  EXPECT_THAT(r.err, HasSubstr(c.message));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LandmarkCliExit,
    ::testing::Values(
        ExitCase{"ScenarioFault", kScenarioHead + "measurement 1 1 -2 0\n", "",
                 "run bad.txt --settings landmarks.txt", 1,
                 "bad.txt:4: measurement: range must be positive (is -2)"},
        ExitCase{"LaterVersion", "ordavex landmark scenario 7\n", "",
                 "run bad.txt --settings landmarks.txt", 1,
                 "bad.txt:1: version 7 is not supported (this program reads 1)"},
        ExitCase{"SettingsFault", "", "ordavex landmark settings 1\nm 0\n",
                 "run drive.txt --settings bad-settings.txt", 1,
                 "bad-settings.txt:2: m: must be at least 1, is 0"},
        ExitCase{"SettingsKeyMissing", "", "ordavex landmark settings 1\nm 3\n",
                 "run drive.txt --settings bad-settings.txt", 1, "bad-settings.txt: q is missing"},
        ExitCase{"ReferenceSettingsForALandmarkScenario", "", "3\n1\n0\n2\n",
                 "run drive.txt --settings bad-settings.txt", 1,
                 "bad-settings.txt:1: not a landmark settings file"},
        ExitCase{"MissingSettingsFile", kScenarioHead + "measurement 1 1 2 0\n", "",
                 "run bad.txt --settings missing.txt", 1,
                 "missing.txt: cannot open the settings file"},
        ExitCase{"SettingsAreAFolder", "", "", "run drive.txt --settings .", 1,
                 ".: a directory, not a settings file"},
        ExitCase{"SaveImagesIsForTheReference", "", "", "run drive.txt --save-images", 1,
                 "--save-images is for the reference scenarios; drive.txt is a landmark scenario"},
        ExitCase{"WindowNoiseIsForTheReference", "", "", "run drive.txt --window-noise", 1,
                 "--window-noise is for the reference scenarios; drive.txt is a landmark "
                 "scenario"},
        ExitCase{"UnwritableTrace", "", "", "run drive.txt --trace no/such/dir/t.csv", 1,
                 "cannot write the trace file \"no/such/dir/t.csv\""}),
    [](const auto& row) { return row.param.name; });

TEST(LandmarkCliShipped, TheExampleDriveHoldsTheTruthAtEveryStepAndRejectsOnlyOutliers) {
  ScratchDir dir;
  const std::string data = std::string(ORDAVEX_SOURCE_DIR) + "/data/";
  const Result r = Cli(dir, "run " + data + "landmark-drive.txt --settings " + data +
                                "landmark-drive-settings.txt --stats s.json --no-draw");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const nlohmann::json stats = nlohmann::json::parse(ScratchDir::Read(dir.Path() / "s.json"));
  EXPECT_EQ(stats["steps"], 239);
  EXPECT_EQ(stats["contained"], stats["estimated"]);
  EXPECT_EQ(stats["guarantee_contained"], stats["guarantee_steps"]);
  EXPECT_GT(stats["outliers"].get<int>(), 30);
  EXPECT_EQ(stats["rejection"]["fp"], 0);
  EXPECT_GT(stats["rejection"]["recall"].get<double>(), 0.9);
  EXPECT_LT(stats["mean_width"]["x"].get<double>(), 0.5);
}

// What the README shows: generate with its defaults, then run with the shipped settings.
TEST(LandmarkCliShipped, AScenarioGeneratedWithTheDefaultsRunsWithTheShippedSettings) {
  ScratchDir dir;
  const Result made = Cli(dir, "generate --model landmarks --output f.txt");
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const Result r = Cli(dir, "run f.txt --settings " + std::string(ORDAVEX_SOURCE_DIR) +
                                "/data/landmarks.txt --stats s.json --no-draw");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const nlohmann::json stats = nlohmann::json::parse(ScratchDir::Read(dir.Path() / "s.json"));
  EXPECT_EQ(stats["steps"], 900);
  EXPECT_GT(stats["estimated"].get<int>(), 850);
  EXPECT_EQ(stats["evaluated"], stats["estimated"]);
  EXPECT_EQ(stats["guarantee_contained"], stats["guarantee_steps"]);
  EXPECT_GT(stats["outliers"].get<int>(), 0);
  EXPECT_EQ(stats["rejection"]["fp"], 0);
}

TEST(LandmarkCliDefaults, AScenarioWithoutSettingsBesideItAsksForThem) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.Path() / "alone");
  std::ostringstream a;
  WriteLandmarkScenario(a, Drive(5.0).scenario);
  dir.Write("alone/run.txt", a.str());
  const Result r = Cli(dir, "run alone/run.txt");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_THAT(r.err, HasSubstr("alone/run.txt is a landmark scenario: give its settings with "
                               "--settings FILE (there is no alone/landmarks.txt)"));
}

// Ctrl-C (SIGINT) or SIGTERM ends the run after the current step: the trace holds exactly the
// first steps of the uninterrupted run.
class LandmarkCliInterrupt : public ::testing::TestWithParam<int> {};

TEST_P(LandmarkCliInterrupt, KeepsEveryFinishedStepInTheTrace) {
  namespace fs = std::filesystem;
  ScratchDir dir;
  Fixture f = Drive(600.0);
  f.settings.bisectionLimit = 60;
  Write(dir, f);
  const fs::path trace = dir.Path() / "trace.csv";
  testing::StartedProgram run(
      {ORDAVEX_CLI, "run", "drive.txt", "--trace", "trace.csv", "--threads", "1", "--no-draw"});
  ASSERT_TRUE(run.Started());
  std::error_code ec;
  ASSERT_TRUE(run.WaitFor([&] { return fs::exists(trace, ec) && fs::file_size(trace, ec) > 0; },
                          std::chrono::seconds(120)))
      << "the run ended before the signal";
  run.Signal(GetParam());
  const std::optional<int> code = run.Wait(std::chrono::seconds(120));
  const std::string out = testing::StartedProgram::Output();
  ASSERT_TRUE(code.has_value()) << out;
  EXPECT_EQ(*code, 128 + GetParam()) << out;
  const std::string said =
      std::string("interrupted by ") + (GetParam() == SIGINT ? "SIGINT" : "SIGTERM") + " at step ";
  const std::size_t at = out.find(said);
  ASSERT_NE(at, std::string::npos) << out;
  const int k = std::atoi(out.c_str() + at + said.size());
  EXPECT_GT(k, 0);
  EXPECT_THAT(out, HasSubstr("drive.txt: " + std::to_string(k) + " steps"));
  const std::vector<std::string> rows = Lines(ScratchDir::Read(trace));
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(k) + 1);

  // The same steps as a run, stopped nowhere, of the measurements up to a second later.
  const double last = std::stod(Cells(rows.back())[1]) + 1.0;
  auto& ms = f.scenario.measurements;
  ms.erase(std::find_if(ms.begin(), ms.end(), [&](const auto& m) { return m.t > last; }), ms.end());
  Write(dir, f, "whole.txt", "landmarks.txt");
  ASSERT_EQ(Cli(dir, "run whole.txt --trace whole.csv --no-draw").exitCode, 0);
  std::vector<std::string> whole = Lines(ScratchDir::Read(dir.Path() / "whole.csv"));
  ASSERT_GT(whole.size(), rows.size());
  whole.resize(rows.size());
  EXPECT_EQ(rows, whole);
}

INSTANTIATE_TEST_SUITE_P(Signals, LandmarkCliInterrupt, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& row) {
                           return std::string(row.param == SIGINT ? "SIGINT" : "SIGTERM");
                         });

}  // namespace
}  // namespace ordavex
