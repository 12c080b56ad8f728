#pragma once

#include <cstddef>

#include <Eigen/Core>

#include "baselines/pose_estimate.h"
#include "landmarks/scenario.h"
#include "landmarks/settings.h"

namespace ordavex {

// The chi-square quantile of two degrees of freedom at 99 %: the gated filter skips a
// measurement whose normalised innovation squared exceeds it.
inline constexpr double kRangeBearingGate = 9.21;

// The textbook extended Kalman filter of range-bearing localisation among known landmarks, on
// the same scenario and settings as the set estimate:
//  - state (x, y, θ), started at the time of the first measurement from the prior box: its
//    centre, and the covariance of a pose spread uniformly over it (diagonal, each variance the
//    width squared over 12), never from the truth;
//  - prediction with the unicycle driven by the commands (taken at t - lag), exact arcs over
//    steps of at most kEkfPredictionStep cut at the command changes, linearised with the
//    standard Jacobians in the pose and in the inputs;
//  - input noise derived from the settings' bounds: over a step of length h the error of each
//    input is taken as constant, uniform within the tightest bound the settings give for it
//    (min(e, c / h + d) with a drift bound, e without), so of variance bound² / 3, independent
//    from step to step;
//  - measurement noise likewise: the measured range stands for the middle of the true range's
//    interval [r - a1 - b1 r, r + a2 + b2 r], with the variance of a uniform spread over it
//    (width² / 12), and the bearing for a true bearing uniform within ± e_β (e_β² / 3); each
//    standard deviation at least kEkfLeastDeviation, so that a zero bound leaves the update
//    defined;
//  - the update of each measurement in file order, jointly in range and bearing (the bearing
//    innovation wrapped into [-π, π]), in Joseph form; gated, a measurement whose normalised
//    innovation squared exceeds kRangeBearingGate is skipped.
// A measurement taken right on its landmark (range to the estimate below 1e-9 m) says nothing
// of the direction and is skipped by both.
class LandmarkEkf {
 public:
  // The scenario must outlive the filter; the settings are copied.
  LandmarkEkf(const LandmarkScenario& scenario, const LandmarkSettings& settings, bool gated);

  // Takes every measurement with a time up to t not taken yet, then predicts the estimate to t.
  // Times before the start (the first measurement's) leave the prior as it is; t never goes
  // back.
  void AdvanceTo(double t);

  // The estimate at the last time advanced to (the prior before the first measurement).
  PoseEstimate Estimate() const;
  // Measurements taken into the estimate and skipped (by the gate, or right on their landmark).
  std::size_t Taken() const { return taken_; }
  std::size_t Skipped() const { return skipped_; }

 private:
  void PredictTo(double t);
  void Update(const LandmarkScenario::Measurement& m);

  const LandmarkScenario& scenario_;
  LandmarkSettings settings_;
  bool gated_;
  Eigen::Vector3d mean_;
  Eigen::Matrix3d covariance_;
  double time_ = 0.0;
  bool started_ = false;
  std::size_t nextMeasurement_ = 0;
  // The command in effect at time_ (its index in the scenario's commands).
  std::size_t command_ = 0;
  std::size_t taken_ = 0;
  std::size_t skipped_ = 0;
};

// Longest prediction step, so that the linearisation stays close on sparse commands.
inline constexpr double kEkfPredictionStep = 0.1;
inline constexpr double kEkfLeastDeviation = 1e-6;

// One prediction step of the unicycle at constant v and ω over h seconds: the new pose and the
// Jacobians of the pose by the old pose (G) and by the inputs v, ω (V).
struct UnicycleStep {
  Eigen::Vector3d pose;
  Eigen::Matrix3d G;
  Eigen::Matrix<double, 3, 2> V;
};
UnicycleStep MoveUnicycle(const Eigen::Vector3d& pose, double v, double omega, double h);

// The range and bearing of a landmark from a pose, and their Jacobian by the pose; the bearing
// in [-π, π].
struct RangeBearing {
  Eigen::Vector2d z;
  Eigen::Matrix<double, 2, 3> H;
};
RangeBearing PredictRangeBearing(const Eigen::Vector3d& pose, double landmarkX, double landmarkY);

}  // namespace ordavex
