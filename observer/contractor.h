#pragma once

#include <vector>

#include "draw/vehicle.h"
#include "interval/box.h"
#include "interval/interval.h"
#include "interval/relaxed_intersection.h"

namespace ordavex {

class observer;

// The state after one Euler step.
struct ForwardState {
  interval x;
  interval y;
  interval th;
  interval v;
};

// One Euler step of the vehicle with the heading's cosine and sine given: x' = x + (dt cosθ) v,
// y' = y + (dt sinθ) v, θ' = θ + [dt u1], v' = v + [dt u2], evaluated in this order. The one
// place where the step's operations and their grouping are written; the contraction calls it with
// cached cosines and sines.
inline ForwardState ForwardStep(const interval& x, const interval& y, const interval& th,
                                const interval& v, const interval& cosTh, const interval& sinTh,
                                double u1, double u2, double dt) {
  return {x + (dt * cosTh) * v, y + (dt * sinTh) * v, th + interval(dt * u1),
          v + interval(dt * u2)};
}

// The forward step with Cos(θ) and Sin(θ) computed here.
void PredictForward(interval& x1, interval& y1, interval& th1, interval& v1, const interval& x,
                    const interval& y, const interval& th, const interval& v, double u1, double u2,
                    double dt);
// The same step solved for the earlier state (θ and v first, then x and y from them); no
// intersection is taken.
void PredictBackward(const interval& x1, const interval& y1, const interval& th1,
                     const interval& v1, interval& x, interval& y, interval& th, interval& v,
                     double u1, double u2, double dt);
// Landmark on the line of sight through (x, y) in direction θ + b; narrows x, y, θ and the
// local copy b once (no fixed point).
void ContractBearing(interval& x, interval& y, interval& th, interval& b, const Landmark& landmark);

// Working arrays of one contraction, reused between calls so that a run under way allocates
// nothing.
struct ContractWorkspace {
  // Cos and Sin of the last heading seen at each forward step of the window: the forward
  // propagations of successive measurements often carry the same heading interval, bit for bit.
  struct Trig {
    interval heading;
    interval cos;
    interval sin;
  };
  std::vector<box> B;
  std::vector<box> C;
  std::vector<Trig> trig;
  long trigHits = 0;
  long trigMisses = 0;
  std::vector<interval> column;
  std::vector<borne> bornes;
};

// Contracts X (dimension 4) with the observer's window of m bearings, keeping what at least
// m - q of them allow. The windows must hold m entries; they are only read.
void ContractMeasurements(const observer& obs, double dt, const Landmark& landmark, box& X,
                          ContractWorkspace& ws);
void ContractMeasurements(const observer& obs, double dt, const Landmark& landmark, box& X);

}  // namespace ordavex
