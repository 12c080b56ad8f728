#pragma once

#include <array>

namespace ordavex {

// A filter's estimate of the pose (x, y, θ) at one time: the mean and its covariance, row by
// row in the order x, y, θ.
struct PoseEstimate {
  double t = 0.0;
  double x = 0.0;
  double y = 0.0;
  double theta = 0.0;
  std::array<double, 9> covariance{};

  double Variance(int i) const { return covariance[static_cast<std::size_t>(4 * i)]; }
};

}  // namespace ordavex
