#pragma once

#include <array>
#include <string>
#include <vector>

namespace ordavex::testing {

// A scenario file read back the way the program's reader sees it: lines whose first or second
// character is '%' are comments, the first value line holds dt and the landmark, then sixteen
// value lines per record. Malformed text is reported as a test failure.
struct ScenarioText {
  enum Line {
    kTime,
    kU1,
    kU2,
    kX,
    kY,
    kMeasuredHeading,
    kMeasuredSpeed,
    kMeasuredBearing,
    kHeading,
    kSpeed,
    kRefX,
    kRefY,
    kOutlier,
    kEllipseA,
    kEllipseB,
    kEllipseC,
    kLineCount
  };
  using Record = std::array<double, kLineCount>;

  double dt = 0.0;
  double xLandmark = 0.0;
  double yLandmark = 0.0;
  std::vector<std::string> comments;
  std::vector<Record> records;
  std::size_t longestLine = 0;
};

ScenarioText ParseScenarioText(const std::string& text);

}  // namespace ordavex::testing
