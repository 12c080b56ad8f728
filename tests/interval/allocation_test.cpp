// Counts heap allocations made through operator new, to check that the estimator's hot paths
// (copying state boxes, repeated relaxed intersections) do not allocate.
#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "interval/box.h"
#include "interval/relaxed_intersection.h"
#include "tests/support/allocation_counter.h"

namespace ordavex {
namespace {

using testing::AllocationsDuring;

box StateBox(int n) {
  box X(n);
  for (int i = 1; i <= n; ++i) {
    X[i] = interval(i, i + 1);
  }
  return X;
}

TEST(BoxAllocation, CopyingAFourComponentBoxDoesNotAllocate) {
  const box X = StateBox(4);
  box target(2);
  box L;
  box R;
  EXPECT_EQ(AllocationsDuring([&] {
              box copy(X);
              target = copy;
              Bisect(X, L, R);
            }),
            0);
}

TEST(BoxAllocation, CopyingAWiderBoxAllocates) {
  const box X = StateBox(5);
  EXPECT_GE(AllocationsDuring([&] {
              box copy(X);
              EXPECT_EQ(copy.Size(), 5);
            }),
            1);
}

TEST(RelaxedIntersectionAllocation, SpanFormDoesNotAllocateOnceScratchHasCapacity) {
  for (int n : {3, 20, 40}) {
    std::vector<interval> list;
    for (int k = 0; k < n; ++k) {
      list.emplace_back(k * 0.1, k * 0.1 + 2);
    }
    std::vector<borne> scratch;
    interval X(0, 10);
    RelaxedIntersection(X, 2, std::span<const interval>(list), scratch);
    EXPECT_EQ(AllocationsDuring([&] {
                for (int p = 0; p < n; ++p) {
                  interval Y(0, 10);
                  RelaxedIntersection(Y, p, std::span<const interval>(list), scratch);
                }
              }),
              0)
        << n;
  }
}

}  // namespace
}  // namespace ordavex
