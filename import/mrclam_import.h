#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "import/mrclam_files.h"

namespace ordavex::mrclam {

// Makes a landmark scenario file ("ordavex landmark scenario 1") of one robot of an MRCLAM
// dataset folder, from the dataset's own files:
// - landmarks: the subjects of Landmark_Groundtruth.dat, their subject numbers as ids;
// - commands: RobotN_Odometry.dat's commanded forward and angular velocities; of records with
//   the same time the last is kept (the others would hold for no time at all);
// - measurements: the readings of RobotN_Measurement.dat whose barcode Barcodes.dat gives to a
//   landmark; readings of other subjects (the other robots) and of barcodes it does not list
//   are left out, as are readings before the first command (the motion before it is unknown)
//   and readings whose range is not positive;
// - truth: RobotN_Groundtruth.dat, every record or thinned to a rate; of records with the same
//   time the last is kept.
// Times become seconds after the first record of the robot's three files, exactly (see
// Nanoseconds); records are written in time order, the kinds interleaved, so that the file reads
// in one pass.

// Below this rate the thinned truth records would lie more than 0.5 s apart, where the landmark
// model takes the truth for unknown.
inline constexpr double kMinTruthRate = 2.0;

// The landmark scenario format's limits on magnitudes (docs/landmarks.md): its reader refuses a
// file beyond them, so the import refuses the record that would break one.
inline constexpr double kMaxScenarioTime = 1e9;  // s after the first record
inline constexpr double kMaxPosition = 1e9;      // m
inline constexpr double kMaxSpeed = 1e4;         // m/s
inline constexpr double kMaxTurnRate = 1e4;      // rad/s
inline constexpr double kMaxRange = 1e9;         // m
inline constexpr double kMaxAngle = 1e4;         // rad: bearings and headings

struct ImportOptions {
  std::string dir;                  // the dataset's folder
  int robot = 0;                    // N of RobotN_*.dat
  std::string output;               // the scenario file; "-": the standard output
  std::optional<double> truthRate;  // truth records a second; unset: all of them
};

// What is wrong with the options (robot below 1, a truth rate below kMinTruthRate or not
// finite, no output), or nothing.
std::optional<std::string> ValidateImportOptions(const ImportOptions& options);

// The path of one of the dataset's files in the folder.
std::string BarcodesPath(const std::string& dir);
std::string LandmarksPath(const std::string& dir);
std::string OdometryPath(const std::string& dir, int robot);
std::string MeasurementsPath(const std::string& dir, int robot);
std::string GroundTruthPath(const std::string& dir, int robot);

// The five files one robot's scenario is made from.
struct RobotFiles {
  std::vector<SubjectBarcode> barcodes;
  std::vector<LandmarkPosition> landmarks;
  std::vector<OdometryRecord> odometry;
  std::vector<MeasurementRecord> measurements;
  std::vector<PoseRecord> truth;
};

// Reads them from `dir`; `progress` (may be empty) is given each path before it is read. Throws
// DataError when `dir` is not a folder, for a file that cannot be opened or read ("PATH: cannot
// open: No such file or directory") and for the faults of ReadBarcodes and the other readers.
RobotFiles ReadRobotFiles(const std::string& dir, int robot,
                          const std::function<void(const std::string&)>& progress = {});

struct ImportSummary {
  std::size_t landmarks = 0;
  std::size_t odometryRecords = 0;
  std::size_t commands = 0;
  std::size_t repeatedCommandTimes = 0;  // odometry records left out for a repeated time
  std::size_t measurementRecords = 0;
  std::size_t measurements = 0;  // kept
  std::size_t robotSightings = 0;
  std::size_t unknownBarcodeReadings = 0;
  std::vector<int> unknownBarcodes;  // the barcodes of those, each once, ascending
  std::size_t beforeFirstCommand = 0;
  std::size_t rangeNotPositive = 0;
  std::size_t truthRecords = 0;
  std::size_t truth = 0;               // kept
  std::size_t repeatedTruthTimes = 0;  // truth records left out for a repeated time
  Nanoseconds origin = 0;              // the time every written time is relative to
  double duration = 0.0;               // s from the origin to the last record written
  std::size_t records = 0;             // records written, landmarks included
};

struct ImportedScenario {
  std::string text;
  ImportSummary summary;
};

// The scenario of one robot. `options` gives the folder (for the messages and the comments), the
// robot and the truth rate. Throws DataError when the odometry has no record, when no measurement
// is kept (a scenario needs both), and for a record kept whose value lies beyond the format's
// limits ("PATH:LINE: forward velocity 20000 is beyond the limit of 1e4 m/s").
ImportedScenario ConvertRobot(const RobotFiles& files, const ImportOptions& options);

// The measurements left out, by reason: "407 sightings of other robots, 1 reading of unknown
// barcodes (43), 0 before the first command, 0 with a range not positive".
std::string LeftOutMeasurements(const ImportSummary& summary);

// The command line that makes the file, without the output: written in its comments.
std::string ImportCommandLine(const ImportOptions& options);

}  // namespace ordavex::mrclam
