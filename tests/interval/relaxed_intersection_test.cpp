#include "interval/relaxed_intersection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/interval/interval_testing.h"

namespace ordavex {
namespace {

using testing::CaseName;
using testing::HasBounds;
using testing::IsDefaultEmpty;
using testing::SameInterval;

struct RelaxedCase {
  std::string name;
  interval X;
  int p;
  std::vector<interval> list;
  interval expected;
  friend void PrintTo(const RelaxedCase& c, std::ostream* os) { *os << c.name; }
};

class RelaxedIntersectionOfIntervals : public ::testing::TestWithParam<RelaxedCase> {};

TEST_P(RelaxedIntersectionOfIntervals, KeepsThePointsCoveredPTimes) {
  const RelaxedCase& c = GetParam();
  interval X = c.X;
  RelaxedIntersection(X, c.p, c.list);
  EXPECT_TRUE(SameInterval(X, c.expected));

  // The span form with a reused scratch vector gives the same result.
  std::vector<borne> scratch(3);
  interval Y = c.X;
  RelaxedIntersection(Y, c.p, std::span<const interval>(c.list), scratch);
  EXPECT_TRUE(SameInterval(Y, c.expected));
}

// Seven far intervals outside X: they push a list past eight entries without touching X.
std::vector<interval> WithFarIntervals(std::vector<interval> list, int count) {
  for (int k = 0; k < count; ++k) {
    list.emplace_back(50 + k, 51 + k);
  }
  return list;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RelaxedIntersectionOfIntervals,
    ::testing::Values(
        RelaxedCase{"CoveredOnce", {0, 10}, 1, {{1, 4}, {3, 6}, {5, 9}}, {1, 9}},
        RelaxedCase{
            "CoveredTwiceIsTheHullOfTwoPieces", {0, 10}, 2, {{1, 4}, {3, 6}, {5, 9}}, {3, 6}},
        RelaxedCase{"NeverCoveredThrice", {0, 10}, 3, {{1, 4}, {3, 6}, {5, 9}}, {}},
        RelaxedCase{"PAboveListLength", {0, 10}, 4, {{1, 4}, {3, 6}, {5, 9}}, {}},
        RelaxedCase{"BoundsOutsideXNeverBecomeBounds", {0, 5}, 2, {{-3, 2}, {1, 8}}, {1, 2}},
        RelaxedCase{
            "TouchingUpperBoundListedFirstDoesNotOverlap", {0, 10}, 2, {{1, 2}, {2, 3}}, {}},
        RelaxedCase{"TouchingLowerBoundListedFirstOverlaps", {0, 10}, 2, {{2, 3}, {1, 2}}, {2, 2}},
        RelaxedCase{"LongListTouchingUpperBoundFirst",
                    {0, 10},
                    2,
                    WithFarIntervals({{1, 2}, {2, 3}}, 7),
                    {}},
        RelaxedCase{"LongListTouchingLowerBoundFirst",
                    {0, 10},
                    2,
                    WithFarIntervals({{2, 3}, {1, 2}}, 7),
                    {2, 2}},
        RelaxedCase{"VeryLongListTouchingUpperBoundFirst",
                    {0, 10},
                    2,
                    WithFarIntervals({{1, 2}, {2, 3}}, 30),
                    {}},
        RelaxedCase{"VeryLongListTouchingLowerBoundFirst",
                    {0, 10},
                    2,
                    WithFarIntervals({{2, 3}, {1, 2}}, 30),
                    {2, 2}},
        // Every point lies in at least 0 (or -3) of the intervals.
        RelaxedCase{"PZeroKeepsX", {0, 10}, 0, {{1, 2}, {5, 6}}, {0, 10}},
        RelaxedCase{"PZeroKeepsXWithAnIntervalBeyondIt", {0, 10}, 0, {{5, 20}}, {0, 10}},
        RelaxedCase{"NegativePKeepsX", {0, 10}, -3, {{1, 2}}, {0, 10}},
        RelaxedCase{"PZeroKeepsXForAnEmptyList", {0, 10}, 0, {}, {0, 10}},
        RelaxedCase{"EmptyList", {0, 10}, 1, {}, {}},
        RelaxedCase{"PointListed", {0, 10}, 1, {{2, 2}}, {2, 2}},
        RelaxedCase{"EmptyListedIntervalTakesNoPart", {0, 10}, 1, {{1, 4}, {}}, {1, 4}},
        RelaxedCase{
            "EmptyListedIntervalCoversNothingWhereItsBoundsAre", {-1000, 0}, 1, {{}, {1, 4}}, {}},
        // Intervals already open at X.inf: the result starts at X.inf.
        RelaxedCase{"CoveredFromBelowX", {0, 10}, 1, {{-5, 3}}, {0, 3}},
        RelaxedCase{"CoveredTwiceFromBelowX", {0, 10}, 2, {{-5, 3}, {-2, 8}}, {0, 3}},
        RelaxedCase{
            "NaNBoundsTakeNoPart",
            {0, 10},
            2,
            {{1, 4},
             {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()},
             {3, 6}},
            {3, 4}}),
    CaseName<RelaxedCase>);

// Listed intervals that reach beyond X, each row checked against the brute-force count and
// against the value worked out by hand, in the interval form and in both tie modes of the box
// form (no row has touching intervals, where the modes differ).
interval CoveredHull(const interval& X, int p, const std::vector<interval>& list);

class RelaxedIntersectionBeyondX : public ::testing::TestWithParam<RelaxedCase> {};

TEST_P(RelaxedIntersectionBeyondX, KeepsTheHullOfThePointsOfXCoveredPTimes) {
  const RelaxedCase& c = GetParam();
  EXPECT_TRUE(SameInterval(CoveredHull(c.X, c.p, c.list), c.expected)) << "brute force";
  interval X = c.X;
  RelaxedIntersection(X, c.p, c.list);
  EXPECT_TRUE(SameInterval(X, c.expected));
  std::vector<box> boxes;
  for (const interval& a : c.list) {
    box B(1);
    B[1] = a;
    boxes.push_back(B);
  }
  std::vector<borne> scratch;
  for (EqualBounds ties : {EqualBounds::kInOrder, EqualBounds::kTouchingMeet}) {
    box XB(1);
    XB[1] = c.X;
    RelaxedIntersection(XB, c.p, std::span<const box>(boxes), scratch, ties);
    EXPECT_TRUE(SameInterval(XB[1], c.expected)) << "box form";
  }
}

constexpr double kInf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Cases, RelaxedIntersectionBeyondX,
    ::testing::Values(
        RelaxedCase{"ReachesAboveX", {0, 10}, 1, {{2, 12}}, {2, 10}},
        RelaxedCase{"ReachesBelowX", {0, 10}, 1, {{-5, 3}}, {0, 3}},
        RelaxedCase{"HoldsXWhole", {0, 10}, 1, {{-5, 15}}, {0, 10}},
        RelaxedCase{"TwoReachingAbove", {0, 10}, 2, {{2, 12}, {5, 20}}, {5, 10}},
        RelaxedCase{"OneBelowOneAbove", {0, 10}, 2, {{-5, 6}, {4, 15}}, {4, 6}},
        RelaxedCase{"FromBelowThenInside", {0, 10}, 1, {{-2, 3}, {5, 7}}, {0, 7}},
        RelaxedCase{"BothBeyondCoveredOnce", {0, 5}, 1, {{-3, 2}, {1, 8}}, {0, 5}},
        RelaxedCase{"CoveredTwiceAcrossAGap", {0, 10}, 2, {{-5, 20}, {1, 2}, {8, 30}}, {1, 10}},
        RelaxedCase{"CoveredTwiceOnlyAboveX", {0, 10}, 2, {{8, 15}, {11, 14}, {-5, 2}}, {}},
        RelaxedCase{"EntirelyAboveX", {0, 10}, 1, {{11, 12}}, {}},
        RelaxedCase{"EntirelyBelowX", {0, 10}, 1, {{-3, -1}}, {}},
        RelaxedCase{"MeetsXAtItsUpperBound", {0, 10}, 1, {{10, 12}}, {10, 10}},
        RelaxedCase{"MeetsXAtItsLowerBound", {0, 10}, 1, {{-2, 0}}, {0, 0}},
        RelaxedCase{"PointX", {3, 3}, 2, {{0, 5}, {2, 9}}, {3, 3}},
        RelaxedCase{"UnboundedListed", {0, 10}, 1, {{-kInf, kInf}}, {0, 10}},
        RelaxedCase{"UnboundedX", {-kInf, kInf}, 1, {{2, 3}, {-1, 0.5}}, {-1, 3}},
        RelaxedCase{"EmptyAmongBeyond", {0, 10}, 2, {{}, {-4, 4}, {3, 14}}, {3, 4}}),
    CaseName<RelaxedCase>);

// The sweep written out directly over one std::stable_sort of all the bounds: the reference for
// the two sorts and their merge, ties included. The covered points form segments from the lower
// bound that brings the count to p to the upper bound that takes it below p; the result is their
// hull cut to X.
interval Reference(const interval& X, int p, const std::vector<interval>& list) {
  if (p <= 0) {
    return X;
  }
  std::vector<borne> b;
  for (const interval& a : list) {
    if (!a.isEmpty) {
      b.emplace_back(a.inf, 1);
      b.emplace_back(a.sup, -1);
    }
  }
  std::stable_sort(b.begin(), b.end());
  int count = 0;
  double start = 0;
  bool have = false;
  double lo = 0;
  double hi = 0;
  for (const borne& e : b) {
    if (e.side == 1 && ++count == p) {
      start = e.value;
    }
    if (e.side == -1 && count-- == p && e.value >= X.inf && start <= X.sup) {
      lo = have ? lo : std::max(start, X.inf);
      hi = std::min(e.value, X.sup);
      have = true;
    }
  }
  return have ? interval(lo, hi) : interval();
}

// The brute-force count: the hull of the points of X that at least p of the closed listed
// intervals hold, counted at every listed bound inside X, at the ends of X and halfway between
// neighbours (the count only changes at a bound).
interval CoveredHull(const interval& X, int p, const std::vector<interval>& list) {
  std::vector<double> at{X.inf, X.sup};
  for (const interval& a : list) {
    for (double v : {a.inf, a.sup}) {
      if (!a.isEmpty && X.inf <= v && v <= X.sup) {
        at.push_back(v);
      }
    }
  }
  std::sort(at.begin(), at.end());
  const std::size_t bounds = at.size();
  for (std::size_t i = 0; i + 1 < bounds; ++i) {
    if (std::isfinite(at[i]) && std::isfinite(at[i + 1])) {
      at.push_back(at[i] + (at[i + 1] - at[i]) / 2);
    }
  }
  interval hull;
  for (double v : at) {
    const auto holding = std::count_if(list.begin(), list.end(), [v](const interval& a) {
      return !a.isEmpty && a.inf <= v && v <= a.sup;
    });
    if (holding >= p) {
      hull = hull | interval(v);
    }
  }
  return hull;
}

TEST(RelaxedIntersectionOfIntervals, MatchesAStableSortSweepOnListsWithTies) {
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> bound(-3, 13);
  std::vector<borne> scratch;
  for (int trial = 0; trial < 4000; ++trial) {
    const int n = static_cast<int>(rng() % 41);
    std::vector<interval> list;
    for (int k = 0; k < n; ++k) {
      if (rng() % 10 == 0) {
        list.emplace_back();
      } else {
        const int a = bound(rng);
        const int b = bound(rng);
        list.emplace_back(a, b);
      }
    }
    const int p = static_cast<int>(rng() % static_cast<unsigned>(n + 3)) - 1;
    const interval X0(0, 10);
    interval X = X0;
    RelaxedIntersection(X, p, std::span<const interval>(list), scratch);
    ASSERT_TRUE(SameInterval(X, Reference(X0, p, list))) << "trial " << trial << ", n " << n;
  }
}

// Random lists reaching across X on both sides, with bounds that never tie (the halves and the
// quarters are apart), against the brute-force count.
TEST(RelaxedIntersectionOfIntervals, MatchesTheBruteForceCountForListsBeyondX) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> bound(-10, 30);
  for (int trial = 0; trial < 4000; ++trial) {
    const int n = static_cast<int>(rng() % 25);
    std::vector<interval> list;
    for (int k = 0; k < n; ++k) {
      // Lower bounds at x.25, upper ones at x.75: no lower bound equals an upper one.
      const int a = bound(rng);
      const int b = bound(rng);
      list.emplace_back(std::min(a, b) + 0.25, std::max(a, b) + 0.75);
    }
    const int p = static_cast<int>(rng() % static_cast<unsigned>(n + 2));
    interval X(0, 20);
    RelaxedIntersection(X, p, list);
    ASSERT_TRUE(SameInterval(X, CoveredHull(interval(0, 20), p, list)))
        << "trial " << trial << ", n " << n << ", p " << p;
  }
}

