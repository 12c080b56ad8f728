#include "interval/probability.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "tests/interval/interval_testing.h"

namespace ordavex {
namespace {

using testing::CaseName;

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ErfApprox, IsOddAndZeroAtZero) {
  EXPECT_EQ(ErfApprox(0), 0.0);
  for (double x : {1e-8, 0.1, 0.5, 0.62, 1.0, 2.0, 3.5, 10.0}) {
    EXPECT_EQ(ErfApprox(-x), -ErfApprox(x)) << x;
  }
}

TEST(ErfApprox, TendsToOne) {
  for (double x : {7.0, 1e10, 1e300, kInf}) {
    EXPECT_EQ(ErfApprox(x), 1.0) << x;
    EXPECT_EQ(ErfApprox(-x), -1.0) << x;
  }
}

TEST(ErfApprox, KnownValues) {
  EXPECT_NEAR(ErfApprox(0.5), 0.5417, 1e-4);
  EXPECT_NEAR(ErfApprox(1), 0.8590, 1e-4);
  EXPECT_NEAR(ErfApprox(2), 0.9962, 1e-4);
}

TEST(ErfApprox, StaysWithinTheDocumentedDistanceOfErf) {
  double worst = 0;
  double worstAt = 0;
  for (double x = -5; x <= 5; x += 1e-3) {
    const double d = std::fabs(ErfApprox(x) - std::erf(x));
    if (d > worst) {
      worst = d;
      worstAt = x;
    }
  }
  EXPECT_LT(worst, 0.0225);
  EXPECT_GT(worst, 0.02);  // the closed form, not the library function
  EXPECT_NEAR(std::fabs(worstAt), 0.62, 0.05);
}

struct TailCase {
  std::string name;
  int n;
  double p;
  int k;
  double expected;
  double tol;  // 0: exact
  friend void PrintTo(const TailCase& c, std::ostream* os) { *os << c.name; }
};

class BinomialTailValues : public ::testing::TestWithParam<TailCase> {};

TEST_P(BinomialTailValues, Matches) {
  const TailCase& c = GetParam();
  const double r = BinomialTail(c.n, c.p, c.k);
  if (c.tol == 0) {
    EXPECT_EQ(r, c.expected);
  } else {
    EXPECT_NEAR(r, c.expected, c.tol);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BinomialTailValues,
    ::testing::Values(TailCase{"TenAtNinetyPercent", 10, 0.9, 1, 0.13528, 1e-5},
                      TailCase{"TwentyAtNinetyFivePercent", 20, 0.95, 2, 0.017031, 1e-6},
                      TailCase{"NumeratorZeroGivesExactlyOneHalf", 10, 0.5, 4, 0.5, 0},
                      TailCase{"ProbabilityZero", 10, 0.0, 1, 0.0, 0},
                      TailCase{"ProbabilityOne", 10, 1.0, 1, 1.0, 0},
                      TailCase{"ProbabilityZeroWithNoMeasurement", 0, 0.0, 3, 0.0, 0},
                      TailCase{"ProbabilityOneWithNoMeasurement", -4, 1.0, 3, 1.0, 0},
                      TailCase{"ManyToleratedOutliers", 10, 0.9, 9, 0.0, 1e-9},
                      TailCase{"NoToleratedOutlierAmongMany", 1000, 0.1, 0, 1.0, 1e-9},
                      // 2n exceeds int here: no overflow, a sensible tail.
                      TailCase{"LargestN", INT_MAX, 0.5, 0, 1.0, 0},
                      TailCase{"LargestNAtTheMean", INT_MAX, 0.5, INT_MAX / 2, 0.5, 1e-3},
                      // Not covered by the formula: no measurement at all.
                      TailCase{"NoMeasurementNoTolerance", 0, 0.9, 0, 0.0, 0},
                      TailCase{"NoMeasurementNegativeTolerance", 0, 0.9, -1, 1.0, 0},
                      TailCase{"NegativeCount", -3, 0.9, 2, 0.0, 0}),
    CaseName<TailCase>);

TEST(BinomialTail, ProbabilityOutsideTheUnitRangeIsNaN) {
  for (double p : {-0.1, 1.5, -kInf, kInf, std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_TRUE(std::isnan(BinomialTail(10, p, 1))) << p;
  }
}

TEST(BinomialTail, DecreasesWithTheToleratedCount) {
  double previous = 1.0;
  for (int k = 0; k <= 20; ++k) {
    const double r = BinomialTail(20, 0.9, k);
    EXPECT_GE(r, 0.0);
    EXPECT_LE(r, 1.0);
    EXPECT_LE(r, previous) << k;
    previous = r;
  }
}

}  // namespace
}  // namespace ordavex
