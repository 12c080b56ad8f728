#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace ordavex {

// The 95 % Wilson score interval of a share `p` observed over `n` independent trials. For the
// mean of n independent shares in [0, 1] (a per-run share of steps averaged over runs) it is
// conservative: a share's variance is at most p (1 - p), that of a trial. Unset for n < 1.
std::optional<std::array<double, 2>> WilsonInterval(double p, int n);

// A paired comparison of two estimators on shared seeds: the differences a - b of one metric,
// run by run.
struct PairedComparison {
  int pairs = 0;
  double meanA = 0.0;
  double meanB = 0.0;
  double meanDifference = 0.0;
  // Student's t on the differences (pairs - 1 degrees of freedom): the 95 % interval of the mean
  // difference, t and the two-sided p-value; unset for fewer than 2 pairs or differences that
  // are all equal (then the p-value is 1 when they are all 0 and 0 otherwise).
  std::optional<std::array<double, 2>> interval;
  std::optional<double> t;
  std::optional<double> p;
  // Pairs with a < b, a > b, and the two-sided p-value of the exact sign test over the pairs
  // that differ (1 when none does).
  int aBelow = 0;
  int aAbove = 0;
  double signP = 1.0;
};
PairedComparison ComparePaired(const std::vector<double>& a, const std::vector<double>& b);

}  // namespace ordavex