TEST(RelaxedIntersectionOfIntervals, ScratchIsReusedWithoutGrowing) {
  std::vector<interval> list;
  for (int k = 0; k < 20; ++k) {
    list.emplace_back(k * 0.25, k * 0.25 + 3);
  }
  std::vector<borne> scratch;
  interval X(0, 10);
  RelaxedIntersection(X, 5, std::span<const interval>(list), scratch);
  const borne* storage = scratch.data();
  const std::size_t capacity = scratch.capacity();
  for (int p : {1, 5, 12, 21}) {
    interval Y(0, 10);
    RelaxedIntersection(Y, p, std::span<const interval>(list), scratch);
    interval Z(0, 10);
    RelaxedIntersection(Z, p, list);
    EXPECT_TRUE(SameInterval(Y, Z)) << p;
    EXPECT_EQ(scratch.data(), storage);
    EXPECT_EQ(scratch.capacity(), capacity);
  }
}

box Make(std::initializer_list<interval> components) {
  box X(static_cast<int>(components.size()));
  int i = 1;
  for (const interval& c : components) {
    X[i++] = c;
  }
  return X;
}

TEST(RelaxedIntersectionOfBoxes, ReducesEachComponentOnItsOwn) {
  box X = Make({{0, 10}, {0, 10}});
  RelaxedIntersection(X, 2,
                      {Make({{1, 4}, {0, 1}}), Make({{3, 6}, {2, 3}}), Make({{5, 9}, {2.5, 8}})});
  EXPECT_EQ(X.Size(), 2);
  EXPECT_TRUE(HasBounds(X[1], 3, 6));
  EXPECT_TRUE(HasBounds(X[2], 2.5, 3));
}

