#include "baselines/filter_score.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ordavex {

FilterStepScore ScoreStep(const PoseEstimate& estimate, double x, double y, double theta) {
  FilterStepScore score;
  const double dx = x - estimate.x;
  const double dy = y - estimate.y;
  score.error = std::hypot(dx, dy);
  const double dtheta = std::remainder(theta - estimate.theta, 2.0 * std::numbers::pi);
  score.headingError = std::fabs(dtheta);
  const auto& p = estimate.covariance;
  const double xx = p[0];
  const double xy = p[1];
  const double yy = p[4];
  const double det = xx * yy - xy * xy;
  score.inside3Sigma = det > 0.0 ? (yy * dx * dx - 2.0 * xy * dx * dy + xx * dy * dy) <= 9.0 * det
                                 : (dx == 0.0 && dy == 0.0);
  score.headingInside3Sigma = score.headingError <= 3.0 * std::sqrt(std::max(0.0, p[8]));
  return score;
}

void FilterScorer::Add(const FilterStepScore& step) {
  ++steps_;
  errorSum_ += step.error;
  maxError_ = std::max(maxError_, step.error);
  headingErrorSum_ += step.headingError;
  inside_ += step.inside3Sigma ? 1 : 0;
  headingInside_ += step.headingInside3Sigma ? 1 : 0;
}

FilterScore FilterScorer::Score() const {
  FilterScore score;
  score.steps = steps_;
  if (steps_ == 0) {
    return score;
  }
  const auto n = static_cast<double>(steps_);
  score.meanError = errorSum_ / n;
  score.maxError = maxError_;
  score.meanHeadingError = headingErrorSum_ / n;
  score.inside3Sigma = static_cast<double>(inside_) / n;
  score.headingInside3Sigma = static_cast<double>(headingInside_) / n;
  return score;
}

}  // namespace ordavex
