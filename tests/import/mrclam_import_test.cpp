// One robot of an MRCLAM folder into a landmark scenario: the fixture folder in the dataset's
// layout, the faults that stop an import, and the thinning of the truth.
#include "import/mrclam_import.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "landmarks/scenario.h"
#include "tests/support/scratch_dir.h"

namespace ordavex::mrclam {
namespace {

using ::testing::HasSubstr;
using testing::ScratchDir;
using ::testing::StartsWith;

namespace fs = std::filesystem;

const std::string kFixture = ORDAVEX_SOURCE_DIR "/tests/import/mrclam-fixture";

ImportOptions FixtureOptions() {
  ImportOptions options;
  options.dir = kFixture;
  options.robot = 1;
  options.output = "robot1.txt";
  return options;
}

// The fixture holds a comment header, blank and indented comment lines, a CR LF line end, a
// repeated odometry time and a repeated truth time, a gap in the odometry and in the truth, a
// reading before the first command, a sighting of robot 2, an unknown barcode, a zero range, a
// frame of two landmarks and a landmark without a barcode.
TEST(MrclamImport, FixtureFolderGivesItsScenario) {
  // The fixture under a short relative name, so that the "Made by" comment below fits one line
  // wherever the source tree lies (an unpacked source package's path breaks it in two).
  const ScratchDir dir;
  fs::copy(kFixture, dir.Path() / "mrclam-fixture", fs::copy_options::recursive);
  ImportOptions options = FixtureOptions();
  options.dir = "mrclam-fixture";
  const ImportedScenario scenario = ConvertRobot(ReadRobotFiles(options.dir, 1), options);
  EXPECT_EQ(scenario.text,
            "ordavex landmark scenario 1\n"
            "# Robot 1 of the UTIAS Multi-Robot Cooperative Localization and Mapping dataset "
            "(MRCLAM):\n"
            "# Leung, Barfoot and Liu, The International Journal of Robotics Research 30(8), "
            "2011. Its terms:\n"
            "# educational and research use, crediting the dataset.\n"
            "# Made by: ordavex-cli import mrclam mrclam-fixture --robot 1\n"
            "# Times are seconds after 1300000000.1, the first record of the robot's files.\n"
            "# Landmarks: the subjects of Landmark_Groundtruth.dat. Commands: the odometry's "
            "commanded velocities\n"
            "# (1 record with a repeated time left out, the last kept).\n"
            "# Measurements: 3 of 7 readings; left out: 1 sighting of other robots, 1 reading "
            "of unknown barcodes\n"
            "# (99), 1 before the first command, 1 with a range not positive.\n"
            "# Truth: 5 of 6 motion-capture records (1 record with a repeated time left out, "
            "the last kept).\n"
            "landmark 6 0.625 -4.25\n"
            "landmark 7 1.75 -4.5\n"
            "landmark 8 2 3\n"
            "truth 0.003 1.5 -3.75 2.25\n"
            "truth 0.015 1.5002 -3.7502 2.2501\n"
            "truth 0.031 1.5003 -3.7503 -3.1415\n"
            "command 0.056 0.08 -0.4\n"
            "command 0.086 0.06 0\n"
            "measurement 0.086 6 3.25 -0.5\n"
            "measurement 0.086 7 4.5 0.25\n"
            "truth 0.931 1.51 -3.74 3.1415\n"
            "command 1.386 0.06 0.005\n"
            "command 1.396 0 -0\n"
            "measurement 1.396 6 3 -0.4\n"
            "truth 1.4 1.52 -3.73 3.1\n"
            "command 1.406 0.01 0.01\n");
  const ImportSummary& s = scenario.summary;
  EXPECT_EQ(s.landmarks, 3U);
  EXPECT_EQ(s.odometryRecords, 6U);
  EXPECT_EQ(s.commands, 5U);
  EXPECT_EQ(s.repeatedCommandTimes, 1U);
  EXPECT_EQ(s.measurementRecords, 7U);
  EXPECT_EQ(s.measurements, 3U);
  EXPECT_EQ(s.robotSightings, 1U);
  EXPECT_EQ(s.unknownBarcodeReadings, 1U);
  EXPECT_EQ(s.unknownBarcodes, std::vector<int>{99});
  EXPECT_EQ(s.beforeFirstCommand, 1U);
  EXPECT_EQ(s.rangeNotPositive, 1U);
  EXPECT_EQ(s.truthRecords, 6U);
  EXPECT_EQ(s.truth, 5U);
  EXPECT_EQ(s.repeatedTruthTimes, 1U);
  EXPECT_EQ(s.origin, 1300000000100000000);
  EXPECT_EQ(s.duration, 1.406);
  EXPECT_EQ(s.records, 16U);
}

// The landmark model's own reader takes what the import writes, record for record.
TEST(MrclamImport, FixtureScenarioReadsBackWithTheLandmarkModelsReader) {
  const ImportOptions options = FixtureOptions();
  const ImportedScenario imported = ConvertRobot(ReadRobotFiles(options.dir, 1), options);
  std::istringstream in(imported.text);
  const LandmarkScenario s = ReadLandmarkScenario(in, "robot1.txt");
  ASSERT_EQ(s.landmarks.size(), 3U);
  EXPECT_EQ(s.landmarks[0].id, 6);
  EXPECT_EQ(s.landmarks[0].x, 0.625);
  ASSERT_EQ(s.commands.size(), imported.summary.commands);
  EXPECT_EQ(s.commands[0].t, 0.056);
  EXPECT_EQ(s.commands[0].v, 0.08);
  EXPECT_TRUE(std::signbit(s.commands[3].omega));
  ASSERT_EQ(s.measurements.size(), imported.summary.measurements);
  EXPECT_EQ(s.measurements[1].t, 0.086);
  EXPECT_EQ(s.measurements[1].landmark, 7);
  EXPECT_EQ(s.measurements[1].range, 4.5);
  EXPECT_EQ(s.measurements[1].bearing, 0.25);
  ASSERT_EQ(s.truth.size(), imported.summary.truth);
  EXPECT_EQ(s.truth[2].theta, -3.1415);
  EXPECT_EQ(s.truth[4].t, 1.4);
}

TEST(MrclamImport, ProgressNamesEachFileBeforeItIsRead) {
  std::vector<std::string> paths;
  ReadRobotFiles(kFixture, 1, [&](const std::string& path) { paths.push_back(path); });
  EXPECT_THAT(paths, ::testing::ElementsAre(
                         kFixture + "/Barcodes.dat", kFixture + "/Landmark_Groundtruth.dat",
                         kFixture + "/Robot1_Odometry.dat", kFixture + "/Robot1_Measurement.dat",
                         kFixture + "/Robot1_Groundtruth.dat"));
}

// A folder like the fixture with one file replaced (or removed when the text is empty).
class MrclamFolder : public ::testing::Test {
 protected:
  MrclamFolder() {
    for (const auto& entry : fs::directory_iterator(kFixture)) {
      fs::copy_file(entry.path(), dir_.Path() / entry.path().filename());
    }
  }