TEST(RelaxedIntersectionOfBoxes, EmptyComponentEmptiesTheBoxButOthersAreStillReduced) {
  box X = Make({{0, 10}, {0, 10}, {0, 10}});
  RelaxedIntersection(
      X, 2, {Make({{1, 4}, {0, 1}, {2, 8}}), Make({{3, 6}, {5, 6}, {4, 9}}), Make({{}, {}, {}})});
  EXPECT_TRUE(IsEmpty(X));
  EXPECT_TRUE(HasBounds(X[1], 3, 4));
  EXPECT_TRUE(IsDefaultEmpty(X[2]));
  EXPECT_TRUE(HasBounds(X[3], 4, 8));
}

TEST(RelaxedIntersectionOfBoxes, HeapStoredBoxesAndLongerListedBoxes) {
  box X(6);
  for (int i = 1; i <= 6; ++i) {
    X[i] = interval(0, 10);
  }
  std::vector<box> list;
  for (int k = 0; k < 12; ++k) {
    box B(7);
    for (int i = 1; i <= 7; ++i) {
      B[i] = interval(i * 0.5 + k * 0.1, i * 0.5 + k * 0.1 + 2);
    }
    list.push_back(B);
  }
  RelaxedIntersection(X, 12, list);
  for (int i = 1; i <= 6; ++i) {
    // Every listed component holds [i/2 + 1.1, i/2 + 2].
    EXPECT_TRUE(HasBounds(X[i], i * 0.5 + 11 * 0.1, i * 0.5 + 2)) << i;
  }
}

