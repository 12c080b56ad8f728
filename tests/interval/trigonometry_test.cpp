#include "interval/trigonometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "tests/interval/interval_testing.h"

namespace ordavex {
namespace {

using testing::CaseName;
using testing::HasBounds;
using testing::HasBoundsNear;
using testing::IsDefaultEmpty;
using testing::SameInterval;

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Lower bounds whose period count is the largest int, and the first one beyond it.
const double kLastCountable = 2147483647.5 * TWO_PI;
const double kFirstUncountable = 2147483648.5 * TWO_PI;

bool Contains(const interval& outer, const interval& inner) {
  return inner.isEmpty || (!outer.isEmpty && outer.inf <= inner.inf && inner.sup <= outer.sup);
}

bool ContainsNear(const interval& a, double x, double tol) {
  return !a.isEmpty && a.inf - tol <= x && x <= a.sup + tol;
}

TEST(TrigonometryConstants, AreTheDoubleProductsOfHalfPi) {
  volatile double half = 1.5707963267948966;  // computed at run time, not folded
  EXPECT_EQ(HALF_PI, half);
  EXPECT_EQ(THREE_HALF_PI, 3 * half);
  EXPECT_EQ(FIVE_HALF_PI, 5 * half);
  EXPECT_EQ(SEVEN_HALF_PI, 7 * half);
  EXPECT_EQ(TWO_PI, 4 * half);
  EXPECT_EQ(PI, 3.141592653589793);
  EXPECT_EQ(THREE_HALF_PI, 4.71238898038469);
  EXPECT_EQ(FIVE_HALF_PI, 7.853981633974483);
  EXPECT_EQ(SEVEN_HALF_PI, 10.995574287564276);
  EXPECT_EQ(TWO_PI, 6.283185307179586);
}

struct ModuloCase {
  std::string name;
  interval X;
  double period;
  interval expected;
  friend void PrintTo(const ModuloCase& c, std::ostream* os) { *os << c.name; }
};

class TrigonometryModulo : public ::testing::TestWithParam<ModuloCase> {};

TEST_P(TrigonometryModulo, ShiftsByWholePeriods) {
  const ModuloCase& c = GetParam();
  EXPECT_TRUE(SameInterval(Modulo(c.X, c.period), c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrigonometryModulo,
    ::testing::Values(
        ModuloCase{"AlreadyReduced", {1, 2}, TWO_PI, {1, 2}},
        ModuloCase{"ZeroLowerBound", {0, 9}, TWO_PI, {0, 9}},
        ModuloCase{"OnePeriodDown", {7, 8}, TWO_PI, {7 - TWO_PI, 8 - TWO_PI}},
        ModuloCase{"LowerBoundEqualToPeriod", {TWO_PI, 7}, TWO_PI, {0, 7 - TWO_PI}},
        ModuloCase{"NegativeLowerBound", {-1, 0}, TWO_PI, {-1 + TWO_PI, TWO_PI}},
        ModuloCase{
            "SixteenPeriodsUp", {-100, -99}, TWO_PI, {-100 + 16 * TWO_PI, -99 + 16 * TWO_PI}},
        ModuloCase{"UnitPeriod", {2.5, 3}, 1, {0.5, 1}},
        ModuloCase{"UpperBoundUnbounded", {7, kInf}, TWO_PI, {7 - TWO_PI, kInf}},
        ModuloCase{
            "LargestIntCount",
            {kLastCountable, kLastCountable + 1},
            TWO_PI,
            {kLastCountable - 2147483647.0 * TWO_PI, kLastCountable + 1 - 2147483647.0 * TWO_PI}},
        // Beyond an int's range of periods the interval is returned unshifted.
        ModuloCase{"CountBeyondInt",
                   {kFirstUncountable, kFirstUncountable + 1},
                   TWO_PI,
                   {kFirstUncountable, kFirstUncountable + 1}},
        ModuloCase{"NegativeCountBeyondInt", {-2e10, -2e10 + 1}, TWO_PI, {-2e10, -2e10 + 1}},
        ModuloCase{"FarOut", {1e300, 2e300}, TWO_PI, {1e300, 2e300}},
        ModuloCase{"LowerBoundMinusInfinity", {-kInf, 0}, TWO_PI, {-kInf, 0}},
        ModuloCase{"PointAtInfinity", {kInf, kInf}, TWO_PI, {kInf, kInf}},
        ModuloCase{"ZeroPeriod", {1, 2}, 0, {1, 2}}, ModuloCase{"Empty", {}, TWO_PI, {}}),
    CaseName<ModuloCase>);

TEST(TrigonometryModulo, ReducedLowerBoundLiesInOnePeriod) {
  for (double lo : {-1e9, -1000.5, -7.0, -1e-3, 0.0, 3.0, 6.5, 13.0, 1e9}) {
    const interval Y = Modulo(interval(lo, lo + 1), TWO_PI);
    EXPECT_GE(Y.inf, 0) << lo;
    EXPECT_LE(Y.inf, TWO_PI) << lo;  // rounding may land exactly on the period
    EXPECT_NEAR(Width(Y), 1.0, 1e-6) << lo;
  }
}

TEST(TrigonometryModulo, NaNBoundIsReturnedUnshifted) {
  const interval Y = Modulo(interval(kNaN, kNaN), TWO_PI);
  EXPECT_FALSE(Y.isEmpty);
  EXPECT_TRUE(std::isnan(Y.inf));
  EXPECT_TRUE(std::isnan(Y.sup));
}

struct SinCase {
  std::string name;
  interval X;
  double lo;
  double hi;
  double tol;  // 0: bit-exact
  friend void PrintTo(const SinCase& c, std::ostream* os) { *os << c.name; }
};

class TrigonometrySin : public ::testing::TestWithParam<SinCase> {};

TEST_P(TrigonometrySin, EnclosesTheRange) {
  const SinCase& c = GetParam();
  if (c.tol == 0) {
    EXPECT_TRUE(HasBounds(Sin(c.X), c.lo, c.hi));
  } else {
    EXPECT_TRUE(HasBoundsNear(Sin(c.X), c.lo, c.hi, c.tol));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrigonometrySin,
    ::testing::Values(
        SinCase{"Point", {1, 1}, std::sin(1.0), std::sin(1.0), 0},
        SinCase{"PointFarOutIsNotReduced", {1e300, 1e300}, std::sin(1e300), std::sin(1e300), 0},
        SinCase{"WiderThanTwoPi", {0, 7}, -1, 1, 0},
        SinCase{"Decreasing", {2, 3}, std::sin(3.0), std::sin(2.0), 0},
        SinCase{"MaximumAtLowerEnd", {HALF_PI, 3}, std::sin(3.0), 1, 0},
        SinCase{"MaximumAtUpperEnd", {1, HALF_PI}, std::sin(1.0), 1, 0},
        SinCase{"MinimumAtLowerEnd", {THREE_HALF_PI, 5}, -1, std::sin(5.0), 0},
        SinCase{"MinimumInside", {4, 5}, -1, std::sin(4.0), 0},
        SinCase{"SecondMaximumInside", {6, 8.5}, std::sin(6.0), 1, 0},
        SinCase{"SecondMinimumInside", {5, 11.1}, -1, 1, 0},
        // The bounds after reduction are sines of the shifted ends, bit for bit.
        SinCase{"ReducedMaximumInside", {7, 8}, std::sin(7 - TWO_PI), 1, 0},
        SinCase{"ReducedMinimumInside", {-2, -1}, -1, std::sin(-1 + TWO_PI), 0},
        SinCase{"ReducedMonotone", {-1, -0.5}, std::sin(-1.0), std::sin(-0.5), 1e-14},
        SinCase{"SixteenPeriodsUp", {-100, -99.5}, std::sin(-100.0), std::sin(-99.5), 1e-13},
        SinCase{
            "LargestIntCount", {kLastCountable, kLastCountable + 0.5}, std::sin(PI + 0.5), 0, 1e-5},
        // Bounds whose period count does not fit an int, or are not finite: whole range.
        SinCase{"CountBeyondInt", {kFirstUncountable, kFirstUncountable + 0.5}, -1, 1, 0},
        SinCase{"NegativeCountBeyondInt", {-2e10, -2e10 + 0.5}, -1, 1, 0},
        SinCase{"FarOut", {1e300, 1e300 + 1e285}, -1, 1, 0},
        SinCase{"LowerUnbounded", {-kInf, 0}, -1, 1, 0},
        SinCase{"UpperUnbounded", {0, kInf}, -1, 1, 0},
        SinCase{"WholeLine", {-kInf, kInf}, -1, 1, 0}, SinCase{"NaN", {kNaN, kNaN}, -1, 1, 0}),
    CaseName<SinCase>);

TEST(TrigonometrySin, EmptyGivesTheDefaultInterval) {
  EXPECT_TRUE(IsDefaultEmpty(Sin(interval())));
  EXPECT_TRUE(IsDefaultEmpty(Sin(Inflate(interval(), 1))));
  EXPECT_TRUE(IsDefaultEmpty(Cos(interval())));
}

TEST(TrigonometrySin, EnclosesSampledValues) {
  std::mt19937 rng(20240611);
  std::uniform_real_distribution<double> lower(-30, 30);
  std::uniform_real_distribution<double> width(0, 7);
  for (int trial = 0; trial < 2000; ++trial) {
    const double lo = lower(rng);
    const interval X(lo, lo + width(rng));
    const interval S = Sin(X);
    ASSERT_GE(S.inf, -1);
    ASSERT_LE(S.sup, 1);
    for (int k = 0; k <= 64; ++k) {
      const double x = X.inf + (X.sup - X.inf) * k / 64;
      ASSERT_TRUE(ContainsNear(S, std::sin(x), 1e-12)) << testing::Show(X) << " at " << x;
    }
  }
}

TEST(TrigonometrySin, FarButCountableBoundsStillEnclose) {
  // Reducing with the double TWO_PI drifts from the true period by about 2.4e-16 per turn.
  for (double lo : {1e9, -1e9, 1.3e10}) {
    const interval X(lo, lo + 1);
    const interval S = Sin(X);
    EXPECT_LT(Width(S), 2.0) << lo;
    for (int k = 0; k <= 32; ++k) {
      const double x = X.inf + (X.sup - X.inf) * k / 32;
      EXPECT_TRUE(ContainsNear(S, std::sin(x), 1e-5)) << lo << " at " << x;
    }
  }
}

TEST(TrigonometryCos, IsTheSineShiftedByHalfPi) {
  EXPECT_TRUE(HasBounds(Cos(interval(0, PI)), -1, 1));
  EXPECT_TRUE(HasBounds(Cos(interval(0, 0)), 1, 1));
  EXPECT_TRUE(HasBoundsNear(Cos(interval(1, 2)), std::cos(2.0), std::cos(1.0), 1e-15));
  EXPECT_TRUE(HasBoundsNear(Cos(interval(-1, 1)), std::cos(1.0), 1, 1e-15));
}

// One call of a contractor and the state it must leave.
struct ContractCase {
  std::string name;
  interval Y;
  interval X;
  int dir;
  interval expectedY;
  interval expectedX;
  double tol;  // 0: bit-exact
  friend void PrintTo(const ContractCase& c, std::ostream* os) { *os << c.name; }
};

::testing::AssertionResult Matches(const interval& actual, const interval& expected, double tol) {
  if (tol == 0 || expected.isEmpty) {
    return SameInterval(actual, expected);
  }
  return HasBoundsNear(actual, expected.inf, expected.sup, tol);
}

class TrigonometryCsin : public ::testing::TestWithParam<ContractCase> {};

TEST_P(TrigonometryCsin, Contracts) {
  const ContractCase& c = GetParam();
  interval Y = c.Y;
  interval X = c.X;
  Csin(Y, X, c.dir);
  EXPECT_TRUE(Matches(Y, c.expectedY, c.tol));
  EXPECT_TRUE(Matches(X, c.expectedX, c.tol));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrigonometryCsin,
    ::testing::Values(
        ContractCase{"TwoArches", {0.5, 1}, {0, 10}, -1, {0.5, 1}, {0.5235872, 8.9011907}, 1e-7},
        ContractCase{"BandClippedToUnitRange",
                     {0.5, 3},
                     {0, 10},
                     -1,
                     {0.5, 1},
                     {0.5235872, 8.9011907},
                     1e-7},
        ContractCase{"BandOutsideUnitRange", {2, 3}, {0, 10}, -1, {}, {}, 0},
        ContractCase{"NoCrossingInsideX", {-0.2, 0.2}, {1, 2}, -1, {-0.2, 0.2}, {}, 0},
        ContractCase{"WholeRangeKeepsX", {-1, 1}, {0, 10}, -1, {-1, 1}, {0, 10}, 0},
        ContractCase{"GapsInsideXRemain",
                     {0.9, 1},
                     {0, 10},
                     -1,
                     {0.9, 1},
                     {std::asin(0.9), PI - std::asin(0.9) + TWO_PI},
                     3e-5},
        ContractCase{"NegativeAngles",
                     {-1, -0.9},
                     {-10, 0},
                     -1,
                     {-1, -0.9},
                     {-PI + std::asin(0.9) - TWO_PI, -std::asin(0.9)},
                     3e-5},
        ContractCase{
            "ForwardNarrowsY", {-2, 2}, {2, 3}, 1, {std::sin(3.0), std::sin(2.0)}, {2, 3}, 0},
        ContractCase{"ForwardDisjointEmptiesY", {2, 3}, {0, 1}, 1, {}, {0, 1}, 0},
        ContractCase{"DirectionZeroChangesNothing", {2, 3}, {0, 10}, 0, {2, 3}, {0, 10}, 0},
        ContractCase{"DirectionTwoChangesNothing", {2, 3}, {0, 10}, 2, {2, 3}, {0, 10}, 0},
        ContractCase{"DirectionMinusTwoChangesNothing", {2, 3}, {0, 10}, -2, {2, 3}, {0, 10}, 0}),
    CaseName<ContractCase>);

TEST(TrigonometryCsin, NewBoundsLieJustOutsideTheExactPreimage) {
  interval Y(0.5, 1);
  interval X(0, 10);
  Csin(Y, X, -1);
  // The band is widened by 1e-5: the lower end is the arcsine of the widened band's lower end,
  // the upper end its mirror one period later.
  const double a1 = std::asin(0.5 - 1e-5);
  EXPECT_EQ(X.inf, a1);
  EXPECT_EQ(X.sup, (PI - a1) + TWO_PI);
  EXPECT_LT(X.inf, PI / 6);
  EXPECT_GT(X.sup, 5 * PI / 6 + 2 * PI);
}

TEST(TrigonometryCsin, BoundWithinTheToleranceOfTheWidenedBandIsKept) {
  // sin(X.inf) lies 5e-7 below the widened band: inside In's 1e-6 tolerance.
  const double kept = std::asin(0.5 - 1e-5 - 5e-7);
  interval Y(0.5, 1);
  interval X(kept, 2);
  Csin(Y, X, -1);
  EXPECT_EQ(X.inf, kept);

  // 2e-6 below: outside the tolerance, so the bound moves up to the band.
  const double moved = std::asin(0.5 - 1e-5 - 2e-6);
  Y = interval(0.5, 1);
  X = interval(moved, 2);
  Csin(Y, X, -1);
  EXPECT_EQ(X.inf, std::asin(0.5 - 1e-5));
}

TEST(TrigonometryCsin, UncountablePeriodsKeepTheBound) {
  struct Row {
    interval X;
    interval expected;
  };
  const Row rows[] = {
      {{-kInf, kInf}, {-kInf, kInf}},
      {{kFirstUncountable, kFirstUncountable + 10}, {kFirstUncountable, kFirstUncountable + 10}},
      {{-2e10 - 10, -2e10}, {-2e10 - 10, -2e10}},
      {{1e300, 2e300}, {1e300, 2e300}},
  };
  for (const Row& row : rows) {
    interval Y(0.5, 1);
    interval X = row.X;
    Csin(Y, X, -1);
    EXPECT_TRUE(SameInterval(X, row.expected));
    EXPECT_TRUE(HasBounds(Y, 0.5, 1));
  }
}

TEST(TrigonometryCsin, NaNBoundsAreNeitherNarrowedNorEmptied) {
  interval Y(0.5, 1);
  interval X(kNaN, kNaN);
  Csin(Y, X, -1);
  EXPECT_TRUE(HasBounds(Y, 0.5, 1));
  EXPECT_FALSE(X.isEmpty);
  EXPECT_TRUE(std::isnan(X.inf));
  EXPECT_TRUE(std::isnan(X.sup));
}

TEST(TrigonometryCsin, InfiniteLowerBoundIsKeptWhileTheFiniteOneMoves) {
  interval Y(0.5, 1);
  interval X(-kInf, 0);
  Csin(Y, X, -1);
  EXPECT_EQ(X.inf, -kInf);
  // Last point at or below 0 where sin reaches the widened band: 5 pi / 6 - 2 pi.
  EXPECT_NEAR(X.sup, 5 * PI / 6 - 2 * PI, 2e-5);
  EXPECT_GT(X.sup, 5 * PI / 6 - 2 * PI);
}

TEST(TrigonometryCsin, FarButCountableBoundsStillEnclose) {
  for (double lo : {1e9, -1e9, 1.3e10}) {
    interval Y(0.5, 1);
    interval X(lo, lo + 10);
    Csin(Y, X, -1);
    ASSERT_FALSE(X.isEmpty) << lo;
    EXPECT_TRUE(Contains(interval(lo, lo + 10), X)) << lo;
    for (int k = 0; k <= 1000; ++k) {
      const double x = lo + 10.0 * k / 1000;
      if (std::sin(x) >= 0.5) {
        EXPECT_TRUE(ContainsNear(X, x, 0)) << lo << " at " << x;
      }
    }
  }
}

class TrigonometryCcos : public ::testing::TestWithParam<ContractCase> {};

TEST_P(TrigonometryCcos, Contracts) {
  const ContractCase& c = GetParam();
  interval Y = c.Y;
  interval X = c.X;
  Ccos(Y, X, c.dir);
  EXPECT_TRUE(Matches(Y, c.expectedY, c.tol));
  EXPECT_TRUE(Matches(X, c.expectedX, c.tol));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrigonometryCcos,
    ::testing::Values(
        ContractCase{"OneArch", {0.5, 1}, {-4, 4}, -1, {0.5, 1}, {-PI / 3, PI / 3}, 2e-5},
        ContractCase{"BandOutsideUnitRange", {2, 3}, {0, 10}, -1, {}, {}, 0},
        ContractCase{"ForwardNarrowsY", {-2, 2}, {0, PI}, 1, {-1, 1}, {0, PI}, 0},
        ContractCase{"ForwardAtZero", {-2, 2}, {0, 0}, 1, {1, 1}, {0, 0}, 0},
        ContractCase{"DirectionZeroChangesNothing", {2, 3}, {0, 10}, 0, {2, 3}, {0, 10}, 0}),
    CaseName<ContractCase>);

TEST(TrigonometryCplus, BackwardNarrowsXThenYWithTheNewX) {
  interval Z(0, 1);
  interval X(0, 5);
  interval Y(0, 5);
  Cplus(Z, X, Y, -1);
  EXPECT_TRUE(HasBounds(X, 0, 1));
  EXPECT_TRUE(HasBounds(Y, 0, 1));
  EXPECT_TRUE(HasBounds(Z, 0, 1));
}

TEST(TrigonometryCplus, ForwardNarrowsZ) {
  interval Z(-10, 10);
  interval X(1, 2);
  interval Y(3, 4);
  Cplus(Z, X, Y, 1);
  EXPECT_TRUE(HasBounds(Z, 4, 6));
  EXPECT_TRUE(HasBounds(X, 1, 2));
  EXPECT_TRUE(HasBounds(Y, 3, 4));
}

TEST(TrigonometryCplus, InconsistentSumEmptiesBothArguments) {
  interval Z(0, 1);
  interval X(5, 6);
  interval Y(0, 1);
  Cplus(Z, X, Y, -1);
  EXPECT_TRUE(IsDefaultEmpty(X));
  EXPECT_TRUE(IsDefaultEmpty(Y));
}

TEST(TrigonometryCplus, OtherDirectionsChangeNothing) {
  for (int dir : {0, 2, -2}) {
    interval Z(0, 1);
    interval X(0, 5);
    interval Y(0, 5);
    Cplus(Z, X, Y, dir);
    EXPECT_TRUE(HasBounds(Z, 0, 1));
    EXPECT_TRUE(HasBounds(X, 0, 5));
    EXPECT_TRUE(HasBounds(Y, 0, 5));
  }
}

// Conformance of every contractor: it never enlarges a variable, keeps an empty tuple empty
// and keeps every consistent point.
struct ContractorUnderTest {
  std::string name;
  std::function<void(std::vector<interval>&)> contract;
  // A point satisfying the constraint, drawn from rng.
  std::function<std::vector<double>(std::mt19937&)> consistentPoint;
  friend void PrintTo(const ContractorUnderTest& c, std::ostream* os) { *os << c.name; }
};

std::vector<double> SinePoint(std::mt19937& rng) {
  const double x = std::uniform_real_distribution<double>(-20, 20)(rng);
  return {std::sin(x), x};
}

std::vector<double> CosinePoint(std::mt19937& rng) {
  const double x = std::uniform_real_distribution<double>(-20, 20)(rng);
  return {std::cos(x), x};
}

std::vector<double> SumPoint(std::mt19937& rng) {
  std::uniform_real_distribution<double> d(-20, 20);
  const double x = d(rng);
  const double y = d(rng);
  return {x + y, x, y};
}

class ContractorConformance : public ::testing::TestWithParam<ContractorUnderTest> {
 protected:
  // Domains around the point, of random widths. The point is kept off the bounds: without
  // outward rounding a bound may miss a point that sits on it by an ulp.
  static std::vector<interval> DomainsAround(const std::vector<double>& point, std::mt19937& rng) {
    std::uniform_real_distribution<double> w(1e-6, 2);
    std::vector<interval> vars;
    for (double v : point) {
      const double below = w(rng);
      const double above = w(rng);
      vars.emplace_back(v - below, v + above);
    }
    return vars;
  }
};

TEST_P(ContractorConformance, NeverEnlargesAndKeepsConsistentPoints) {
  const ContractorUnderTest& c = GetParam();
  std::mt19937 rng(7);
  for (int trial = 0; trial < 3000; ++trial) {
    const std::vector<double> point = c.consistentPoint(rng);
    const std::vector<interval> before = DomainsAround(point, rng);
    std::vector<interval> after = before;
    c.contract(after);
    for (std::size_t i = 0; i < before.size(); ++i) {
      ASSERT_TRUE(Contains(before[i], after[i])) << "variable " << i << " of trial " << trial;
      ASSERT_TRUE(ContainsNear(after[i], point[i], 1e-9))
          << "variable " << i << " of trial " << trial << ": " << point[i] << " lost from "
          << testing::Show(before[i]) << ", left " << testing::Show(after[i]);
    }
  }
}

TEST_P(ContractorConformance, EmptyVariableLeavesTheTupleEmpty) {
  const ContractorUnderTest& c = GetParam();
  std::mt19937 rng(11);
  const std::vector<interval> domains = DomainsAround(c.consistentPoint(rng), rng);
  for (std::size_t e = 0; e < domains.size(); ++e) {
    std::vector<interval> vars = domains;
    vars[e] = interval();
    c.contract(vars);
    bool anyEmpty = false;
    for (const interval& v : vars) {
      anyEmpty = anyEmpty || v.isEmpty;
    }
    EXPECT_TRUE(anyEmpty) << "variable " << e << " emptied";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Contractors, ContractorConformance,
    ::testing::Values(
        ContractorUnderTest{"CsinBackward", [](std::vector<interval>& v) { Csin(v[0], v[1], -1); },
                            SinePoint},
        ContractorUnderTest{"CsinForward", [](std::vector<interval>& v) { Csin(v[0], v[1], 1); },
                            SinePoint},
        ContractorUnderTest{"CcosBackward", [](std::vector<interval>& v) { Ccos(v[0], v[1], -1); },
                            CosinePoint},
        ContractorUnderTest{"CcosForward", [](std::vector<interval>& v) { Ccos(v[0], v[1], 1); },
                            CosinePoint},
        ContractorUnderTest{"CplusBackward",
                            [](std::vector<interval>& v) { Cplus(v[0], v[1], v[2], -1); },
                            SumPoint},
        ContractorUnderTest{"CplusForward",
                            [](std::vector<interval>& v) { Cplus(v[0], v[1], v[2], 1); },
                            SumPoint}),
    CaseName<ContractorUnderTest>);

}  // namespace
}  // namespace ordavex
