// The MRCLAM readers on arbitrary bytes, then, when all five accept, the conversion of robot 1
// into a landmark scenario (with every truth record, and thinned). The input is the five files
// in the order Barcodes.dat, Landmark_Groundtruth.dat, Robot1_Odometry.dat,
// Robot1_Measurement.dat, Robot1_Groundtruth.dat, separated by lines "@@" (missing ones are
// empty). What must hold: only DataError is thrown, its message names the file; an accepted
// file's values are finite and its times in order; the landmark model's reader takes a converted
// scenario, with counts that add up to what was read.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/check.h"
#include "import/mrclam_import.h"
#include "landmarks/scenario.h"
#include "observer/input_error.h"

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

// The landmark model's reader takes the scenario, with the records the summary counts; comment
// lines stay short.
void CheckScenario(const mrclam::ImportedScenario& s) {
  std::istringstream lines(s.text);
  for (std::string line; std::getline(lines, line);) {
    Check(line.rfind("# ", 0) != 0 || line.size() <= 100, "comment line longer than 100", line);
  }
  std::istringstream in(s.text);
  ordavex::LandmarkScenario read;
  try {
    read = ordavex::ReadLandmarkScenario(in, "imported.txt");
  } catch (const ordavex::InputError& e) {
    Check(false, "the landmark scenario reader refuses the import:", e.what());
  }
  const mrclam::ImportSummary& m = s.summary;
  Check(read.landmarks.size() == m.landmarks && read.commands.size() == m.commands &&
            read.measurements.size() == m.measurements && read.truth.size() == m.truth,
        "records read back differ from the summary");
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
