#pragma once

#include <optional>
#include <string>
#include <vector>

#include "experiment/statistics.h"

namespace ordavex {

// The set estimate against each filter on the same seeds, per parameter combination: its
// position error (the box centre's against the filter's mean) and the share of the scored steps
// with the truth inside its bound (the box against the 3-sigma ellipse), compared run by run.
struct Comparison {
  std::vector<std::string> parameters;  // the combination, as in summary.csv
  std::string filter;                   // ekf, gated_ekf, huber_ekf or pf
  std::string metric;                   // "position_error" or "inside_share"
  bool lowerIsBetter = false;
  PairedComparison test;  // set estimate minus filter
};

// The comparisons of the finished rows of runs.csv (columns as RunColumns), in the order of the
// combinations' first runs; only runs where both values exist form pairs.
std::vector<Comparison> CompareEstimators(const std::vector<std::optional<std::string>>& rows);

// comparisons.csv: the parameters, filter, metric, the test's name, pairs, both means, the mean
// difference (set minus filter) with its 95 % interval, t, p, the pairs where each estimator did
// better and the sign test's p.
std::string ComparisonsCsv(const std::vector<Comparison>& comparisons);

}  // namespace ordavex
