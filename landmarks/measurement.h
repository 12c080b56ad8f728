#pragma once

#include "interval/box.h"
#include "interval/interval.h"
#include "landmarks/odometry.h"
#include "landmarks/scenario.h"
#include "landmarks/settings.h"

namespace ordavex {

// One measurement of the window as a constraint on the pose (x, y, θ) at the step's time: the
// vector from the landmark L to the robot has a length in `distance` and, when `hasDirection`,
// a direction Ψ with Ψ - θ in `offset` (modulo 2π). Made once per measurement and step; what
// depends on the box is left to ContractMeasurement.
struct MeasurementConstraint {
  double landmarkX = 0.0;
  double landmarkY = 0.0;
  interval distance;
  bool hasDirection = false;
  interval offset;
};

// The constraint of measurement `m` of landmark (lx, ly), with the odometry `motion` from the
// measurement's time to the step's (docs/landmarks.md): p_k - L = R(θ_i) a + w with
// a = d̃ - r (cos β, sin β), θ_i = θ_k - Φ̃ - e, |e| <= δ, |w| <= ρ.
template <class R>
MeasurementConstraint ConstrainMeasurement(const LandmarkScenario::Measurement& m, double lx,
                                           double ly, const Motion& motion,
                                           const LandmarkSettings& settings);

// Narrows the box (x, y, θ) to the poses the constraint allows: a polar contraction of
// (x - Lx, y - Ly) with (distance, Ψ), and Ψ = θ + offset both ways. The box may come out empty
// (a component empty); it never grows.
template <class R>
void ContractMeasurement(box& b, const MeasurementConstraint& c);

// The hull of the points of X that lie in A + 2πk for some integer k (A narrower than a turn);
// empty when there is none. X is kept when the turns cannot be counted in an int.
template <class R>
interval MeetModulo(const interval& X, const interval& A);

}  // namespace ordavex
