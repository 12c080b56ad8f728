#pragma once

#include <cstddef>
#include <map>
#include <memory>

#include "landmarks/scenario.h"
#include "landmarks/settings.h"
#include "tests/landmarks/simulator.h"

namespace ordavex {

// The benchmarks' drive of the landmark model: the tests' simulator among 15 landmarks, its
// commands at 67 Hz, one measurement every third of a second (the visible landmarks in turn), at
// the edges of their bounds, every 20th a gross outlier; m = 20, q = 4, 40 bisections a step.
struct Drive {
  LandmarkSettings settings;
  std::unique_ptr<testing::Simulator> sim;
  LandmarkScenario scenario;
};

inline LandmarkSettings DriveSettings() {
  LandmarkSettings s = testing::SimulatedSettings(true, 0.0);
  s.m = 20;
  s.q = 4;
  s.bisectionLimit = 40;
  s.turnRateError = 0.31;
  s.turnRateDrift = {true, 0.03, 0.02, {}};
  return s;
}

// One drive per duration, made once.
inline const Drive& DriveOf(double duration) {
  static std::map<double, std::unique_ptr<Drive>> drives;
  auto& d = drives[duration];
  if (!d) {
    d = std::make_unique<Drive>();
    d->settings = DriveSettings();
    d->sim = std::make_unique<testing::Simulator>(d->settings, testing::Straying::kBangBang,
                                                  duration, 67.0);
    const LandmarkScenario all = d->sim->Scenario(testing::Simulator::Ring(15, 6.0, 1.0, 0.0));
    d->scenario = all;
    d->scenario.measurements.clear();
    std::size_t turn = 0;
    for (std::size_t i = 0; i < all.measurements.size(); ++turn) {
      std::size_t j = i;
      while (j < all.measurements.size() && all.measurements[j].t == all.measurements[i].t) {
        ++j;
      }
      d->scenario.measurements.push_back(all.measurements[i + turn % (j - i)]);
      i = j;
    }
    d->sim->ToTheEdges(d->scenario);
    for (std::size_t i = 10; i < d->scenario.measurements.size(); i += 20) {
      d->scenario.measurements[i].range *= 0.5;
    }
  }
  return *d;
}

}  // namespace ordavex
