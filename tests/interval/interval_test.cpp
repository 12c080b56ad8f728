#include "interval/interval.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "tests/interval/interval_testing.h"

namespace ordavex {
namespace {

using testing::CaseName;
using testing::HasBounds;
using testing::IsDefaultEmpty;
using testing::SameInterval;

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(IntervalConstruction, DefaultIsEmptyWithSentinelBounds) {
  const interval a;
  EXPECT_TRUE(IsDefaultEmpty(a));
  EXPECT_EQ(Width(a), -1.0);
  EXPECT_EQ(Center(a), kInf);
}

TEST(IntervalConstruction, TwoBoundConstructorOrdersItsArguments) {
  EXPECT_TRUE(HasBounds(interval(3, 1), 1, 3));
  EXPECT_TRUE(HasBounds(interval(1, 3), 1, 3));
  EXPECT_TRUE(HasBounds(interval(2, 2), 2, 2));
  EXPECT_TRUE(HasBounds(interval(2.5), 2.5, 2.5));
}

TEST(IntervalConstruction, CopyKeepsTheStoredBoundsOfAnEmptyInterval) {
  const interval inflated = Inflate(interval(), 1);
  interval copy = inflated;
  EXPECT_TRUE(SameInterval(copy, inflated));
  copy = interval(1, 2);
  copy = inflated;
  EXPECT_TRUE(SameInterval(copy, inflated));
}

// One row of a binary operation: operands and the exact expected bounds.
struct BinaryCase {
  std::string name;
  interval a;
  interval b;
  double lo;
  double hi;
  friend void PrintTo(const BinaryCase& c, std::ostream* os) { *os << c.name; }
};

// Hull of the four bound combinations: the exact result of a product or a quotient whose
// divisor excludes zero, and the rounded one as well since rounding is monotonic.
interval CornerHull(const interval& a, const interval& b, double (*op)(double, double)) {
  const double c[] = {op(a.inf, b.inf), op(a.inf, b.sup), op(a.sup, b.inf), op(a.sup, b.sup)};
  return interval(*std::min_element(std::begin(c), std::end(c)),
                  *std::max_element(std::begin(c), std::end(c)));
}

double Times(double x, double y) {
  return x * y;
}
double Over(double x, double y) {
  return x / y;
}

class IntervalProduct : public ::testing::TestWithParam<BinaryCase> {};

TEST_P(IntervalProduct, FollowsTheSignTable) {
  const BinaryCase& c = GetParam();
  EXPECT_TRUE(HasBounds(c.a * c.b, c.lo, c.hi));
  EXPECT_TRUE(HasBounds(c.b * c.a, c.lo, c.hi));
  EXPECT_TRUE(SameInterval(c.a * c.b, CornerHull(c.a, c.b, Times)));
}

// Rows are named after the sign classes of the operands: P non-negative, N non-positive,
// M straddling zero; "Zero" marks a bound equal to zero.
INSTANTIATE_TEST_SUITE_P(
    SignClasses, IntervalProduct,
    ::testing::Values(
        BinaryCase{"PP", {1, 2}, {3, 4}, 3, 8}, BinaryCase{"PPZero", {0, 2}, {0, 3}, 0, 6},
        BinaryCase{"PM", {1, 2}, {-3, 4}, -6, 8}, BinaryCase{"PMZero", {0, 2}, {-3, 4}, -6, 8},
        BinaryCase{"PN", {1, 2}, {-4, -3}, -8, -3}, BinaryCase{"PNZero", {0, 2}, {-4, 0}, -8, 0},
        BinaryCase{"NP", {-2, -1}, {3, 4}, -8, -3}, BinaryCase{"NPZero", {-2, 0}, {0, 4}, -8, 0},
        BinaryCase{"NM", {-2, -1}, {-3, 4}, -8, 6}, BinaryCase{"NMZero", {-2, 0}, {-3, 4}, -8, 6},
        BinaryCase{"NN", {-2, -1}, {-4, -3}, 3, 8}, BinaryCase{"NNZero", {-2, 0}, {-4, 0}, 0, 8},
        BinaryCase{"MP", {-1, 2}, {3, 4}, -4, 8}, BinaryCase{"MPZero", {-1, 2}, {0, 4}, -4, 8},
        BinaryCase{"MM", {-1, 2}, {-3, 4}, -6, 8},
        BinaryCase{"MMMinA1B2MaxA1B1", {-5, 2}, {-3, 4}, -20, 15},
        BinaryCase{"MMMinA2B1MaxA2B2", {-1, 5}, {-4, 3}, -20, 15},
        BinaryCase{"MN", {-1, 2}, {-4, -3}, -8, 4}, BinaryCase{"MNZero", {-1, 2}, {-4, 0}, -8, 4},
        BinaryCase{"ZeroPointTimesM", {0, 0}, {-1, 2}, 0, 0},
        BinaryCase{"ZeroPointTimesN", {0, 0}, {-2, -1}, 0, 0},
        BinaryCase{"UnboundedP", {1, kInf}, {2, 3}, 2, kInf},
        BinaryCase{"UnboundedM", {-kInf, kInf}, {1, 2}, -kInf, kInf},
        BinaryCase{"UnboundedNN", {-kInf, -1}, {-kInf, -1}, 1, kInf}),
    CaseName<BinaryCase>);

class IntervalQuotient : public ::testing::TestWithParam<BinaryCase> {};

TEST_P(IntervalQuotient, FollowsTheSignTable) {
  const BinaryCase& c = GetParam();
  const interval r = c.a / c.b;
  EXPECT_TRUE(HasBounds(r, c.lo, c.hi));
  if (c.b.inf > 0 || c.b.sup < 0) {
    EXPECT_TRUE(SameInterval(r, CornerHull(c.a, c.b, Over)));
  }
}

INSTANTIATE_TEST_SUITE_P(
    SignClasses, IntervalQuotient,
    ::testing::Values(BinaryCase{"PoverP", {1, 2}, {2, 4}, 0.25, 1},
                      BinaryCase{"PZeroOverP", {0, 2}, {2, 4}, 0, 1},
                      BinaryCase{"MoverP", {-1, 2}, {2, 4}, -0.5, 1},
                      BinaryCase{"NZeroOverP", {-2, 0}, {2, 4}, -1, 0},
                      BinaryCase{"NoverP", {-2, -1}, {2, 4}, -1, -0.25},
                      BinaryCase{"PoverN", {1, 2}, {-4, -2}, -1, -0.25},
                      BinaryCase{"PZeroOverN", {0, 2}, {-4, -2}, -1, 0},
                      BinaryCase{"MoverN", {-4, 2}, {-2, -1}, -2, 4},
                      BinaryCase{"NZeroOverN", {-2, 0}, {-4, -2}, 0, 1},
                      BinaryCase{"NoverN", {-2, -1}, {-4, -2}, 0.25, 1},
                      BinaryCase{"UnboundedNumerator", {1, kInf}, {2, 4}, 0.25, kInf},
                      BinaryCase{"UnboundedDivisor", {1, 2}, {-kInf, -1}, -2, 0},
                      BinaryCase{"DivisorStraddlesZero", {1, 2}, {-1, 1}, -kInf, kInf},
                      BinaryCase{"DivisorLowerBoundZero", {1, 2}, {0, 1}, -kInf, kInf},
                      BinaryCase{"DivisorUpperBoundZero", {1, 2}, {-1, 0}, -kInf, kInf},
                      BinaryCase{"ZeroOverZero", {0, 0}, {0, 0}, -kInf, kInf},
                      BinaryCase{"NOverZero", {-2, -1}, {0, 0}, -kInf, kInf},
                      BinaryCase{"WholeLineOverZero", {-kInf, kInf}, {0, 0}, -kInf, kInf}),
    CaseName<BinaryCase>);

TEST(IntervalScalarProduct, NegativeFactorSwapsTheBounds) {
  EXPECT_TRUE(HasBounds(-2 * interval(1, 3), -6, -2));
  EXPECT_TRUE(HasBounds(2 * interval(-1, 3), -2, 6));
  EXPECT_TRUE(HasBounds(0 * interval(1, 3), 0, 0));
  EXPECT_TRUE(IsDefaultEmpty(2 * interval()));
}

TEST(IntervalSum, AddsAndSubtractsBoundByBound) {
  EXPECT_TRUE(HasBounds(interval(1, 2) + interval(10, 20), 11, 22));
  EXPECT_TRUE(HasBounds(interval(1, 2) - interval(10, 20), -19, -8));
  EXPECT_TRUE(HasBounds(-interval(1, 2), -2, -1));
  EXPECT_TRUE(HasBounds(interval(0, kInf) - interval(0, kInf), -kInf, kInf));
}

// Every arithmetic operation and the intersection turn an empty operand into exactly the
// default interval, including an empty operand whose stored bounds are not -999.
struct BinaryOp {
  std::string name;
  std::function<interval(const interval&, const interval&)> apply;
  friend void PrintTo(const BinaryOp& c, std::ostream* os) { *os << c.name; }
};

class IntervalEmptiness : public ::testing::TestWithParam<BinaryOp> {};

TEST_P(IntervalEmptiness, EmptyOperandGivesTheDefaultInterval) {
  const BinaryOp& op = GetParam();
  const interval empties[] = {interval(), Inflate(interval(), 1)};
  const interval values[] = {interval(1, 2), interval(-1, 1), interval(0, 0), interval(-999, -999)};
  for (const interval& e : empties) {
    for (const interval& x : values) {
      EXPECT_TRUE(IsDefaultEmpty(op.apply(e, x))) << "empty " << op.name << " " << x.inf;
      EXPECT_TRUE(IsDefaultEmpty(op.apply(x, e))) << x.inf << " " << op.name << " empty";
    }
    EXPECT_TRUE(IsDefaultEmpty(op.apply(e, e)));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Operations, IntervalEmptiness,
    ::testing::Values(BinaryOp{"Plus", [](const interval& a, const interval& b) { return a + b; }},
                      BinaryOp{"Minus", [](const interval& a, const interval& b) { return a - b; }},
                      BinaryOp{"Times", [](const interval& a, const interval& b) { return a * b; }},
                      BinaryOp{"Over", [](const interval& a, const interval& b) { return a / b; }},
                      BinaryOp{"Intersection",
                               [](const interval& a, const interval& b) { return a & b; }}),
    CaseName<BinaryOp>);

TEST(IntervalEmptiness, UnaryOperationsOfEmptyGiveTheDefaultInterval) {
  for (const interval& e : {interval(), Inflate(interval(), 1)}) {
    EXPECT_TRUE(IsDefaultEmpty(-e));
    EXPECT_TRUE(IsDefaultEmpty(2.0 * e));
    EXPECT_TRUE(IsDefaultEmpty(-2.0 * e));
  }
}

struct SetCase {
  std::string name;
  interval a;
  interval b;
  interval expected;
  friend void PrintTo(const SetCase& c, std::ostream* os) { *os << c.name; }
};

class IntervalIntersection : public ::testing::TestWithParam<SetCase> {};

TEST_P(IntervalIntersection, IsSymmetricAndExact) {
  const SetCase& c = GetParam();
  EXPECT_TRUE(SameInterval(c.a & c.b, c.expected));
  EXPECT_TRUE(SameInterval(c.b & c.a, c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, IntervalIntersection,
                         ::testing::Values(SetCase{"TouchingGivesAPoint", {1, 2}, {2, 3}, {2, 2}},
                                           SetCase{"Disjoint", {1, 2}, {2.5, 3}, {}},
                                           SetCase{"Overlapping", {0, 2}, {1, 3}, {1, 2}},
                                           SetCase{"Nested", {0, 10}, {2, 3}, {2, 3}},
                                           SetCase{"Equal", {1, 2}, {1, 2}, {1, 2}},
                                           SetCase{"PointInside", {0, 1}, {0.5, 0.5}, {0.5, 0.5}},
                                           SetCase{"WholeLine", {-kInf, kInf}, {1, 2}, {1, 2}},
                                           SetCase{"HalfLines", {-kInf, 1}, {0, kInf}, {0, 1}}),
                         CaseName<SetCase>);

class IntervalHull : public ::testing::TestWithParam<SetCase> {};

TEST_P(IntervalHull, IsSymmetricAndAbsorbsTheEmptySet) {
  const SetCase& c = GetParam();
  EXPECT_TRUE(SameInterval(c.a | c.b, c.expected));
  EXPECT_TRUE(SameInterval(c.b | c.a, c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IntervalHull,
    ::testing::Values(SetCase{"WithEmpty", {1, 2}, {}, {1, 2}},
                      SetCase{"WithInflatedEmpty", {1, 2}, Inflate(interval(), 1), {1, 2}},
                      SetCase{"EmptyWithEmpty", {}, {}, {}},
                      SetCase{"FillsTheGap", {0, 1}, {2, 3}, {0, 3}},
                      SetCase{"Nested", {0, 10}, {2, 3}, {0, 10}},
                      SetCase{"Unbounded", {-kInf, 0}, {2, 3}, {-kInf, 3}}),
    CaseName<SetCase>);

TEST(IntervalMeasures, WidthAndCenter) {
  EXPECT_EQ(Width(interval(1, 3)), 2.0);
  EXPECT_EQ(Width(interval(2, 2)), 0.0);
  EXPECT_EQ(Width(interval(0, kInf)), kInf);
  EXPECT_EQ(Width(Inflate(interval(), 1)), -1.0);
  EXPECT_EQ(Center(interval(1, 3)), 2.0);
  EXPECT_EQ(Center(interval(-1, 1)), 0.0);
  EXPECT_EQ(Center(Inflate(interval(), 1)), kInf);
}

TEST(IntervalInflate, WidensBothSidesAndKeepsEmptiness) {
  EXPECT_TRUE(HasBounds(Inflate(interval(1, 2), 0.5), 0.5, 2.5));
  const interval e = Inflate(interval(), 1);
  EXPECT_TRUE(e.isEmpty);
  EXPECT_EQ(e.inf, -1000.0);
  EXPECT_EQ(e.sup, -998.0);
}

struct MembershipCase {
  std::string name;
  double x;
  interval a;
  bool in;
  friend void PrintTo(const MembershipCase& c, std::ostream* os) { *os << c.name; }
};

class IntervalMembership : public ::testing::TestWithParam<MembershipCase> {};

TEST_P(IntervalMembership, ToleratesOneMillionth) {
  const MembershipCase& c = GetParam();
  EXPECT_EQ(In(c.x, c.a), c.in);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IntervalMembership,
    ::testing::Values(MembershipCase{"Inside", 0.5, {0, 1}, true},
                      MembershipCase{"JustAboveWithinTolerance", 1.0000005, {0, 1}, true},
                      MembershipCase{"AboveTolerance", 1.000002, {0, 1}, false},
                      MembershipCase{"JustBelowWithinTolerance", -0.0000005, {0, 1}, true},
                      MembershipCase{"BelowTolerance", -0.000002, {0, 1}, false},
                      MembershipCase{"Point", 2, {2, 2}, true},
                      MembershipCase{"EmptyAtItsStoredBound", -999, {}, false},
                      MembershipCase{"EmptyAtZero", 0, {}, false},
                      MembershipCase{
                          "NaN", std::numeric_limits<double>::quiet_NaN(), {0, 1}, false}),
    CaseName<MembershipCase>);

}  // namespace
}  // namespace ordavex
