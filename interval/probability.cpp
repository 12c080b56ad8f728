#include "interval/probability.h"

#include <cmath>
#include <limits>

#include "interval/trigonometry.h"

namespace ordavex {

double ErfApprox(double x) {
  const double x2 = x * x;
  const double A = (PI - 4) * 3 * (PI - 4);
  const double B = 2 * PI * (PI - 4) - (PI - 3) * 8 * x2;
  const double t = (A / B - 1) * x2;
  const double e = 1 - std::exp(t);
  return x >= 0 ? std::sqrt(e) : -std::sqrt(e);
}

double BinomialTail(int n, double p, int k) {
  if (p == 0 || p == 1) {
    return p;
  }
  if (!(p > 0 && p < 1)) {
    return std::numeric_limits<double>::quiet_NaN();  // not a probability
  }
  if (n <= 0) {
    // No measurement at all: "more than k wrong" holds exactly when k is negative.
    return k < 0 ? 1.0 : 0.0;
  }
  const double num = n * (1 - p) - k - 1;
  // 2n is exact in double; forming it there cannot overflow as the int product could.
  const double twoN = 2.0 * n;
  const double s = std::sqrt(twoN * p * (1 - p));
  const double z = num / s;
  return (ErfApprox(z) + 1) * 0.5;
}

}  // namespace ordavex