// The caller-owned scratch gives the vector form's result bit for bit, short lists (sorted by
// insertion only) and long ones (merged) alike, and a scratch too small is refused.
TEST(RelaxedIntersectionOfBoxes, CallerOwnedScratchMatchesTheVectorForm) {
  for (int n : {3, 16, 17, 40}) {
    std::vector<box> list;
    for (int k = 0; k < n; ++k) {
      const double shift = (k * 7 % 11) * 0.3;
      list.push_back(Make({{shift, shift + 2.5}, {-shift, 1 - shift * 0.5}}));
    }
    std::vector<borne> scratch(RelaxedIntersectionScratch(list.size()));
    for (int p : {1, n / 2 + 1, n}) {
      box viaVector = Make({{-10, 10}, {-10, 10}});
      RelaxedIntersection(viaVector, p, list);
      box viaSpan = Make({{-10, 10}, {-10, 10}});
      RelaxedIntersection(viaSpan, p, std::span<const box>(list), std::span<borne>(scratch));
      for (int i = 1; i <= 2; ++i) {
        EXPECT_TRUE(SameInterval(viaSpan[i], viaVector[i])) << n << " boxes, p " << p;
      }
    }
    box X = Make({{-10, 10}, {-10, 10}});
    std::vector<borne> tooSmall(RelaxedIntersectionScratch(list.size()) - 1);
    EXPECT_THROW(RelaxedIntersection(X, 1, std::span<const box>(list), std::span<borne>(tooSmall)),
                 std::invalid_argument);
  }
}

