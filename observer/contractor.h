#pragma once

#include <vector>

#include "draw/vehicle.h"
#include "interval/box.h"
#include "interval/interval.h"
#include "interval/relaxed_intersection.h"
#include "interval/rounding.h"
#include "observer/cache_lines.h"

namespace ordavex {

class observer;

// The state after one Euler step.
struct ForwardState {
  interval x;
  interval y;
  interval th;
  interval v;
};

// The process noise: at every step each component of the state may move by up to 0.02 dt beyond
// the Euler step. The prediction always adds it; the window's propagation adds it when the
// observer's windowNoise is set.
inline constexpr double kProcessNoise = 0.02;

// dt [-0.02, 0.02], the noise of one step, with the decimal 0.02 enclosed in the rigorous policy.
template <class R>
interval ProcessNoise(double dt) {
  return Scale<R>(dt, Decimal<R>(-kProcessNoise, kProcessNoise));
}

// One Euler step of the vehicle with the heading's cosine and sine given: x' = x + (dt cosθ) v,
// y' = y + (dt sinθ) v, θ' = θ + [dt u1], v' = v + [dt u2], evaluated in this order, with the
// rounding policy R (interval/rounding.h). The one place where the step's operations and their
// grouping are written; the contraction calls the second form with the products dt cosθ,
// dt sinθ, [dt u1] and [dt u2] it keeps between steps.
template <class R = RoundNearest>
[[gnu::always_inline]] inline ForwardState ForwardStepOfProducts(
    const interval& x, const interval& y, const interval& th, const interval& v,
    const interval& dtCosTh, const interval& dtSinTh, const interval& dtU1, const interval& dtU2) {
  return {Add<R>(x, Mul<R>(dtCosTh, v)), Add<R>(y, Mul<R>(dtSinTh, v)), Add<R>(th, dtU1),
          Add<R>(v, dtU2)};
}

template <class R = RoundNearest>
[[gnu::always_inline]] inline ForwardState ForwardStep(const interval& x, const interval& y,
                                                       const interval& th, const interval& v,
                                                       const interval& cosTh, const interval& sinTh,
                                                       double u1, double u2, double dt) {
  return ForwardStepOfProducts<R>(x, y, th, v, Scale<R>(dt, cosTh), Scale<R>(dt, sinTh),
                                  Times<R>(dt, u1), Times<R>(dt, u2));
}

// The functions below take the rounding policy R as a template argument, instantiated for
// RoundNearest (the reference, also the plain overloads) and RoundOutward.

// The forward step with Cos(θ) and Sin(θ) computed here.
template <class R>
void PredictForward(interval& x1, interval& y1, interval& th1, interval& v1, const interval& x,
                    const interval& y, const interval& th, const interval& v, double u1, double u2,
                    double dt);
void PredictForward(interval& x1, interval& y1, interval& th1, interval& v1, const interval& x,
                    const interval& y, const interval& th, const interval& v, double u1, double u2,
                    double dt);
// The same step solved for the earlier state (θ and v first, then x and y from them); no
// intersection is taken.
template <class R>
void PredictBackward(const interval& x1, const interval& y1, const interval& th1,
                     const interval& v1, interval& x, interval& y, interval& th, interval& v,
                     double u1, double u2, double dt);
void PredictBackward(const interval& x1, const interval& y1, const interval& th1,
                     const interval& v1, interval& x, interval& y, interval& th, interval& v,
                     double u1, double u2, double dt);
// Landmark on the line of sight through (x, y) in direction θ + b; narrows x, y, θ and the
// local copy b once (no fixed point).
template <class R>
void ContractBearing(interval& x, interval& y, interval& th, interval& b, const Landmark& landmark);
void ContractBearing(interval& x, interval& y, interval& th, interval& b, const Landmark& landmark);

// Working arrays of one contraction, reused between calls so that a run under way allocates
// nothing. The threads of a parallel paving write workspaces of their own at the same time, so
// the arrays are on cache lines of their own.
struct ContractWorkspace {
  // Cos and Sin of the last heading seen at each forward step of the window: the forward
  // propagations of successive measurements often carry the same heading interval, bit for bit.
  struct Trig {
    interval heading;
    interval cos;
    interval sin;
    // dt cos and dt sin.
    interval dtCos;
    interval dtSin;
  };
  CacheLineVector<box> B;
  CacheLineVector<box> C;
  CacheLineVector<Trig> trig;
  // The same for the headings of the backward propagation, and for the angles b + θ of the
  // bearing contractions, at each step of the window.
  CacheLineVector<Trig> backwardTrig;
  CacheLineVector<Trig> bearingTrig;
  // Whether the cached values were computed with the rigorous policy; a contraction with the
  // other policy starts with an empty cache.
  bool trigRigorous = false;
  // The time step the cached products were made with.
  double trigDt = 0.0;
  // [dt u1] and [dt u2] of each step of the window, made at every call.
  CacheLineVector<interval> dtU1;
  CacheLineVector<interval> dtU2;
  long trigHits = 0;
  long trigMisses = 0;
  CacheLineVector<borne> bornes;
};

// Contracts X (dimension 4) with the observer's window of m bearings, keeping what at least
// m - q of them allow. The windows must hold m entries; they are only read. With the observer's
// windowNoise the propagation through the window allows the process noise at every step
// (ProcessNoise), so that X keeps every state whose noisy past agrees with the bearings.
template <class R>
void ContractMeasurements(const observer& obs, double dt, const Landmark& landmark, box& X,
                          ContractWorkspace& ws);
void ContractMeasurements(const observer& obs, double dt, const Landmark& landmark, box& X,
                          ContractWorkspace& ws);
void ContractMeasurements(const observer& obs, double dt, const Landmark& landmark, box& X);

}  // namespace ordavex
