#pragma once

#include <istream>
#include <string>
#include <vector>

namespace ordavex {

// One scenario file: the first line (dt, landmark) and the series of its records, one element
// per record. time, trueHeading, trueSpeed and outlierFlag are record lines 1, 9, 10 and 13,
// which the replay does not use.
struct ScenarioData {
  double dt = 0.0;
  double xLandmark = 0.0;
  double yLandmark = 0.0;
  int recordCount = 0;
  std::vector<double> u1, u2, posX, posY, heading, speed, bearing, refX, refY, ellipseA, ellipseB,
      ellipseC;
  std::vector<double> time, trueHeading, trueSpeed, outlierFlag;
};

// Reads a scenario file; throws InputError naming the file and the line on a missing file, a
// first line of fewer than three numbers, a value line without a number, a non-finite number or
// a file that ends inside a record.
ScenarioData ReadScenarioFile(const std::string& fileName);
// The same from an open stream; messages name `fileName`.
ScenarioData ReadScenarioFile(std::istream& in, const std::string& fileName);

}  // namespace ordavex
