// Once a run is under way, contractions and pavings must not allocate.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "observer/cache_lines.h"
#include "observer/contractor.h"
#include "observer/paving.h"
#include "tests/observer/estimator_fixture.h"
#include "tests/support/allocation_counter.h"

namespace ordavex {
namespace {

using namespace testing;

TEST(Allocations, NoneInRepeatedContractionsOnceTheWorkspaceIsSized) {
  observer obs(Settings(20, 3), 0.9);
  FillWindows(obs, 20);
  ContractWorkspace ws;
  box X = StartBox();
  ContractMeasurements(obs, kDt, kLandmark, X, ws);
  ASSERT_FALSE(IsEmpty(X));

  const long before = Allocations();
  for (int i = 0; i < 10; ++i) {
    box Y = StartBox();
    ContractMeasurements(obs, kDt, kLandmark, Y, ws);
    interval x = Y[1], y = Y[2], th = Y[3], b = obs.bearingWindow[0];
    ContractBearing(x, y, th, b, kLandmark);
    interval x1, y1, th1, v1;
    PredictForward(x1, y1, th1, v1, x, y, th, Y[4], 0.1, 0.2, kDt);
    PredictBackward(x1, y1, th1, v1, x, y, th, Y[4], 0.1, 0.2, kDt);
  }
  EXPECT_EQ(Allocations() - before, 0);
}

// The arrays of the paving's workspaces: each on whole cache-line spans of its own, however long,
// and counted like any other allocation.
TEST(Allocations, CacheLineVectorsShareNoLineAndAreCounted) {
  const long before = Allocations();
  std::vector<CacheLineVector<interval>> arrays;
  std::vector<std::vector<char>> between;
  arrays.reserve(6);
  for (std::size_t n : {1, 5, 6, 11, 16, 33}) {
    arrays.emplace_back(n);
    between.emplace_back(n * 3, 'x');  // ordinary blocks in between, as other code makes them
  }
  EXPECT_GE(Allocations() - before, 13);  // the list, 6 arrays and 6 ordinary blocks
  for (std::size_t a = 0; a < arrays.size(); ++a) {
    const auto begin = reinterpret_cast<std::uintptr_t>(arrays[a].data());
    const auto end = begin + arrays[a].size() * sizeof(interval);
    EXPECT_EQ(begin % kCacheLineSpan, 0U) << a;
    for (std::size_t b = 0; b < arrays.size(); ++b) {
      const auto other = reinterpret_cast<std::uintptr_t>(arrays[b].data());
      if (b != a && other > begin) {
        // The next array starts beyond the span that holds this one's last byte.
        EXPECT_GE(other, (end + kCacheLineSpan - 1) / kCacheLineSpan * kCacheLineSpan) << a;
      }
    }
    for (const std::vector<char>& block : between) {
      const auto start = reinterpret_cast<std::uintptr_t>(block.data());
      EXPECT_FALSE(start >= begin &&
                   start < (end + kCacheLineSpan - 1) / kCacheLineSpan * kCacheLineSpan)
          << "an ordinary block inside the spans of array " << a;
    }
  }
}

TEST(Allocations, NoneInASequentialPavingAfterTheFirst) {
  observer obs(Settings(10, 2), 0.9);
  FillWindows(obs, 10);
  ScenarioContext ctx = Context();
  Paver paver(1);
  const box first = paver.Pave(obs, ctx, StartBox(), 60);
  ASSERT_FALSE(IsEmpty(first));

  const box X0 = StartBox();
  const long before = Allocations();
  const box again = paver.Pave(obs, ctx, X0, 60);
  EXPECT_EQ(Allocations() - before, 0);
  EXPECT_EQ(again[1].inf, first[1].inf);
}

TEST(Allocations, NoneInParallelPavingsAfterTheFirst) {
  observer obs(Settings(10, 2), 0.9);
  FillWindows(obs, 10);
  ScenarioContext ctx = Context();
  Paver paver(4);
  const box first = paver.Pave(obs, ctx, StartBox(), 60);
  ASSERT_FALSE(IsEmpty(first));

  // The first paving starts the workers and sizes their workspaces; after it, the pavings
  // (some 120 contractions each) allocate nothing, on any thread.
  const box X0 = StartBox();
  const long before = Allocations();
  for (int i = 0; i < 20; ++i) {
    const box again = paver.Pave(obs, ctx, X0, 60);
    ASSERT_EQ(again[1].inf, first[1].inf);
  }
  EXPECT_EQ(Allocations() - before, 0);
}

}  // namespace
}  // namespace ordavex
