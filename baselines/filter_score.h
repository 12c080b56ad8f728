#pragma once

#include <cstddef>

#include "baselines/pose_estimate.h"

namespace ordavex {

// How a filter's estimate of one step stands against the truth.
struct FilterStepScore {
  double error = 0.0;         // distance from the true position
  double headingError = 0.0;  // |θ - θ_true|, modulo 2π
  // The true position inside the 3σ ellipse of the position covariance (squared Mahalanobis
  // distance at most 9; a degenerate covariance holds only its centre), and the true heading
  // within 3 standard deviations.
  bool inside3Sigma = false;
  bool headingInside3Sigma = false;
};
FilterStepScore ScoreStep(const PoseEstimate& estimate, double x, double y, double theta);

// The scores of a run's steps summed up.
struct FilterScore {
  std::size_t steps = 0;
  double meanError = 0.0;
  double maxError = 0.0;
  double meanHeadingError = 0.0;
  double inside3Sigma = 0.0;  // share of the steps
  double headingInside3Sigma = 0.0;
};

class FilterScorer {
 public:
  void Add(const FilterStepScore& step);
  // Zeros when no step was added.
  FilterScore Score() const;

 private:
  std::size_t steps_ = 0;
  double errorSum_ = 0.0;
  double maxError_ = 0.0;
  double headingErrorSum_ = 0.0;
  std::size_t inside_ = 0;
  std::size_t headingInside_ = 0;
};

}  // namespace ordavex
