#include "run/scenario_data.h"

#include <array>
#include <cmath>
#include <fstream>

#include "observer/data_line.h"
#include "observer/input_error.h"

namespace ordavex {

namespace {

constexpr int kRecordLines = 16;

double ValueOf(const DataLineReader& reader, const std::string& line, const std::string& what) {
  double value = 0.0;
  if (!ScanDouble(line, value)) {
    throw InputError(reader.Where("expected a number (" + what + "), found " + Quoted(line)));
  }
  if (!std::isfinite(value)) {
    throw InputError(reader.Where(what + " is not a finite number (" + NonFiniteName(value) +
                                  "): " + Quoted(line)));
  }
  return value;
}

}  // namespace

ScenarioData ReadScenarioFile(const std::string& fileName) {
  std::ifstream in = OpenDataFile(fileName, "scenario");
  return ReadScenarioFile(in, fileName);
}

ScenarioData ReadScenarioFile(std::istream& in, const std::string& fileName) {
  DataLineReader reader(in, fileName);
  ScenarioData d;
  std::string line;
  if (!reader.ReadDataLine(line)) {
    throw InputError(fileName +
                     ": the file is empty; expected a first line \"dt xLandmark yLandmark\"");
  }
  {
    const char* names[3] = {"dt", "xLandmark", "yLandmark"};
    double* targets[3] = {&d.dt, &d.xLandmark, &d.yLandmark};
    std::size_t offset = 0;
    for (int i = 0; i < 3; ++i) {
      std::string rest = line.substr(offset);
      std::size_t used = 0;
      double value = 0.0;
      if (!ScanDouble(rest, value, &used)) {
        throw InputError(
            reader.Where("the first line must hold three numbers (dt, xLandmark, "
                         "yLandmark); " +
                         std::string(names[i]) + " is missing"));
      }
      if (!std::isfinite(value)) {
        throw InputError(reader.Where(std::string(names[i]) + " is not a finite number (" +
                                      NonFiniteName(value) + ")"));
      }
      *targets[i] = value;
      offset += used;
    }
  }

  static const std::array<const char*, kRecordLines> kLineNames = {
      "time",   "u1",      "u2",   "posX", "posY",    "heading",  "speed",    "bearing",
      "line 9", "line 10", "refX", "refY", "line 13", "ellipseA", "ellipseB", "ellipseC"};
  std::array<std::vector<double>*, kRecordLines> series = {
      &d.time,        &d.u1,       &d.u2,          &d.posX,      &d.posY, &d.heading,
      &d.speed,       &d.bearing,  &d.trueHeading, &d.trueSpeed, &d.refX, &d.refY,
      &d.outlierFlag, &d.ellipseA, &d.ellipseB,    &d.ellipseC};
  std::array<double, kRecordLines> record{};
  while (reader.ReadDataLine(line)) {
    const std::size_t recordIndex = d.posX.size();
    for (int l = 0; l < kRecordLines; ++l) {
      if (l > 0 && !reader.ReadDataLine(line)) {
        throw InputError(fileName + ":" + std::to_string(reader.LineNumber()) +
                         ": the file ends inside record " + std::to_string(recordIndex) +
                         ", after " + std::to_string(l) + " of its 16 lines");
      }
      record[static_cast<std::size_t>(l)] = ValueOf(
          reader, line,
          "record " + std::to_string(recordIndex) + ", " + kLineNames[static_cast<std::size_t>(l)]);
    }
    for (std::size_t l = 0; l < kRecordLines; ++l) {
      series[l]->push_back(record[l]);
    }
  }
  d.recordCount = static_cast<int>(d.posX.size());
  return d;
}

}  // namespace ordavex
