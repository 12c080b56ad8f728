#include "import/mrclam_import.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "import/landmark_scenario_writer.h"

namespace ordavex::mrclam {

namespace {

constexpr double kPerSecond = 1e9;

std::string InFolder(const std::string& dir, const std::string& name) {
  return (std::filesystem::path(dir) / name).string();
}

std::string RobotFile(const std::string& dir, int robot, const char* kind) {
  return InFolder(dir, "Robot" + std::to_string(robot) + "_" + kind + ".dat");
}

template <typename Reader>
auto ReadFile(const std::string& path, const std::function<void(const std::string&)>& progress,
              Reader read) {
  if (progress) {
    progress(path);
  }
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) {
    throw DataError(path + ": a folder, not one of the dataset's files");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw DataError(path + ": cannot open: " + std::strerror(errno));
  }
  return read(in, path);
}

// Of records with the same time, the last.
template <typename Record>
std::vector<Record> LastOfEachTime(const std::vector<Record>& records, std::size_t& leftOut) {
  std::vector<Record> kept;
  kept.reserve(records.size());
  for (const Record& r : records) {
    if (!kept.empty() && kept.back().t == r.t) {
      kept.back() = r;
      ++leftOut;
    } else {
      kept.push_back(r);
    }
  }
  return kept;
}

// Truth records at most `spacing` apart wherever the file's are, and its first and last: a
// record is kept when the next one lies more than `spacing` after the last kept.
std::vector<PoseRecord> Thinned(const std::vector<PoseRecord>& truth, Nanoseconds spacing) {
  if (truth.size() < 3) {
    return truth;
  }
  std::vector<PoseRecord> kept{truth.front()};
  for (std::size_t i = 1; i + 1 < truth.size(); ++i) {
    if (truth[i + 1].t - kept.back().t > spacing) {
      kept.push_back(truth[i]);
    }
  }
  kept.push_back(truth.back());
  return kept;
}

// A word of a shell command line, quoted when it needs to be.
std::string ShellWord(const std::string& word) {
  const bool plain = !word.empty() && word.find_first_not_of(
                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                          "0123456789_./-+=:,") == std::string::npos;
  if (plain) {
    return word;
  }
  std::string quoted = "'";
  for (const char c : word) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

// Refuses a value the landmark scenario format would refuse: `limit` as the message writes it.
void CheckLimit(const std::string& path, int line, const char* what, double value, double max,
                const char* limit) {
  if (!(std::fabs(value) <= max)) {
    throw DataError(path + ":" + std::to_string(line) + ": " + what + " " + ShortestNumber(value) +
                    " is beyond the limit of " + limit + " of a landmark scenario");
  }
}

std::string Plural(std::size_t n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::optional<std::string> ValidateImportOptions(const ImportOptions& options) {
  if (options.robot < 1) {
    return "--robot must be 1 or more (the N of RobotN_Odometry.dat), not " +
           std::to_string(options.robot);
  }
  if (options.truthRate &&
      (!std::isfinite(*options.truthRate) || *options.truthRate < kMinTruthRate)) {
    return "--truth-rate must be a number of records a second of at least 2 (truth records more "
           "than 0.5 s apart leave the truth unknown between them), not " +
           ShortestNumber(*options.truthRate);
  }
  if (options.output.empty()) {
    return "--output needs a file name (or - for the standard output)";
  }
  return std::nullopt;
}

std::string BarcodesPath(const std::string& dir) {
  return InFolder(dir, "Barcodes.dat");
}

std::string LandmarksPath(const std::string& dir) {
  return InFolder(dir, "Landmark_Groundtruth.dat");
}

std::string OdometryPath(const std::string& dir, int robot) {
  return RobotFile(dir, robot, "Odometry");
}

std::string MeasurementsPath(const std::string& dir, int robot) {
  return RobotFile(dir, robot, "Measurement");
}

std::string GroundTruthPath(const std::string& dir, int robot) {
  return RobotFile(dir, robot, "Groundtruth");
}

RobotFiles ReadRobotFiles(const std::string& dir, int robot,
                          const std::function<void(const std::string&)>& progress) {
  std::error_code error;
  if (!std::filesystem::is_directory(dir, error)) {
    throw DataError(dir +
                    ": not a folder (the dataset's folder holds Barcodes.dat, "
                    "Landmark_Groundtruth.dat and the RobotN_*.dat files)");
  }
  RobotFiles files;
  files.barcodes = ReadFile(BarcodesPath(dir), progress, ReadBarcodes);
  files.landmarks = ReadFile(LandmarksPath(dir), progress, ReadLandmarkTruth);
  files.odometry = ReadFile(OdometryPath(dir, robot), progress, ReadOdometry);
  files.measurements = ReadFile(MeasurementsPath(dir, robot), progress, ReadMeasurements);
  files.truth = ReadFile(GroundTruthPath(dir, robot), progress, ReadGroundTruth);
  return files;
}

std::string LeftOutMeasurements(const ImportSummary& summary) {
  std::string text =
      Plural(summary.robotSightings, "sighting", "sightings") + " of other robots, " +
      Plural(summary.unknownBarcodeReadings, "reading", "readings") + " of unknown barcodes";
  for (std::size_t i = 0; i < summary.unknownBarcodes.size(); ++i) {
    text += (i == 0 ? " (" : ", ") + std::to_string(summary.unknownBarcodes[i]);
  }
  text += summary.unknownBarcodes.empty() ? "" : ")";
  return text + ", " + std::to_string(summary.beforeFirstCommand) + " before the first command, " +
         std::to_string(summary.rangeNotPositive) + " with a range not positive";
}

std::string ImportCommandLine(const ImportOptions& options) {
  std::string line = "ordavex-cli import mrclam " + ShellWord(options.dir) + " --robot " +
                     std::to_string(options.robot);
  if (options.truthRate) {
    line += " --truth-rate " + ShortestNumber(*options.truthRate);
  }
  return line;
}

ImportedScenario ConvertRobot(const RobotFiles& files, const ImportOptions& options) {
  ImportSummary summary;
  summary.odometryRecords = files.odometry.size();
  summary.measurementRecords = files.measurements.size();
  summary.truthRecords = files.truth.size();

  std::vector<LandmarkPosition> landmarks = files.landmarks;
  std::sort(
      landmarks.begin(), landmarks.end(),
      [](const LandmarkPosition& a, const LandmarkPosition& b) { return a.subject < b.subject; });
  std::set<int> landmarkSubjects;
  for (const LandmarkPosition& l : landmarks) {
    landmarkSubjects.insert(l.subject);
  }
  summary.landmarks = landmarks.size();
  std::map<int, int> subjectOfBarcode;
  for (const SubjectBarcode& b : files.barcodes) {
    subjectOfBarcode.emplace(b.barcode, b.subject);
  }

  const std::vector<OdometryRecord> commands =
      LastOfEachTime(files.odometry, summary.repeatedCommandTimes);
  if (commands.empty()) {
    throw DataError(OdometryPath(options.dir, options.robot) +
                    ": no odometry record (a scenario needs its commands)");
  }
  summary.commands = commands.size();

  struct Kept {
    Nanoseconds t;
    int id;
    double range;
    double bearing;
    int line;
  };
  std::vector<Kept> measurements;
  measurements.reserve(files.measurements.size());
  std::set<int> unknown;
  for (const MeasurementRecord& m : files.measurements) {
    const auto subject = subjectOfBarcode.find(m.barcode);
    if (subject == subjectOfBarcode.end()) {
      ++summary.unknownBarcodeReadings;
      unknown.insert(m.barcode);
    } else if (landmarkSubjects.count(subject->second) == 0) {
      ++summary.robotSightings;
    } else if (m.t < commands.front().t) {
      ++summary.beforeFirstCommand;
    } else if (!(m.range > 0.0)) {
      ++summary.rangeNotPositive;
    } else {
      measurements.push_back({m.t, subject->second, m.range, m.bearing, m.line});
    }
  }
  summary.unknownBarcodes.assign(unknown.begin(), unknown.end());
  if (measurements.empty()) {
    throw DataError(MeasurementsPath(options.dir, options.robot) +
                    ": no landmark measurement at or after the first command (a scenario needs "
                    "one)");
  }
  summary.measurements = measurements.size();

  std::vector<PoseRecord> truth = LastOfEachTime(files.truth, summary.repeatedTruthTimes);
  if (options.truthRate) {
    truth = Thinned(truth, std::llround(kPerSecond / *options.truthRate));
  }
  summary.truth = truth.size();

  Nanoseconds origin = commands.front().t;
  Nanoseconds last = commands.back().t;
  for (const auto& [first, end] :
       {std::pair{files.measurements.empty() ? origin : files.measurements.front().t,
                  measurements.back().t},
        std::pair{files.truth.empty() ? origin : files.truth.front().t,
                  truth.empty() ? last : truth.back().t}}) {
    origin = std::min(origin, first);
    last = std::max(last, end);
  }
  summary.origin = origin;
  summary.duration = static_cast<double>(last - origin) / kPerSecond;
  auto seconds = [origin](Nanoseconds t) { return static_cast<double>(t - origin) / kPerSecond; };

  const std::string landmarksPath = LandmarksPath(options.dir);
  const std::string odometryPath = OdometryPath(options.dir, options.robot);
  const std::string measurementsPath = MeasurementsPath(options.dir, options.robot);
  const std::string truthPath = GroundTruthPath(options.dir, options.robot);
  for (const LandmarkPosition& l : landmarks) {
    CheckLimit(landmarksPath, l.line, "x", l.x, kMaxPosition, "1e9 m");
    CheckLimit(landmarksPath, l.line, "y", l.y, kMaxPosition, "1e9 m");
  }
  auto checkTime = [&](const std::string& path, int line, Nanoseconds t) {
    CheckLimit(path, line, "time after the first record", seconds(t), kMaxScenarioTime, "1e9 s");
  };
  for (const OdometryRecord& r : commands) {
    checkTime(odometryPath, r.line, r.t);
    CheckLimit(odometryPath, r.line, "forward velocity", r.v, kMaxSpeed, "1e4 m/s");
    CheckLimit(odometryPath, r.line, "angular velocity", r.omega, kMaxTurnRate, "1e4 rad/s");
  }
  for (const Kept& k : measurements) {
    checkTime(measurementsPath, k.line, k.t);
    CheckLimit(measurementsPath, k.line, "range", k.range, kMaxRange, "1e9 m");
    CheckLimit(measurementsPath, k.line, "bearing", k.bearing, kMaxAngle, "1e4 rad");
  }
  for (const PoseRecord& r : truth) {
    checkTime(truthPath, r.line, r.t);
    CheckLimit(truthPath, r.line, "x", r.x, kMaxPosition, "1e9 m");
    CheckLimit(truthPath, r.line, "y", r.y, kMaxPosition, "1e9 m");
    CheckLimit(truthPath, r.line, "orientation", r.theta, kMaxAngle, "1e4 rad");
  }

  LandmarkScenarioWriter out;
  out.Comment("Robot " + std::to_string(options.robot) +
              " of the UTIAS Multi-Robot Cooperative Localization and Mapping dataset (MRCLAM):");
  out.Comment(
      "Leung, Barfoot and Liu, The International Journal of Robotics Research 30(8), "
      "2011. Its terms:");
  out.Comment("educational and research use, crediting the dataset.");
  out.Comment("Made by: " + ImportCommandLine(options));
  out.Comment("Times are seconds after " + FormatTime(origin) +
              ", the first record of the robot's files.");
  out.Comment(
      "Landmarks: the subjects of Landmark_Groundtruth.dat. Commands: the odometry's "
      "commanded velocities" +
      (summary.repeatedCommandTimes == 0
           ? std::string(".")
           : " (" + Plural(summary.repeatedCommandTimes, "record", "records") +
                 " with a repeated time left out, the last kept)."));
  out.Comment("Measurements: " + std::to_string(summary.measurements) + " of " +
              std::to_string(summary.measurementRecords) +
              " readings; left out: " + LeftOutMeasurements(summary) + ".");
  std::string truthNote;
  if (summary.repeatedTruthTimes != 0) {
    truthNote = Plural(summary.repeatedTruthTimes, "record", "records") +
                " with a repeated time left out, the last kept";
  }
  if (options.truthRate) {
    truthNote += (truthNote.empty() ? "" : "; ") + std::string("thinned to ") +
                 ShortestNumber(*options.truthRate) + " a second";
  }
  out.Comment("Truth: " + std::to_string(summary.truth) + " of " +
              std::to_string(summary.truthRecords) + " motion-capture records" +
              (truthNote.empty() ? std::string() : " (" + truthNote + ")") + ".");
  for (const LandmarkPosition& l : landmarks) {
    out.Landmark(l.subject, l.x, l.y);
  }
  // Merged in time; at equal times a command first (a measurement at the time of the first
  // command is not before it), then the measurements, then the truth.
  std::size_t c = 0;
  std::size_t m = 0;
  std::size_t p = 0;
  while (c < commands.size() || m < measurements.size() || p < truth.size()) {
    const Nanoseconds tc = c < commands.size() ? commands[c].t : last + 1;
    const Nanoseconds tm = m < measurements.size() ? measurements[m].t : last + 1;
    const Nanoseconds tp = p < truth.size() ? truth[p].t : last + 1;
    if (tc <= tm && tc <= tp) {
      out.Command(seconds(tc), commands[c].v, commands[c].omega);
      ++c;
    } else if (tm <= tp) {
      const Kept& k = measurements[m];
      out.Measurement(seconds(tm), k.id, k.range, k.bearing);
      ++m;
    } else {
      out.Truth(seconds(tp), truth[p].x, truth[p].y, truth[p].theta);
      ++p;
    }
  }
  summary.records = out.Records();
  return ImportedScenario{out.TakeText(), summary};
}

}  // namespace ordavex::mrclam
