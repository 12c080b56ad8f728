#pragma once

#include <cmath>

#include "observer/context.h"
#include "observer/observer.h"

namespace ordavex::testing {

// A vehicle on the x axis moving at speed 1 with heading 0; the landmark at (10, 5).
inline constexpr double kDt = 0.1;
inline const Landmark kLandmark{10.0, 5.0};

inline ObserverSettings Settings(int m, int q, int bisectionLimit = 5) {
  ObserverSettings s;
  s.m = m;
  s.q = q;
  s.bisectionLimit = bisectionLimit;
  s.initialBounds = {-5, 25, -10, 20, -0.5, 0.5, 0.5, 3};
  return s;
}

// Bearing of the landmark from (x, 0) with heading 0, widened like a measurement.
inline interval BearingFrom(double x) {
  return interval(std::atan2(kLandmark.y, kLandmark.x - x)) + interval(-0.02, 0.02);
}

inline ScenarioContext Context() {
  ScenarioContext ctx;
  ctx.dt = kDt;
  ctx.landmark = kLandmark;
  ctx.inlierProbability = 0.9;
  return ctx;
}

// Fills the windows as `steps` consecutive steps at x = 0, dt, 2 dt, ... would.
inline void FillWindows(observer& obs, int steps) {
  for (int k = 0; k < steps; ++k) {
    obs.turnRateWindow.push_back(0.0);
    obs.accelerationWindow.push_back(0.0);
    obs.bearingWindow.push_back(BearingFrom(k * kDt));
    obs.inlierFlagWindow.push_back(0);
  }
}

// A state box around the vehicle at x = 2 dt, wide in x and y, heading and speed as measured.
inline box StartBox() {
  box X(4);
  X[1] = interval(-1, 2);
  X[2] = interval(-1, 1);
  X[3] = interval(-0.01, 0.01);
  X[4] = interval(0.9, 1.1);
  return X;
}

inline bool Contains(const box& X, double x, double y, double heading, double speed) {
  const double p[4] = {x, y, heading, speed};
  for (int i = 1; i <= 4; ++i) {
    if (X[i].isEmpty || p[i - 1] < X[i].inf || p[i - 1] > X[i].sup)
      return false;
  }
  return true;
}

}  // namespace ordavex::testing
