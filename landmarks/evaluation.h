#pragma once

#include <optional>
#include <span>

#include "interval/box.h"
#include "landmarks/scenario.h"
#include "landmarks/settings.h"

namespace ordavex {

// A pose in the plane: position and heading (radians from the x axis).
struct Pose {
  double x = 0.0;
  double y = 0.0;
  double theta = 0.0;
};

// The ground truth of a scenario, used only to evaluate: at a time between two truth records it
// is interpolated, linearly in x and y and along the shorter arc in θ; it is unknown outside the
// records and where the two records around the time lie more than `gap` seconds apart. The
// records must outlive the track.
class TruthTrack {
 public:
  static constexpr double kGap = 0.5;

  explicit TruthTrack(std::span<const LandmarkScenario::TruthPose> records, double gap = kGap)
      : records_(records), gap_(gap) {}

  std::optional<Pose> At(double t) const;

 private:
  std::span<const LandmarkScenario::TruthPose> records_;
  double gap_;
};

// Whether the estimate (x, y, θ) holds the pose: x and y inside, θ inside modulo 2π. False for an
// empty estimate.
bool HoldsPose(const box& estimate, const Pose& pose);

// Whether the pose puts the measurement of the landmark at (lx, ly) outside the settings' range
// or bearing bounds (the bearing compared modulo 2π).
bool IsOutlier(const LandmarkScenario::Measurement& m, double lx, double ly, const Pose& pose,
               const LandmarkSettings& settings);

}  // namespace ordavex
