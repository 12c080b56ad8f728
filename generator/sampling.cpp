#include "generator/sampling.h"

#include <numbers>

namespace ordavex {

double UniformUnit(std::mt19937_64& engine) {
  return static_cast<double>(engine() >> 11) * 0x1.0p-53;
}

double UniformSymmetric(std::mt19937_64& engine, double halfWidth) {
  return halfWidth * (2.0 * UniformUnit(engine) - 1.0);
}

double UniformAngle(std::mt19937_64& engine) {
  constexpr double kPi = std::numbers::pi;
  const double angle = kPi - 2.0 * kPi * UniformUnit(engine);
  return angle <= -kPi ? kPi : angle;
}

double RandomSign(std::mt19937_64& engine) {
  return engine() >> 63 == 0 ? -1.0 : 1.0;
}

double BurstStartProbability(double rate, int length) {
  // Runs of inliers between bursts are geometric with mean (1 - start) / start, and
  // length / (length + (1 - start) / start) = rate.
  if (rate >= 1.0) {
    return 1.0;
  }
  return rate / (rate + static_cast<double>(length) * (1.0 - rate));
}

OutlierBursts::OutlierBursts(double rate, int length)
    : start_(BurstStartProbability(rate, length)), length_(length) {}

bool OutlierBursts::Next(std::mt19937_64& engine) {
  started_ = false;
  if (left_ == 0 && UniformUnit(engine) < start_) {
    left_ = length_;
    started_ = true;
  }
  if (left_ > 0) {
    --left_;
    return true;
  }
  return false;
}

}  // namespace ordavex
