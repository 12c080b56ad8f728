// The MRCLAM readers on arbitrary bytes, then, when all five accept, the conversion of robot 1
// into a landmark scenario (with every truth record, and thinned). The input is the five files
// in the order Barcodes.dat, Landmark_Groundtruth.dat, Robot1_Odometry.dat,
// Robot1_Measurement.dat, Robot1_Groundtruth.dat, separated by lines "@@" (missing ones are
// empty). What must hold: only DataError is thrown, its message names the file; an accepted
// file's values are finite and its times in order; a converted scenario has a valid line for
// every record within the format's limits, lines the reader takes, its landmarks declared before
// they are measured, its times in order, no measurement before the first command, and counts that
// add up to what was read.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/check.h"
#include "import/mrclam_import.h"

namespace {

using ordavex::fuzz::Check;
using ordavex::fuzz::CheckMessage;
namespace mrclam = ordavex::mrclam;

const std::string kSeparator = "\n@@\n";
const char* const kNames[] = {"Barcodes.dat", "Landmark_Groundtruth.dat", "Robot1_Odometry.dat",
                              "Robot1_Measurement.dat", "Robot1_Groundtruth.dat"};

template <typename Record>
void CheckTimesInOrder(const std::vector<Record>& records) {
  for (std::size_t i = 1; i < records.size(); ++i) {
    Check(records[i - 1].t <= records[i].t, "accepted a time going backwards");
  }
}

// The scenario text, line by line, as the landmark model's reader takes it.
void CheckScenario(const mrclam::ImportedScenario& s) {
  std::istringstream in(s.text);
  std::string line;
  std::getline(in, line);
  Check(line == "ordavex landmark scenario 1", "first line", line);
  const std::map<std::string, std::size_t> fieldCounts{
      {"landmark", 3}, {"command", 3}, {"measurement", 4}, {"truth", 4}};
  std::set<long long> landmarks;
  std::map<std::string, double> last;
  std::map<std::string, std::size_t> kinds;
  double firstCommand = NAN;
  while (std::getline(in, line)) {
    Check(line.find('\r') == std::string::npos, "carriage return in a line", line);
    if (line.rfind("# ", 0) == 0) {
      Check(line.size() <= 100, "comment line longer than 100 characters", line);
      continue;
    }
    Check(line.size() <= 1024, "line longer than the scenario reader takes", line);
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    Check(fieldCounts.count(kind) == 1, "unknown record kind", line);
    std::vector<double> values;
    for (std::string field; fields >> field;) {
      std::size_t used = 0;
      double v = NAN;
      try {
        v = std::stod(field, &used);
      } catch (const std::exception&) {
        Check(false, "a field that does not read back", line);
      }
      Check(used == field.size() && std::isfinite(v), "a field that does not read back", line);
      values.push_back(v);
    }
    Check(values.size() == fieldCounts.at(kind), "field count", line);
    ++kinds[kind];
    if (kind == "landmark") {
      Check(landmarks.insert(static_cast<long long>(values[0])).second, "landmark twice", line);
      Check(std::fabs(values[1]) <= mrclam::kMaxPosition &&
                std::fabs(values[2]) <= mrclam::kMaxPosition,
            "landmark beyond the format's limits", line);
      continue;
    }
    const double t = values[0];
    Check(t >= 0 && t <= mrclam::kMaxScenarioTime, "time beyond the format's limit", line);
    if (kind == "command") {
      Check(
          std::fabs(values[1]) <= mrclam::kMaxSpeed && std::fabs(values[2]) <= mrclam::kMaxTurnRate,
          "command beyond the format's limits", line);
    } else if (kind == "measurement") {
      Check(values[2] <= mrclam::kMaxRange && std::fabs(values[3]) <= mrclam::kMaxAngle,
            "measurement beyond the format's limits", line);
    } else {
      Check(std::fabs(values[1]) <= mrclam::kMaxPosition &&
                std::fabs(values[2]) <= mrclam::kMaxPosition &&
                std::fabs(values[3]) <= mrclam::kMaxAngle,
            "truth beyond the format's limits", line);
    }
    if (last.count(kind) != 0) {
      Check(kind == "measurement" ? t >= last[kind] : t > last[kind], "time out of order", line);
    }
    last[kind] = t;
    if (kind == "command" && std::isnan(firstCommand)) {
      firstCommand = t;
    }
    if (kind == "measurement") {
      Check(landmarks.count(static_cast<long long>(values[1])) == 1, "undeclared landmark", line);
      Check(t >= firstCommand, "measurement before the first command", line);
      Check(values[2] > 0, "range not positive", line);
    }
  }
  const mrclam::ImportSummary& m = s.summary;
  Check(kinds["landmark"] == m.landmarks && kinds["command"] == m.commands &&
            kinds["measurement"] == m.measurements && kinds["truth"] == m.truth,
        "records written differ from the summary");
  Check(m.commands + m.repeatedCommandTimes == m.odometryRecords, "commands do not add up");
  Check(m.measurements + m.robotSightings + m.unknownBarcodeReadings + m.beforeFirstCommand +
                m.rangeNotPositive ==
            m.measurementRecords,
        "measurements do not add up");
  Check(m.truth <= m.truthRecords - m.repeatedTruthTimes, "more truth kept than read");
  Check(m.records == m.landmarks + m.commands + m.measurements + m.truth, "record count");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (parts.size() < 4) {
    const std::size_t at = input.find(kSeparator, start);
    if (at == std::string::npos) {
      break;
    }
    parts.push_back(input.substr(start, at - start));
    start = at + kSeparator.size();
  }
  parts.push_back(input.substr(std::min(start, input.size())));
  parts.resize(5);

  mrclam::RobotFiles files;
  bool all = true;
  auto read = [&](int i, auto reader, auto& into) {
    std::istringstream in(parts[static_cast<std::size_t>(i)]);
    try {
      into = reader(in, kNames[i]);
    } catch (const mrclam::DataError& e) {
      CheckMessage(e, kNames[i]);
      all = false;
    }
  };
  read(0, mrclam::ReadBarcodes, files.barcodes);
  read(1, mrclam::ReadLandmarkTruth, files.landmarks);
  read(2, mrclam::ReadOdometry, files.odometry);
  read(3, mrclam::ReadMeasurements, files.measurements);
  read(4, mrclam::ReadGroundTruth, files.truth);
  CheckTimesInOrder(files.odometry);
  CheckTimesInOrder(files.measurements);
  CheckTimesInOrder(files.truth);
  for (const auto& l : files.landmarks) {
    Check(std::isfinite(l.x) && std::isfinite(l.y), "landmark position not finite");
  }
  if (!all) {
    return 0;
  }
  mrclam::ImportOptions options;
  options.dir = "fuzz";
  options.robot = 1;
  options.output = "-";
  for (const std::optional<double> rate : {std::optional<double>{}, std::optional<double>{2.5}}) {
    options.truthRate = rate;
    try {
      CheckScenario(mrclam::ConvertRobot(files, options));
    } catch (const mrclam::DataError& e) {
      bool named = false;
      for (const char* name : kNames) {
        const std::string path = std::string("fuzz/") + name;
        named = named || std::string(e.what()).rfind(path + ":", 0) == 0;
      }
      Check(named, "conversion fault without its file", e.what());
    }
  }
  return 0;
}
