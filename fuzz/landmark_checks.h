#pragma once

#include <cmath>
#include <sstream>
#include <string>

#include "fuzz/check.h"
#include "landmarks/scenario.h"
#include "landmarks/settings.h"

// What the landmark fuzz targets assert about the landmark model's readers.
namespace ordavex::fuzz {

// An accepted scenario keeps the format's rules, and reads back the same once written.
inline void CheckLandmarkScenarioAccepted(const LandmarkScenario& s) {
  const auto fault = CheckLandmarkScenario(s);
  Check(!fault, "accepted a scenario that breaks a rule:", fault.value_or(""));
  std::ostringstream out;
  WriteLandmarkScenario(out, s);
  std::istringstream in(out.str());
  const LandmarkScenario back = ReadLandmarkScenario(in, "written.txt");
  Check(back.measurements.size() == s.measurements.size() &&
            back.commands.size() == s.commands.size() && back.truth.size() == s.truth.size() &&
            back.landmarks.size() == s.landmarks.size(),
        "the written scenario reads back other records");
  for (std::size_t i = 0; i < s.measurements.size(); ++i) {
    Check(back.measurements[i].range == s.measurements[i].range &&
              back.measurements[i].t == s.measurements[i].t,
          "the written scenario reads back other values");
  }
}

// Accepted settings keep their rules, and read back the same once written.
inline void CheckLandmarkSettingsAccepted(const LandmarkSettings& s) {
  const auto problem = CheckLandmarkSettings(s);
  Check(!problem, "accepted settings that break a rule:", problem ? problem->message : "");
  Check(s.m >= 1 && s.q >= 0 && s.q < s.m, "accepted m or q outside their ranges");
  std::ostringstream out;
  WriteLandmarkSettings(out, s);
  std::istringstream in(out.str());
  const LandmarkSettings back = ReadLandmarkSettings(in, "written.txt");
  Check(back.m == s.m && back.q == s.q && back.prior == s.prior && back.lag == s.lag &&
            back.rate == s.rate && back.startBoxes == s.startBoxes &&
            back.predictFrom == s.predictFrom &&
            back.speedDrift.Lines().size() == s.speedDrift.Lines().size() &&
            back.turnRateDrift.Lines().size() == s.turnRateDrift.Lines().size() &&
            back.bisectionHeadingScale == s.bisectionHeadingScale,
        "the written settings read back other values");
}

}  // namespace ordavex::fuzz
