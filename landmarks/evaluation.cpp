#include "landmarks/evaluation.h"

#include <algorithm>
#include <cmath>

#include "interval/trigonometry.h"

namespace ordavex {

std::optional<Pose> TruthTrack::At(double t) const {
  const auto after = std::upper_bound(
      records_.begin(), records_.end(), t,
      [](double value, const LandmarkScenario::TruthPose& p) { return value < p.t; });
  if (after == records_.begin()) {
    return std::nullopt;
  }
  const LandmarkScenario::TruthPose& a = *(after - 1);
  if (a.t == t) {
    return Pose{a.x, a.y, a.theta};
  }
  if (after == records_.end() || after->t - a.t > gap_) {
    return std::nullopt;
  }
  const LandmarkScenario::TruthPose& b = *after;
  const double f = (t - a.t) / (b.t - a.t);
  return Pose{a.x + f * (b.x - a.x), a.y + f * (b.y - a.y),
              a.theta + f * std::remainder(b.theta - a.theta, TWO_PI)};
}

bool HoldsPose(const box& estimate, const Pose& p) {
  if (IsEmpty(estimate) || estimate.Size() < 3) {
    return false;
  }
  const interval& th = estimate[3];
  if (p.x < estimate[1].inf || p.x > estimate[1].sup || p.y < estimate[2].inf ||
      p.y > estimate[2].sup) {
    return false;
  }
  // The first turn of the heading at or above the lower bound.
  const double turns = std::ceil((th.inf - p.theta) / TWO_PI);
  const double theta = p.theta + turns * TWO_PI;
  return theta <= th.sup || (theta - TWO_PI >= th.inf && theta - TWO_PI <= th.sup);
}

bool IsOutlier(const LandmarkScenario::Measurement& m, double lx, double ly, const Pose& p,
               const LandmarkSettings& s) {
  const LandmarkSettings::RangeError& e = s.rangeError;
  const double range = std::hypot(lx - p.x, ly - p.y);
  if (range < m.range - e.a1 - e.b1 * m.range || range > m.range + e.a2 + e.b2 * m.range) {
    return true;
  }
  const double bearing = std::atan2(ly - p.y, lx - p.x) - p.theta;
  return std::fabs(std::remainder(bearing - m.bearing, TWO_PI)) > s.bearingError;
}

}  // namespace ordavex
