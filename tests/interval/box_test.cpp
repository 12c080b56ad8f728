#include "interval/box.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/interval/interval_testing.h"

namespace ordavex {
namespace {

using testing::CaseName;
using testing::HasBounds;
using testing::IsDefaultEmpty;
using testing::SameInterval;

constexpr double kInf = std::numeric_limits<double>::infinity();

box Make(std::initializer_list<interval> components) {
  box X(static_cast<int>(components.size()));
  int i = 1;
  for (const interval& c : components) {
    X[i++] = c;
  }
  return X;
}

::testing::AssertionResult SameBox(const box& A, const box& B) {
  if (A.Size() != B.Size()) {
    return ::testing::AssertionFailure() << "dimension " << A.Size() << " vs " << B.Size();
  }
  for (int i = 1; i <= A.Size(); ++i) {
    if (!SameInterval(A[i], B[i])) {
      return ::testing::AssertionFailure()
             << "component " << i << ": " << testing::Show(A[i]) << " vs " << testing::Show(B[i]);
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(BoxConstruction, DimensionsAndEmptiness) {
  EXPECT_EQ(box().Size(), 0);
  EXPECT_TRUE(IsEmpty(box()));
  EXPECT_EQ(EmptyBox(0).Size(), 0);
  EXPECT_TRUE(IsEmpty(EmptyBox(0)));
  EXPECT_EQ(box(-3).Size(), 0);
  for (int n : {1, 3, 4, 5, 9}) {
    const box X(n);
    EXPECT_EQ(X.Size(), n);
    EXPECT_TRUE(IsEmpty(X));
    for (int i = 1; i <= n; ++i) {
      EXPECT_TRUE(IsDefaultEmpty(X[i])) << n << " " << i;
    }
    EXPECT_TRUE(SameBox(EmptyBox(n), X));
  }
}

TEST(BoxEmptiness, AnyEmptyComponentEmptiesTheBox) {
  for (int n : {1, 4, 6}) {
    box X(n);
    for (int i = 1; i <= n; ++i) {
      X[i] = interval(i, i + 1);
    }
    EXPECT_FALSE(IsEmpty(X)) << n;
    for (int e = 1; e <= n; ++e) {
      box Y = X;
      Y[e] = interval();
      EXPECT_TRUE(IsEmpty(Y)) << n << " " << e;
    }
  }
}

// Copies are deep for inline (up to four components) and heap storage alike.
class BoxCopy : public ::testing::TestWithParam<int> {};

TEST_P(BoxCopy, CopiesAreIndependent) {
  const int n = GetParam();
  box X(n);
  for (int i = 1; i <= n; ++i) {
    X[i] = interval(i, 2 * i);
  }
  box copied(X);
  box assigned(2);
  assigned = X;
  EXPECT_TRUE(SameBox(copied, X));
  EXPECT_TRUE(SameBox(assigned, X));
  copied[n] = interval(-5, -4);
  assigned[n] = interval(-7, -6);
  EXPECT_TRUE(HasBounds(X[n], n, 2 * n));
  EXPECT_TRUE(HasBounds(copied[n], -5, -4));
  EXPECT_TRUE(HasBounds(assigned[n], -7, -6));

  const box before = X;
  box& alias = X;
  X = alias;
  EXPECT_TRUE(SameBox(X, before));
}

TEST_P(BoxCopy, MovedFromBoxHasDimensionZero) {
  const int n = GetParam();
  box X(n);
  X[n] = interval(1, 2);
  box moved(std::move(X));
  EXPECT_EQ(moved.Size(), n);
  EXPECT_TRUE(HasBounds(moved[n], 1, 2));
  EXPECT_EQ(X.Size(), 0);  // NOLINT(bugprone-use-after-move): the moved-from state is the point
  EXPECT_TRUE(IsEmpty(X));

  box target(3);
  target = std::move(moved);
  EXPECT_EQ(target.Size(), n);
  EXPECT_TRUE(HasBounds(target[n], 1, 2));
  EXPECT_EQ(moved.Size(), 0);  // NOLINT(bugprone-use-after-move)

  box& self = target;
  target = std::move(self);
  EXPECT_EQ(target.Size(), n);
  EXPECT_TRUE(HasBounds(target[n], 1, 2));
}

INSTANTIATE_TEST_SUITE_P(Dimensions, BoxCopy, ::testing::Values(1, 4, 5, 8));

TEST(BoxSum, AddsComponentwiseOverTheFirstOperandsDimension) {
  const box A = Make({{0, 1}, {2, 3}});
  const box B = Make({{10, 10}, {-1, 1}, {100, 200}});
  const box S = A + B;
  EXPECT_EQ(S.Size(), 2);
  EXPECT_TRUE(HasBounds(S[1], 10, 11));
  EXPECT_TRUE(HasBounds(S[2], 1, 4));
  EXPECT_TRUE(IsDefaultEmpty((Make({{0, 1}, {}}) + A)[2]));
}

struct WidestCase {
  std::string name;
  box X;
  int widest;
  double width;
  friend void PrintTo(const WidestCase& c, std::ostream* os) { *os << c.name; }
};

class BoxWidest : public ::testing::TestWithParam<WidestCase> {};

TEST_P(BoxWidest, PicksTheFirstWidestComponent) {
  const WidestCase& c = GetParam();
  EXPECT_EQ(WidestComponent(c.X), c.widest);
  EXPECT_EQ(Width(c.X), c.width);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoxWidest,
    ::testing::Values(
        WidestCase{"TieGoesToTheLowerIndex", Make({{0, 2}, {0, 5}, {1, 6}}), 2, 5},
        WidestCase{"EmptyIsNarrowerThanAPoint", Make({{}, {3, 3}}), 2, 0},
        WidestCase{"AllEmpty", box(3), 1, 0},
        WidestCase{"InflatedEmptyUsesStoredBounds", Make({Inflate(interval(), 1), {}}), 1, 2},
        WidestCase{"Single", Make({{1, 4}}), 1, 3},
        WidestCase{"Unbounded", Make({{0, 1}, {0, kInf}, {-kInf, kInf}}), 2, kInf},
        WidestCase{"HeapStored", Make({{0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 9}, {0, 1}}), 5, 9}),
    CaseName<WidestCase>);

TEST(BoxBisect, CutsTheWidestComponentOffCentre) {
  box X = Make({{0, 1}});
  box L;
  box R(7);
  Bisect(X, L, R);
  const double m = 1.01 / 2.01;
  EXPECT_NEAR(L[1].sup, 0.5024876, 1e-7);
  EXPECT_DOUBLE_EQ(L[1].sup, m);
  EXPECT_TRUE(HasBounds(L[1], 0, L[1].sup));
  EXPECT_TRUE(HasBounds(R[1], L[1].sup, 1));
  EXPECT_EQ(L.Size(), 1);
  EXPECT_EQ(R.Size(), 1);

  const box Y = Make({{0, 1}, {0, 4}, {5, 6}});
  Bisect(Y, L, R);
  EXPECT_NEAR(L[2].sup, 2.0099502, 1e-7);
  EXPECT_TRUE(HasBounds(L[2], 0, L[2].sup));
  EXPECT_TRUE(HasBounds(R[2], L[2].sup, 4));
  for (int i : {1, 3}) {
    EXPECT_TRUE(SameInterval(L[i], Y[i]));
    EXPECT_TRUE(SameInterval(R[i], Y[i]));
  }
}

TEST(BoxBisect, MultipliesByTheDoubleQuotientOfOneBy201) {
  volatile double divisor = 2.01;  // evaluated at run time
  const double factor = 1.0 / divisor;
  // [2, 5] and [0, 7] are cuts where multiplying by the factor and dividing by 2.01 disagree
  // in the last bit, as does the 16-digit literal 0.4975124378109453.
  for (const interval& c : {interval(2, 5), interval(0, 7), interval(0, 1), interval(-3, 8)}) {
    box L;
    box R;
    Bisect(Make({c}), L, R, 1);
    const double expected = (c.inf + c.sup * 1.01) * factor;
    EXPECT_EQ(L[1].sup, expected) << testing::Show(c);
    EXPECT_EQ(R[1].inf, expected) << testing::Show(c);
  }
  box L;
  box R;
  Bisect(Make({{2, 5}}), L, R, 1);
  EXPECT_NE(L[1].sup, (2 + 5 * 1.01) / divisor);
  Bisect(Make({{0, 7}}), L, R, 1);
  EXPECT_NE(L[1].sup, (0 + 7 * 1.01) * 0.4975124378109453);
}

TEST(BoxBisect, ExplicitComponentOfAHeapBox) {
  box X(6);
  for (int i = 1; i <= 6; ++i) {
    X[i] = interval(0, 10 + i);
  }
  box L;
  box R;
  Bisect(X, L, R, 3);
  EXPECT_EQ(L.Size(), 6);
  EXPECT_LT(L[3].sup, 13);
  EXPECT_EQ(L[3].sup, R[3].inf);
  EXPECT_TRUE(SameInterval(L[6], X[6]));
  EXPECT_TRUE(SameInterval(R[6], X[6]));
  EXPECT_TRUE(HasBounds(X[3], 0, 13));
}

struct DistanceCase {
  std::string name;
  box A;
  box B;
  double distance;
  friend void PrintTo(const DistanceCase& c, std::ostream* os) { *os << c.name; }
};

class BoxDistance : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(BoxDistance, IsTheLargestBoundDifference) {
  const DistanceCase& c = GetParam();
  EXPECT_EQ(Distance(c.A, c.B), c.distance);
  EXPECT_EQ(Distance(c.B, c.A), c.distance);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoxDistance,
    ::testing::Values(
        DistanceCase{"UpperBoundMoves", Make({{0, 1}, {0, 1}}), Make({{0.5, 1}, {0, 3}}), 2},
        DistanceCase{"LowerBoundMoves", Make({{0, 1}, {0, 1}}), Make({{-4, 1}, {0, 1}}), 4},
        DistanceCase{"Equal", Make({{0, 1}, {2, 3}}), Make({{0, 1}, {2, 3}}), 0},
        DistanceCase{"DimensionZero", box(), box(), 0},
        DistanceCase{"EmptyComponentInFirst", Make({{0, 1}, {}}), Make({{0, 1}, {0, 1}}), -1},
        DistanceCase{"EmptyComponentFirstOfTwo", Make({{}, {0, 9}}), Make({{0, 1}, {0, 1}}), -1},
        DistanceCase{"Unbounded", Make({{0, kInf}}), Make({{0, 1}}), kInf}),
    CaseName<DistanceCase>);

struct HullCase {
  std::string name;
  box A;
  box B;
  box expected;
  friend void PrintTo(const HullCase& c, std::ostream* os) { *os << c.name; }
};

class BoxHull : public ::testing::TestWithParam<HullCase> {};

TEST_P(BoxHull, HullsComponentwiseAndSkipsEmptyBoxes) {
  const HullCase& c = GetParam();
  EXPECT_TRUE(SameBox(c.A | c.B, c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoxHull,
    ::testing::Values(
        HullCase{"Componentwise", Make({{0, 1}, {0, 1}}), Make({{2, 3}, {-1, 0}}),
                 Make({{0, 3}, {-1, 1}})},
        HullCase{"EmptyFirst", Make({{0, 1}, {}}), Make({{2, 3}, {4, 5}}), Make({{2, 3}, {4, 5}})},
        HullCase{"EmptySecond", Make({{2, 3}, {4, 5}}), box(2), Make({{2, 3}, {4, 5}})},
        HullCase{"DimensionZeroFirst", box(), Make({{2, 3}}), Make({{2, 3}})},
        HullCase{"BothEmptyGivesTheSecond", box(2), box(3), box(3)},
        HullCase{"HeapStored", Make({{0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}}),
                 Make({{1, 2}, {1, 2}, {1, 2}, {1, 2}, {-1, 0}}),
                 Make({{0, 2}, {0, 2}, {0, 2}, {0, 2}, {-1, 1}})},
        // Unequal dimensions are a caller's mistake; the missing components count as empty.
        HullCase{"UnequalDimensions", Make({{0, 1}}), Make({{2, 3}, {4, 5}}),
                 Make({{0, 3}, {4, 5}})}),
    CaseName<HullCase>);

TEST(BoxHull, ListFoldsFromTheFirstBox) {
  EXPECT_EQ(Hull({}).Size(), 0);
  EXPECT_TRUE(IsEmpty(Hull({})));
  EXPECT_TRUE(SameBox(Hull({Make({{0, 1}})}), Make({{0, 1}})));
  EXPECT_TRUE(SameBox(Hull({box(2), Make({{0, 1}, {5, 6}}), box(2), Make({{3, 4}, {-1, 0}})}),
                      Make({{0, 4}, {-1, 6}})));
  // While the running hull is empty it is replaced by the next box, so an all-empty list yields
  // its last box.
  const box last = Hull({box(2), box(), Make({{}, {1, 2}})});
  EXPECT_TRUE(SameBox(last, Make({{}, {1, 2}})));
}

}  // namespace
}  // namespace ordavex
