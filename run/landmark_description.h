// What the analysis view shows of a landmark run: each step kept as a small record while the run
// goes (the estimate, the truth, the window's verdicts, the kept boxes), and the run described
// from those records: x, y and θ with the truth, the measurements with their verdicts, the rays,
// the paving and the counters.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "landmarks/scenario.h"
#include "run/landmark_run.h"
#include "run/run_description.h"

namespace ordavex {

struct LandmarkRecord {
  int k = 0;
  double t = 0.0;
  bool estimated = false;
  bool restarted = false;
  // The hull of the kept boxes (x, y, θ); dimension 0 without one.
  box estimate;
  std::optional<Pose> truth;
  bool contained = false;
  PavingCounts paving;
  int windowOutliers = 0;
  bool overQ = false;
  // The measurements that joined the window at this step: [newBegin, windowEnd).
  std::size_t newBegin = 0;
  std::size_t windowEnd = 0;
  std::vector<WindowMeasurement> window;
  // The kept boxes in the plane, at most kMostKeptBoxes of them.
  std::vector<PlaneBox> kept;
  // Kept boxes beyond those shown.
  std::size_t keptLeftOut = 0;
};

// The kept boxes a record holds at most: enough to see the paving's shape, without a long run's
// records growing without bound.
inline constexpr std::size_t kMostKeptBoxes = 64;

// The record of the step `run` has just made.
LandmarkRecord RecordStep(const LandmarkRun& run, const LandmarkStepFacts& facts);

RunDescription DescribeLandmarkRun(const std::string& title, const LandmarkScenario& scenario,
                                   const std::vector<LandmarkRecord>& records, int q);

}  // namespace ordavex
