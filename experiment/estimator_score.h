#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "generator/generator.h"

namespace ordavex {

// Bins of a run's scored steps in the per-step traces of runs.csv.
inline constexpr int kTraceBins = 20;

// How one estimator did over the scored steps of a run, the same steps for every estimator:
// those from the first step at which the set estimate's window is full (the paving ran) to the
// last. The set estimate has no point or bound at a step where it is empty; that step counts
// as one without the truth inside and adds no error or width.
struct EstimatorScore {
  int steps = 0;                    // the scored steps
  std::optional<double> meanError;  // mean distance of the point estimate from the true position
  std::optional<double> maxError;   // over the steps that have a point estimate
  double inside = 0.0;              // share of the steps with the true position inside the bound
  double headingInside = 0.0;       // likewise the true heading, and the true speed
  double speedInside = 0.0;
  std::optional<double> meanSize;  // mean size of the bound (see ScoreAccumulator::Add)
  // Steps from losing the truth (a step without it inside the bound) to holding it again, mean
  // over the episodes that end before the run does; lost episodes counts them all.
  std::optional<double> recoveryMean;
  int lostEpisodes = 0;
  // kTraceBins means of the error (or of the bound's size) over equal stretches of the steps;
  // unset where no step of a bin has a value.
  std::vector<std::optional<double>> errorTrace;
  std::vector<std::optional<double>> sizeTrace;
};

// Scores fed step by step, in step order, over the steps [from, last].
class ScoreAccumulator {
 public:
  ScoreAccumulator(int from, int last);
  // Step k (ignored outside [from, last]): the point estimate's error and the bound's size (the
  // ellipse's area, the box's half diagonal), unset without an estimate, and whether the true
  // position, heading and speed lie inside the bound.
  void Add(int k, std::optional<double> error, std::optional<double> size, bool inside,
           bool headingInside, bool speedInside);
  EstimatorScore Result() const;

 private:
  int from_;
  int last_;
  EstimatorScore score_;
  double errorSum_ = 0.0;
  int errorSteps_ = 0;
  double sizeSum_ = 0.0;
  int sizeSteps_ = 0;
  int inside_ = 0;
  int headingInside_ = 0;
  int speedInside_ = 0;
  int lostFor_ = 0;  // steps of the episode under way
  long recoveredSteps_ = 0;
  int recovered_ = 0;
  std::vector<std::array<double, 4>> bins_;  // error sum, count, size sum, count
};

// Scores a filter's track against the scenario's truth over [from, last]: the position error,
// the true position inside the 3-sigma ellipse (squared Mahalanobis distance at most 9; a
// degenerate covariance holds only its centre), the heading and speed within 3 standard
// deviations, and the ellipse's area 9 pi sqrt(det P) as the size.
EstimatorScore ScoreFilter(const SimulatedScenario& scenario, const FilterTrack& track, int from,
                           int last);

// A trace as one cell: the values with 4 significant digits, separated by ';', an unset value
// empty.
std::string TraceCell(const std::vector<std::optional<double>>& trace);

}  // namespace ordavex
