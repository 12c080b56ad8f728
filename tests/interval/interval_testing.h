#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <sstream>
#include <string>

#include "interval/box.h"
#include "interval/interval.h"

namespace ordavex {

inline void PrintTo(const interval& a, std::ostream* os) {
  *os << (a.isEmpty ? "empty{" : "[") << a.inf << ", " << a.sup << (a.isEmpty ? "}" : "]");
}

inline void PrintTo(const box& X, std::ostream* os) {
  *os << "box(" << X.Size() << ")";
  for (int i = 1; i <= X.Size(); ++i) {
    *os << (i == 1 ? " " : " x ");
    PrintTo(X[i], os);
  }
}

namespace testing {

inline std::string Show(const interval& a) {
  std::ostringstream os;
  os.precision(17);
  PrintTo(a, &os);
  return os.str();
}

// Exactly the default empty interval: flag set and both stored bounds -999.
inline ::testing::AssertionResult IsDefaultEmpty(const interval& a) {
  if (a.isEmpty && a.inf == -999.0 && a.sup == -999.0) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << Show(a) << " is not the default empty interval";
}

// Non-empty with exactly these bounds.
inline ::testing::AssertionResult HasBounds(const interval& a, double lo, double hi) {
  if (!a.isEmpty && a.inf == lo && a.sup == hi) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << Show(a) << " differs from " << Show(interval(lo, hi));
}

// Non-empty with bounds within tol of these.
inline ::testing::AssertionResult HasBoundsNear(const interval& a, double lo, double hi,
                                                double tol) {
  if (!a.isEmpty && std::fabs(a.inf - lo) <= tol && std::fabs(a.sup - hi) <= tol) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << Show(a) << " is not within " << tol << " of " << Show(interval(lo, hi));
}

// Same flag and the same stored bounds.
inline ::testing::AssertionResult SameInterval(const interval& a, const interval& b) {
  if (a.isEmpty == b.isEmpty && a.inf == b.inf && a.sup == b.sup) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << Show(a) << " differs from " << Show(b);
}

// Test-parameter names must be alphanumeric.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

}  // namespace testing
}  // namespace ordavex
