#pragma once

#include <cmath>
#include <string>

#include "fuzz/check.h"
#include "observer/observer.h"
#include "run/scenario_data.h"

// What the fuzz targets of the reference model's loaders assert.
namespace ordavex::fuzz {

// Accepted settings are the ones the estimator can run with.
inline void CheckSettings(const ObserverSettings& s) {
  Check(s.m >= 1, "accepted m < 1");
  Check(s.q >= 0 && s.q < s.m, "accepted q outside 0..m-1");
  for (double b : s.initialBounds) {
    Check(std::isfinite(b), "accepted a bound that is not finite");
    Check(std::fabs(b) <= kMaxPriorBound, "accepted a bound beyond the limit");
  }
  const observer obs(s, 0.9);
  Check(obs.bk >= 0 && obs.bk <= 1, "bk outside [0, 1]");
  Check(obs.alpha_bk >= 0 && obs.alpha_bk <= 1, "alpha_bk outside [0, 1]");
  for (int i = 1; i <= 4; ++i) {
    Check(!obs.initialBox[i].isEmpty && obs.initialBox[i].inf <= obs.initialBox[i].sup,
          "prior box component not a proper interval");
  }
}

// An accepted scenario has finite values and one element per record in every series.
inline void CheckScenario(const ScenarioData& d) {
  Check(std::isfinite(d.dt) && std::isfinite(d.xLandmark) && std::isfinite(d.yLandmark),
        "first line not finite");
  Check(d.recordCount >= 0, "negative record count");
  const auto n = static_cast<std::size_t>(d.recordCount);
  for (const std::vector<double>* series :
       {&d.time, &d.u1, &d.u2, &d.posX, &d.posY, &d.heading, &d.speed, &d.bearing, &d.trueHeading,
        &d.trueSpeed, &d.refX, &d.refY, &d.outlierFlag, &d.ellipseA, &d.ellipseB, &d.ellipseC}) {
    Check(series->size() == n, "series length differs from the record count");
    for (double v : *series) {
      Check(std::isfinite(v), "record value not finite");
    }
  }
}

}  // namespace ordavex::fuzz
