#pragma once

#include <random>

namespace ordavex {

// The generators' own mapping of std::mt19937_64's output (which the standard fixes) to the
// numbers they draw, so that a scenario is the same on every platform and library.

// Uniform in [0, 1) from the top 53 bits of the engine's output.
double UniformUnit(std::mt19937_64& engine);

// Uniform in [-halfWidth, halfWidth): strictly inside any error bound larger than halfWidth.
double UniformSymmetric(std::mt19937_64& engine, double halfWidth);

// Uniform in (-pi, pi].
double UniformAngle(std::mt19937_64& engine);

// -1 or 1, from the top bit.
double RandomSign(std::mt19937_64& engine);

// Chance that a draw outside a burst starts one, so that bursts of `length` draws make up `rate`
// of the draws.
double BurstStartProbability(double rate, int length);

// Which draws are outliers: runs of `length` draws, each started outside a run with
// BurstStartProbability, so that they make up `rate` of the draws on average.
class OutlierBursts {
 public:
  OutlierBursts(double rate, int length);

  // Whether the next draw is an outlier. Takes one number from `engine` outside a run, none
  // inside one.
  bool Next(std::mt19937_64& engine);
  // Whether the last Next() started a run.
  bool Started() const { return started_; }

 private:
  double start_;
  int length_;
  int left_ = 0;
  bool started_ = false;
};

}  // namespace ordavex
