#include "experiment/statistics.h"

#include <boost/math/distributions/binomial.hpp>
#include <boost/math/distributions/students_t.hpp>

#include <algorithm>
#include <cmath>

namespace ordavex {

namespace {

constexpr double kZ975 = 1.959963984540054;

}  // namespace

std::optional<std::array<double, 2>> WilsonInterval(double p, int n) {
  if (n < 1) {
    return std::nullopt;
  }
  const double share = std::clamp(p, 0.0, 1.0);
  const double count = static_cast<double>(n);
  const double z2 = kZ975 * kZ975;
  const double centre = (share + z2 / (2.0 * count)) / (1.0 + z2 / count);
  const double half = kZ975 / (1.0 + z2 / count) *
                      std::sqrt(share * (1.0 - share) / count + z2 / (4.0 * count * count));
  return std::array<double, 2>{std::max(0.0, centre - half), std::min(1.0, centre + half)};
}

PairedComparison ComparePaired(const std::vector<double>& a, const std::vector<double>& b) {
  PairedComparison c;
  const std::size_t n = std::min(a.size(), b.size());
  c.pairs = static_cast<int>(n);
  if (n == 0) {
    return c;
  }
  double sumA = 0.0;
  double sumB = 0.0;
  double sumD = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    sumA += a[i];
    sumB += b[i];
    sumD += a[i] - b[i];
    c.aBelow += a[i] < b[i] ? 1 : 0;
    c.aAbove += a[i] > b[i] ? 1 : 0;
  }
  const double count = static_cast<double>(n);
  c.meanA = sumA / count;
  c.meanB = sumB / count;
  c.meanDifference = sumD / count;
  if (n >= 2) {
    double squares = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      const double d = a[i] - b[i] - c.meanDifference;
      squares += d * d;
    }
    const double se = std::sqrt(squares / (count - 1.0)) / std::sqrt(count);
    if (se > 0.0) {
      const boost::math::students_t dist(count - 1.0);
      const double q = boost::math::quantile(dist, 0.975);
      c.interval = std::array<double, 2>{c.meanDifference - q * se, c.meanDifference + q * se};
      c.t = c.meanDifference / se;
      c.p = 2.0 * boost::math::cdf(boost::math::complement(dist, std::abs(*c.t)));
    } else {
      c.interval = std::array<double, 2>{c.meanDifference, c.meanDifference};
      c.p = c.meanDifference == 0.0 ? 1.0 : 0.0;
    }
  }
  const int differing = c.aBelow + c.aAbove;
  if (differing > 0) {
    const boost::math::binomial_distribution<double> signs(differing, 0.5);
    const int fewer = std::min(c.aBelow, c.aAbove);
    c.signP = std::min(1.0, 2.0 * boost::math::cdf(signs, fewer));
  }
  return c;
}

}  // namespace ordavex
