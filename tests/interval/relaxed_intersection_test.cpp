#include "interval/relaxed_intersection.h"

#include <gtest/gtest.h>

#include <algorithm>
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
        RelaxedCase{"PZeroSpansListedBoundsInsideX", {0, 10}, 0, {{1, 2}, {5, 6}}, {1, 6}},
        RelaxedCase{"PZeroWithoutUpperBoundInsideX", {0, 10}, 0, {{5, 20}}, {}},
        RelaxedCase{"NegativeP", {0, 10}, -3, {{1, 2}}, {1, 2}},
        RelaxedCase{"EmptyList", {0, 10}, 0, {}, {}},
        RelaxedCase{"PointListed", {0, 10}, 1, {{2, 2}}, {2, 2}},
        RelaxedCase{"EmptyListedIntervalTakesNoPart", {0, 10}, 1, {{1, 4}, {}}, {1, 4}},
        RelaxedCase{"EmptyListedIntervalCountsWhenXHoldsMinus999",
                    {-1000, 0},
                    1,
                    {{}, {1, 4}},
                    {-999, -999}},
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

// The sweep written out directly over std::stable_sort: the reference for random lists.
interval Reference(const interval& X, int p, const std::vector<interval>& list) {
  std::vector<borne> b;
  for (const interval& a : list) {
    b.emplace_back(a.inf, 1);
    b.emplace_back(a.sup, -1);
  }
  std::stable_sort(b.begin(), b.end());
  int count = 0;
  bool haveLo = false;
  bool haveHi = false;
  double lo = 0;
  double hi = 0;
  for (const borne& e : b) {
    count += e.side;
    const bool inside = X.inf <= e.value && e.value <= X.sup;
    if (e.side == 1 && count >= p && inside && !haveLo) {
      lo = e.value;
      haveLo = true;
    }
    if (e.side == -1 && count >= p - 1 && inside) {
      hi = e.value;
      haveHi = true;
    }
  }
  if (!haveHi) {
    return interval();
  }
  return interval(haveLo ? lo : X.inf, hi);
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

TEST(RelaxedIntersectionOfIntervals, EnclosesThePointsCoveredPTimesForListsInsideX) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> bound(0, 20);
  for (int trial = 0; trial < 2000; ++trial) {
    const int n = 1 + static_cast<int>(rng() % 25);
    std::vector<interval> list;
    for (int k = 0; k < n; ++k) {
      const int a = bound(rng);
      const int b = bound(rng);
      list.emplace_back(a, b);
    }
    const int p = 1 + static_cast<int>(rng() % static_cast<unsigned>(n));
    interval X(0, 20);
    RelaxedIntersection(X, p, list);
    // Sample between the integer bounds, where no tie can arise.
    for (double v = 0.5; v < 20; v += 1) {
      const auto covering = std::count_if(
          list.begin(), list.end(), [v](const interval& a) { return a.inf < v && v < a.sup; });
      if (covering >= p) {
        ASSERT_TRUE(!X.isEmpty && X.inf < v && v < X.sup) << "trial " << trial << " at " << v;
      }
    }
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
  std::uniform_int_distribution<int> bound(0, 12);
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
    for (double v = 0; v <= 12; v += 0.5) {
      const auto covering = std::count_if(
          list.begin(), list.end(), [v](const box& B) { return B[1].inf <= v && v <= B[1].sup; });
      if (covering >= p) {
        ASSERT_TRUE(!X[1].isEmpty && X[1].inf <= v && v <= X[1].sup)
            << "trial " << trial << " at " << v;
      }
    }
  }
}

TEST(RelaxedIntersectionOfBoxes, EmptyListEmptiesEveryComponent) {
  box X = Make({{0, 10}, {0, 10}});
  RelaxedIntersection(X, 0, std::vector<box>{});
  EXPECT_TRUE(IsDefaultEmpty(X[1]));
  EXPECT_TRUE(IsDefaultEmpty(X[2]));
}

}  // namespace
}  // namespace ordavex
