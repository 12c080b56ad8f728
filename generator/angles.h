#pragma once

#include <cmath>
#include <numbers>

#include "generator/generator.h"

namespace ordavex {

// Brings an angle of (-3 pi, 3 pi] into (-pi, pi].
inline double WrapOnce(double angle) {
  constexpr double kPi = std::numbers::pi;
  if (angle > kPi) {
    return angle - 2.0 * kPi;
  }
  if (angle <= -kPi) {
    return angle + 2.0 * kPi;
  }
  return angle;
}

// Angle under which `target` is seen from (x, y), measured from `heading`, in (-pi, pi]. Taken
// in the vehicle's own frame so that an unwrapped heading of many turns needs no reduction.
inline double RelativeBearing(double x, double y, double heading, PlanePoint target) {
  constexpr double kPi = std::numbers::pi;
  const double dx = target.x - x;
  const double dy = target.y - y;
  const double c = std::cos(heading);
  const double s = std::sin(heading);
  const double bearing = std::atan2(c * dy - s * dx, c * dx + s * dy);
  return bearing <= -kPi ? kPi : bearing;
}

}  // namespace ordavex
