#pragma once

#include <cmath>
#include <cstdio>
#include <string>

#include "observer/observer.h"

namespace ordavex::testing {

// The values of the shipped settings file data/observer.txt.
inline ObserverSettings ShippedObserverSettings() {
  ObserverSettings s;
  s.m = 20;
  s.q = 8;
  s.bisectionLimit = 5;
  s.initialBounds = {0, 20, -9, 19, -4.7, -1.6, 0.5, 2.5};
  return s;
}

// Settings file text: m, q, reserved, bisectionLimit, then the eight prior bounds.
inline std::string SettingsText(int m, int q, int bisectionLimit,
                                const double (&bounds)[8] = {-5, 25, -10, 20, -0.5, 0.5, 0.5, 3}) {
  std::string text = "% test settings\n";
  text += std::to_string(m) + "\n" + std::to_string(q) + "\n0\n" + std::to_string(bisectionLimit) +
          "\n";
  for (double b : bounds) {
    char line[64];
    std::snprintf(line, sizeof line, "%.17g\n", b);
    text += line;
  }
  return text;
}

// A vehicle driving along the x axis from (0, 0) at speed 1 with heading 0, landmark at (10, 5),
// exact measurements; `outliers` lists record indices whose bearing is replaced by `wrong` and
// whose outlier flag (line 13) is 1.
inline std::string StraightLineScenario(int records, double dt = 0.1,
                                        std::initializer_list<int> outliers = {},
                                        double wrong = 2.5) {
  const double xL = 10;
  const double yL = 5;
  char line[128];
  std::snprintf(line, sizeof line, "%.17g %.17g %.17g\n", dt, xL, yL);
  std::string text = line;
  double x = 0;
  for (int r = 0; r < records; ++r) {
    double bearing = std::atan2(yL - 0.0, xL - x);
    double flag = 0;
    for (int o : outliers) {
      if (o == r) {
        bearing = wrong;
        flag = 1;
      }
    }
    const double values[16] = {r * dt, 0, 0, x, 0, 0, 1, bearing, 0, 1, x, 0, flag, 0.3, 0, 0.3};
    for (double v : values) {
      std::snprintf(line, sizeof line, "%.17g\n", v);
      text += line;
    }
    x = x + dt * std::cos(0.0) * 1.0;
  }
  return text;
}

// A vehicle standing still at (1000, 0) with heading 0, landmark at (10, 5): the bearings say
// nothing of where the vehicle points, so a contraction trims a wide heading prior by about pi/2
// at each end. The bearing of record `wrong` is off by 1 rad (and flagged), or none when -1.
inline std::string StandingStillScenario(int records, int wrong = 3) {
  const double xL = 10;
  const double yL = 5;
  char line[128];
  std::snprintf(line, sizeof line, "0.1 %.17g %.17g\n", xL, yL);
  std::string text = line;
  for (int r = 0; r < records; ++r) {
    const double bearing = std::atan2(yL - 0.0, xL - 1000.0) + (r == wrong ? 1.0 : 0.0);
    const double values[16] = {
        r * 0.1, 0, 0, 1000, 0, 0, 0, bearing, 0, 0, 1000, 0, r == wrong ? 1.0 : 0.0, 0.3, 0, 0.3};
    for (double v : values) {
      std::snprintf(line, sizeof line, "%.17g\n", v);
      text += line;
    }
  }
  return text;
}

// Settings for that vehicle: m = 2, q = 0, x in [500, 2000], y in [-1, 1], speed in [0, 1], the
// heading in [-heading, heading].
inline std::string StandingStillSettings(double heading, int bisectionLimit = 0) {
  const double bounds[8] = {500, 2000, -1, 1, -heading, heading, 0, 1};
  return SettingsText(2, 0, bisectionLimit, bounds);
}

}  // namespace ordavex::testing