  ImportOptions Options() const {
    ImportOptions options = FixtureOptions();
    options.dir = dir_.Path().string();
    return options;
  }

  std::string Path(const std::string& name) const { return (dir_.Path() / name).string(); }

  // The message of the import's DataError, or "" when it succeeds.
  std::string ImportFault() const {
    try {
      ConvertRobot(ReadRobotFiles(Options().dir, Options().robot), Options());
    } catch (const DataError& e) {
      return e.what();
    }
    return "";
  }

  ScratchDir dir_;
};

TEST_F(MrclamFolder, MissingFileIsNamed) {
  fs::remove(dir_.Path() / "Robot1_Measurement.dat");
  EXPECT_EQ(ImportFault(),
            Path("Robot1_Measurement.dat") + ": cannot open: No such file or directory");
}

TEST_F(MrclamFolder, FolderInPlaceOfAFileIsNamed) {
  fs::remove(dir_.Path() / "Robot1_Odometry.dat");
  fs::create_directory(dir_.Path() / "Robot1_Odometry.dat");
  EXPECT_EQ(ImportFault(),
            Path("Robot1_Odometry.dat") + ": a folder, not one of the dataset's files");
}

TEST_F(MrclamFolder, OtherRobotNeedsItsOwnFiles) {
  try {
    ReadRobotFiles(Options().dir, 2);
    ADD_FAILURE() << "read robot 2";
  } catch (const DataError& e) {
    EXPECT_EQ(std::string(e.what()),
              Path("Robot2_Odometry.dat") + ": cannot open: No such file or directory");
  }
}

TEST_F(MrclamFolder, FolderThatIsNotThere) {
  try {
    ReadRobotFiles(Path("nowhere"), 1);
    ADD_FAILURE() << "read a folder that is not there";
  } catch (const DataError& e) {
    EXPECT_THAT(e.what(), StartsWith(Path("nowhere") + ": not a folder"));
  }
}

TEST_F(MrclamFolder, BadLineIsNamedWithItsPath) {
  dir_.Write("Robot1_Groundtruth.dat", "1300000000.103 1 2 3\n1300000000.0 1 2 3\n");
  EXPECT_EQ(ImportFault(), Path("Robot1_Groundtruth.dat") +
                               ":2: time goes backwards (1300000000 after 1300000000.103)");
}

TEST_F(MrclamFolder, OdometryWithoutRecordsIsRefused) {
  dir_.Write("Robot1_Odometry.dat", "# Odometry Data Fomat:\n");
  EXPECT_EQ(ImportFault(),
            Path("Robot1_Odometry.dat") + ": no odometry record (a scenario needs its commands)");
}

TEST_F(MrclamFolder, NoLandmarkMeasurementIsRefused) {
  dir_.Write("Robot1_Measurement.dat", "1300000000.100 56 3.5 -0.25\n1300000001 34 2.5 0.1\n");
  EXPECT_EQ(ImportFault(), Path("Robot1_Measurement.dat") +
                               ": no landmark measurement at or after the first command (a "
                               "scenario needs one)");
}

TEST_F(MrclamFolder, MeasurementAtTheFirstCommandIsKeptAfterIt) {
  dir_.Write("Robot1_Measurement.dat", "1300000000.156 78 2 0.5\n");
  const ImportedScenario s =
      ConvertRobot(ReadRobotFiles(Options().dir, Options().robot), Options());
  // (The truth's first record, 3 ms before, is the origin.)
  EXPECT_THAT(s.text, HasSubstr("command 0.053 0.08 -0.4\nmeasurement 0.053 7 2 0.5\n"));
}

TEST_F(MrclamFolder, WithoutTruthTheScenarioHasNone) {
  dir_.Write("Robot1_Groundtruth.dat", "");
  const ImportedScenario s =
      ConvertRobot(ReadRobotFiles(Options().dir, Options().robot), Options());
  EXPECT_THAT(s.text, Not(HasSubstr("\ntruth ")));
  // The origin is then the first reading.
  EXPECT_EQ(s.summary.origin, 1300000000100000000);
  EXPECT_EQ(s.summary.truth, 0U);
}

struct LimitCase {
  std::string name;
  std::string file;
  std::string text;  // replaces the fixture's file
  std::string fault;
};

void PrintTo(const LimitCase& c, std::ostream* os) {
  *os << c.name;
}

class MrclamLimits : public MrclamFolder, public ::testing::WithParamInterface<LimitCase> {};

// What the landmark scenario's reader would refuse is refused at the import, naming the line.
TEST_P(MrclamLimits, RecordBeyondTheScenarioFormatsLimitsIsRefused) {
  dir_.Write(GetParam().file, GetParam().text);
  EXPECT_EQ(ImportFault(), Path(GetParam().file) + GetParam().fault);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MrclamLimits,
    ::testing::Values(
        LimitCase{"Speed", "Robot1_Odometry.dat",
                  "1300000000.156 0.08 -0.4\n1300000000.2 -20000 0\n",
                  ":2: forward velocity -20000 is beyond the limit of 1e4 m/s of a landmark "
                  "scenario"},
        LimitCase{"TurnRate", "Robot1_Odometry.dat", "1300000000.156 0.08 12345.5\n",
                  ":1: angular velocity 12345.5 is beyond the limit of 1e4 rad/s of a landmark "
                  "scenario"},
        LimitCase{"Range", "Robot1_Measurement.dat", "1300000000.2 56 2e9 0\n",
                  ":1: range 2e+09 is beyond the limit of 1e9 m of a landmark scenario"},
        LimitCase{"Bearing", "Robot1_Measurement.dat", "1300000000.2 56 2 -1e5\n",
                  ":1: bearing -1e+05 is beyond the limit of 1e4 rad of a landmark scenario"},
        LimitCase{"LandmarkPosition", "Landmark_Groundtruth.dat", "6 0 0 0 0\n7 1 -3e9 0 0\n",
                  ":2: y -3e+09 is beyond the limit of 1e9 m of a landmark scenario"},
        LimitCase{"Heading", "Robot1_Groundtruth.dat", "1300000000.103 1 2 3\n1300000001 1 2 1e6\n",
                  ":2: orientation 1e+06 is beyond the limit of 1e4 rad of a landmark scenario"},
        LimitCase{"Time", "Robot1_Groundtruth.dat", "1300000000.103 1 2 3\n3300000000 1 2 3\n",
                  ":2: time after the first record 1999999999.9 is beyond the limit of 1e9 s of "
                  "a landmark scenario"}),
    [](const auto& row) { return row.param.name; });

struct OptionsCase {
  std::string name;
  int robot;
  std::optional<double> truthRate;
  std::string output;
  std::string fault;  // "" when usable
};

void PrintTo(const OptionsCase& c, std::ostream* os) {
  *os << c.name;
}

class MrclamOptions : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(MrclamOptions, AreUsableOrSayWhyNot) {
  ImportOptions options;
  options.dir = kFixture;
  options.robot = GetParam().robot;
  options.truthRate = GetParam().truthRate;
  options.output = GetParam().output;
  const std::optional<std::string> fault = ValidateImportOptions(options);
  if (GetParam().fault.empty()) {
    EXPECT_FALSE(fault.has_value()) << *fault;
  } else {
    ASSERT_TRUE(fault.has_value());
    EXPECT_THAT(*fault, HasSubstr(GetParam().fault));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MrclamOptions,
    ::testing::Values(OptionsCase{"Plain", 1, std::nullopt, "out.txt", ""},
                      OptionsCase{"StandardOutput", 5, std::nullopt, "-", ""},
                      OptionsCase{"LowestTruthRate", 1, 2.0, "out.txt", ""},
                      OptionsCase{"HighTruthRate", 1, 1e12, "out.txt", ""},
                      OptionsCase{"RobotZero", 0, std::nullopt, "out.txt",
                                  "--robot must be 1 or more"},
                      OptionsCase{"NegativeRobot", -3, std::nullopt, "out.txt", "not -3"},
                      OptionsCase{"TruthRateTooLow", 1, 1.5, "out.txt",
                                  "--truth-rate must be a number of records a second of at "
                                  "least 2"},
                      OptionsCase{"TruthRateZero", 1, 0.0, "out.txt", "not 0"},
                      OptionsCase{"TruthRateNaN", 1, std::nan(""), "out.txt", "not nan"},
                      OptionsCase{"TruthRateInfinite", 1, HUGE_VAL, "out.txt", "not inf"},
                      OptionsCase{"NoOutput", 1, std::nullopt, "", "--output needs a file"}),
    [](const auto& row) { return row.param.name; });

// Truth every 10 ms for 10 s with a gap of 0.8 s from 4 s on.
RobotFiles TruthFiles() {
  RobotFiles files;
  files.barcodes = {{6, 63}};
  files.landmarks = {{6, 1.0, 2.0}};
  files.odometry = {{0, 0.1, 0.0}};
  files.measurements = {{1'000'000'000, 63, 1.0, 0.0}};
  for (Nanoseconds t = 0; t <= 10'000'000'000; t += 10'000'000) {
    if (t <= 4'000'000'000 || t >= 4'800'000'000) {
      files.truth.push_back({t, static_cast<double>(t) * 1e-9, 0.0, 0.0});
    }
  }
  return files;
}

std::vector<Nanoseconds> TruthTimes(const RobotFiles& files, std::optional<double> rate) {
  ImportOptions options;
  options.dir = "folder";
  options.robot = 1;
  options.truthRate = rate;
  const ImportedScenario s = ConvertRobot(files, options);
  std::vector<Nanoseconds> times;
  std::istringstream in(s.text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("truth ", 0) == 0) {
      times.push_back(std::llround(std::stod(line.substr(6)) * 1e9));
    }
  }
  EXPECT_EQ(times.size(), s.summary.truth);
  return times;
}

TEST(MrclamTruthRate, KeepsTheTruthKnownWhereItWasAndBothEndsOfEveryGap) {
  const RobotFiles files = TruthFiles();
  EXPECT_EQ(TruthTimes(files, std::nullopt).size(), files.truth.size());
  for (const double rate : {2.0, 4.0, 30.0}) {
    const auto spacing = static_cast<Nanoseconds>(1e9 / rate);
    const std::vector<Nanoseconds> times = TruthTimes(files, rate);
    ASSERT_GE(times.size(), 2U);
    EXPECT_EQ(times.front(), 0);
    EXPECT_EQ(times.back(), 10'000'000'000);
    EXPECT_NE(std::find(times.begin(), times.end(), 4'000'000'000), times.end()) << rate;
    EXPECT_NE(std::find(times.begin(), times.end(), 4'800'000'000), times.end()) << rate;
    for (std::size_t i = 1; i < times.size(); ++i) {
      if (times[i - 1] != 4'000'000'000) {
        EXPECT_LE(times[i] - times[i - 1], spacing) << rate << " Hz at " << times[i];
      }
    }
    // Close to the rate asked for: not every record, and not far below the rate.
    EXPECT_LE(times.size(), static_cast<std::size_t>(rate * 10 * 1.2) + 3) << rate;
    EXPECT_GE(times.size(), static_cast<std::size_t>(rate * 9.2)) << rate;
  }
}

}  // namespace
}  // namespace ordavex::mrclam
