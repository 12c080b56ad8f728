#pragma once

#include <vector>

#include "draw/vehicle.h"
#include "interval/box.h"
#include "interval/interval.h"
#include "interval/relaxed_intersection.h"

namespace ordavex {

class observer;

// Euler step of the vehicle: x' = x + (dt Cos(θ)) v, y' = y + (dt Sin(θ)) v, θ' = θ + [dt u1],
// v' = v + [dt u2].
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