// Touching intervals: in order, [0, 1] closes before [1, 2] opens, so no point is covered twice;
// when touching intervals meet, their common point 1 is.
TEST(RelaxedIntersectionOfBoxes, TouchingBoxesMeetOnlyWhenAsked) {
  const std::vector<box> list{Make({{0, 1}}), Make({{1, 2}})};
  std::vector<borne> scratch;
  box inOrder = Make({{0, 2}});
  RelaxedIntersection(inOrder, 2, std::span<const box>(list), scratch, EqualBounds::kInOrder);
  EXPECT_TRUE(IsEmpty(inOrder));
  box meet = Make({{0, 2}});
  RelaxedIntersection(meet, 2, std::span<const box>(list), scratch, EqualBounds::kTouchingMeet);
  EXPECT_TRUE(HasBounds(meet[1], 1, 1));
}

// With touching intervals meeting, every point covered p times by the closed listed intervals,
// tie points included, stays in the result: the sweep is an enclosure.
TEST(RelaxedIntersectionOfBoxes, TouchingMeetEnclosesEveryPointCoveredPTimesTiesIncluded) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> bound(-3, 15);
  std::vector<borne> scratch;
  for (int trial = 0; trial < 2000; ++trial) {
    const int n = 1 + static_cast<int>(rng() % 25);
    std::vector<box> list;
    for (int k = 0; k < n; ++k) {
      const int a = bound(rng);
      const int b = bound(rng);
      list.push_back(Make({interval(a, b)}));
    }
    const int p = 1 + static_cast<int>(rng() % static_cast<unsigned>(n));
    box X = Make({{0, 12}});
    RelaxedIntersection(X, p, std::span<const box>(list), scratch, EqualBounds::kTouchingMeet);
    std::vector<interval> components;
    for (const box& B : list) {
      components.push_back(B[1]);
    }
    // Closed intervals that touch meet there: exactly the brute-force count, ties included.
    ASSERT_TRUE(SameInterval(X[1], CoveredHull(interval(0, 12), p, components)))
        << "trial " << trial;
  }
}

TEST(RelaxedIntersectionOfBoxes, EmptyListEmptiesEveryComponentUnlessPIsZero) {
  box X = Make({{0, 10}, {0, 10}});
  RelaxedIntersection(X, 1, std::vector<box>{});
  EXPECT_TRUE(IsDefaultEmpty(X[1]));
  EXPECT_TRUE(IsDefaultEmpty(X[2]));
  box Y = Make({{0, 10}, {0, 10}});
  RelaxedIntersection(Y, 0, std::vector<box>{});
  EXPECT_TRUE(HasBounds(Y[1], 0, 10));
  EXPECT_TRUE(HasBounds(Y[2], 0, 10));
}

}  // namespace
}  // namespace ordavex
