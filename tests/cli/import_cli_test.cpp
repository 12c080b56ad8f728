// The import command of the real program, run as a user runs it: on the fixture folder written
// for the tests, and on the shared MRCLAM dataset when it is there, its files read back with the
// landmark model's reader.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "landmarks/scenario.h"
#include "tests/support/program.h"
#include "tests/support/scratch_dir.h"

namespace ordavex {
namespace {

using ::testing::HasSubstr;
using testing::ProgramResult;
using testing::RunProgram;
using testing::ScratchDir;
using ::testing::StartsWith;

namespace fs = std::filesystem;

const std::string kCli = ORDAVEX_CLI;
const std::string kFixture = ORDAVEX_SOURCE_DIR "/tests/import/mrclam-fixture";

ProgramResult Import(const ScratchDir& dir, const std::string& arguments) {
  return RunProgram(dir, "'" + kCli + "' import " + arguments);
}

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name != "program-out.txt" && name != "program-err.txt") {
      names.push_back(name);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ImportCli, FixtureFolderIsWrittenWithItsSummary) {
  ScratchDir dir;
  const ProgramResult r = Import(dir, "mrclam '" + kFixture + "' --robot 1 --output robot1.txt");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "import mrclam: robot 1 of " + kFixture +
                "\n"
                "  landmarks:    3\n"
                "  odometry:     6 records, 5 commands (1 left out for a repeated time)\n"
                "  measurements: 7 records, 3 kept; left out: 1 sighting of other robots, 1 "
                "reading of unknown barcodes (99), 1 before the first command, 1 with a range not "
                "positive\n"
                "  truth:        6 records, 5 kept (1 left out for a repeated time)\n"
                "  times:        0 to 1.41 s after 1300000000.1\n"
                "wrote robot1.txt (16 records) in " +
                r.out.substr(r.out.rfind(" in ") + 4));
  // No progress without a terminal.
  EXPECT_EQ(r.err, "");
  const std::string text = ScratchDir::Read(dir.Path() / "robot1.txt");
  EXPECT_THAT(text, StartsWith("ordavex landmark scenario 1\n"));
  EXPECT_THAT(text, HasSubstr("\nmeasurement 0.086 6 3.25 -0.5\n"));
  EXPECT_THAT(Names(dir.Path()), ::testing::ElementsAre("robot1.txt"));
}

// The records of a scenario text, and its comments joined into one line.
std::pair<std::string, std::string> RecordsAndComments(const std::string& text) {
  std::istringstream in(text);
  std::string records;
  std::string comments;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("# ", 0) == 0) {
      comments += line.substr(1);
    } else {
      records += line + "\n";
    }
  }
  return {records, comments};
}

TEST(ImportCli, StandardOutputGetsTheScenarioAndTheErrorStreamTheSummary) {
  ScratchDir dir;
  const ProgramResult toFile = Import(dir, "mrclam '" + kFixture + "' --robot 1 -o robot1.txt");
  ASSERT_EQ(toFile.exitCode, 0) << toFile.err;
  const ProgramResult r =
      Import(dir, "mrclam '" + kFixture + "' --robot 1 --truth-rate 40 --output -");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("wrote the standard output (16 records)"));
  // The truth of the fixture is already sparser than 40 a second: only the comments differ.
  const auto [records, comments] = RecordsAndComments(r.out);
  EXPECT_EQ(records, RecordsAndComments(ScratchDir::Read(dir.Path() / "robot1.txt")).first);
  EXPECT_THAT(comments, HasSubstr(" --robot 1 --truth-rate 40 "));
  EXPECT_THAT(comments, HasSubstr("the last kept; thinned to 40 a second)."));
}

TEST(ImportCli, BadInputLeavesTheOutputAsItWas) {
  ScratchDir dir;
  fs::create_directory(dir.Path() / "data");
  for (const auto& entry : fs::directory_iterator(kFixture)) {
    fs::copy_file(entry.path(), dir.Path() / "data" / entry.path().filename());
  }
  dir.Write("data/Robot1_Measurement.dat", "1300000000.186 56 3.25 -0.5\nabc 56 1 0\n");
  dir.Write("robot1.txt", "what an earlier import wrote\n");
  const ProgramResult r = Import(dir, "mrclam data --robot 1 --output robot1.txt");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "import mrclam: data/Robot1_Measurement.dat:2: time: not a number \"abc\"\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(ScratchDir::Read(dir.Path() / "robot1.txt"), "what an earlier import wrote\n");
  EXPECT_THAT(Names(dir.Path()), ::testing::ElementsAre("data", "robot1.txt"));
}

struct UsageCase {
  std::string name;
  std::string arguments;  // FIXTURE stands for the fixture folder
  int exitCode;
  std::string message;  // in the error stream
};

void PrintTo(const UsageCase& c, std::ostream* os) {
  *os << c.name;
}

class ImportCliUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(ImportCliUsage, ExitCodeAndMessage) {
  ScratchDir dir;
  std::string arguments = GetParam().arguments;
  const std::size_t at = arguments.find("FIXTURE");
  if (at != std::string::npos) {
    arguments.replace(at, 7, "'" + kFixture + "'");
  }
  const ProgramResult r = Import(dir, arguments);
  EXPECT_EQ(r.exitCode, GetParam().exitCode) << r.out << r.err;
  EXPECT_THAT(r.out + r.err, HasSubstr(GetParam().message));
  if (GetParam().exitCode != 0) {
    EXPECT_THAT(Names(dir.Path()), ::testing::IsEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImportCliUsage,
    ::testing::Values(
        UsageCase{"Help", "mrclam --help", 0, "--truth-rate"},
        UsageCase{"HelpCreditsTheDataset", "mrclam --help", 0, "Leung, Barfoot and Liu"},
        UsageCase{"NoDataset", "", 2, "A subcommand is required"},
        UsageCase{"UnknownDataset", "kitti FIXTURE --robot 1 -o x.txt", 2,
                  "A subcommand is required"},
        UsageCase{"NoFolder", "mrclam --robot 1 -o x.txt", 2, "dir is required"},
        UsageCase{"NoRobot", "mrclam FIXTURE -o x.txt", 2, "--robot is required"},
        UsageCase{"NoOutput", "mrclam FIXTURE --robot 1", 2, "--output is required"},
        UsageCase{"RobotNotANumber", "mrclam FIXTURE --robot one -o x.txt", 2, "--robot"},
        UsageCase{"RobotZero", "mrclam FIXTURE --robot 0 -o x.txt", 2,
                  "import mrclam: --robot must be 1 or more"},
        UsageCase{"TruthRateTooLow", "mrclam FIXTURE --robot 1 -o x.txt --truth-rate 1", 2,
                  "--truth-rate must be a number of records a second of at least 2"},
        UsageCase{"TruthRateNotANumber", "mrclam FIXTURE --robot 1 -o x.txt --truth-rate fast", 2,
                  "--truth-rate"},
        UsageCase{"FolderNotThere", "mrclam nowhere --robot 1 -o x.txt", 1,
                  "import mrclam: nowhere: not a folder"},
        UsageCase{"RobotWithoutFiles", "mrclam FIXTURE --robot 2 -o x.txt", 1,
                  "Robot2_Odometry.dat: cannot open: No such file or directory"},
        UsageCase{"OutputFolderNotThere", "mrclam FIXTURE --robot 1 -o none/x.txt", 1,
                  "import mrclam: cannot write \"none/x.txt\": No such file or directory"}),
    [](const auto& row) { return row.param.name; });

// The shared copy of the MRCLAM dataset 6: $ORDAVEX_MRCLAM_DATA (its folder or its archive), else
// mrclam6.tar.xz in the shared/data folder beside the source tree (or beside the folder that
// holds it, for a git worktree). Empty when there is none.
fs::path SharedDataset() {
  if (const char* given = std::getenv("ORDAVEX_MRCLAM_DATA"); given != nullptr && *given) {
    return given;
  }
  for (const char* up : {"..", "../.."}) {
    const fs::path archive = fs::path(ORDAVEX_SOURCE_DIR) / up / "shared/data/mrclam6.tar.xz";
    if (fs::exists(archive)) {
      return archive;
    }
  }
  return {};
}

// The folder holding Barcodes.dat: the given one, or where the archive unpacks in `into`.
fs::path DatasetFolder(const fs::path& given, const ScratchDir& into) {
  if (fs::is_directory(given)) {
    return given;
  }
  const ProgramResult r = RunProgram(
      into, "tar -xJf '" + fs::absolute(given).string() + "' -C '" + into.Path().string() + "'");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  for (const auto& entry : fs::recursive_directory_iterator(into.Path())) {
    if (entry.path().filename() == "Barcodes.dat") {
      return entry.path().parent_path();
    }
  }
  return {};
}

TEST(ImportCliSharedDataset, EveryRobotOfDataset6) {
  const fs::path given = SharedDataset();
  if (given.empty()) {
    GTEST_SKIP() << "no MRCLAM dataset 6: set ORDAVEX_MRCLAM_DATA to its folder or to "
                    "mrclam6.tar.xz, or put the archive in ../shared/data beside the source tree";
  }
  ScratchDir dir;
  const fs::path folder = DatasetFolder(given, dir);
  ASSERT_FALSE(folder.empty()) << "no Barcodes.dat in " << given;
  // Counts found independently by scripts/mrclam-study.py: landmark readings, sightings of the
  // other robots, readings of unknown barcodes (which ones), commands after the repeated times.
  struct Expected {
    int robot;
    std::size_t measurements, sightings, unknown;
    std::string unknownBarcodes;
    std::size_t commands;
  };
  for (const Expected& e :
       {Expected{1, 1534, 407, 1, " (43)", 61785}, Expected{2, 3239, 792, 0, "", 65004},
        Expected{3, 4348, 1277, 2, " (34)", 61150}, Expected{4, 2023, 373, 3, " (50)", 52906},
        Expected{5, 4239, 1139, 0, "", 60563}}) {
    SCOPED_TRACE("robot " + std::to_string(e.robot));
    const std::string output = "robot" + std::to_string(e.robot) + ".txt";
    const ProgramResult r = Import(dir, "mrclam '" + folder.string() + "' --robot " +
                                            std::to_string(e.robot) + " --output " + output);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr(std::to_string(e.measurements) +
                                 " kept; left out: " + std::to_string(e.sightings) +
                                 " sightings of other robots, " + std::to_string(e.unknown) +
                                 " reading" + (e.unknown == 1 ? "" : "s") + " of unknown barcodes" +
                                 e.unknownBarcodes + ", 0 before the first command"));
    // The landmark model's reader takes every file.
    const LandmarkScenario s = ReadLandmarkScenario((dir.Path() / output).string());
    EXPECT_EQ(s.landmarks.size(), 15U);
    EXPECT_EQ(s.measurements.size(), e.measurements);
    EXPECT_EQ(s.commands.size(), e.commands);
    EXPECT_GT(s.truth.size(), 40000U);
    EXPECT_EQ(s.truth.front().t, 0.0);
  }
}

}  // namespace
}  // namespace ordavex
