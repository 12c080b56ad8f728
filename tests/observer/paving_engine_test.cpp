#include "observer/paving_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

namespace ordavex {
namespace {

// A model of the unit disc in the plane: a contraction narrows each coordinate to what the other
// allows, so boxes outside the disc come out empty and boxes across its edge shrink a little at a
// time. The workspace counts the contractions of its slot.
struct DiscWorkspace {
  long calls = 0;
  bool prepared = false;
};

struct DiscModel {
  void Contract(box& b, DiscWorkspace& ws) const {
    ++ws.calls;
    Narrow(b[1], b[2]);
    Narrow(b[2], b[1]);
  }
  static void Narrow(interval& a, const interval& other) {
    if (other.isEmpty) {
      a = interval();
      return;
    }
    const double least = other.inf > 0 ? other.inf : (other.sup < 0 ? -other.sup : 0.0);
    if (least > 1) {
      a = interval();
      return;
    }
    const double r = std::sqrt(1 - least * least);
    a = a & interval(-r, r);
  }
  static double FixedPointStep() { return 1e-3; }
  static int BisectComponent(const box& b) { return WidestComponent(b); }
  static void Prepare(DiscWorkspace& ws, const box&) { ws.prepared = true; }
};

box Box(double x0, double x1, double y0, double y1) {
  box b(2);
  b[1] = interval(x0, x1);
  b[2] = interval(y0, y1);
  return b;
}

void ExpectSameBoxes(const std::vector<box>& a, const std::vector<box>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t k = 0; k < a.size(); ++k) {
    for (int i = 1; i <= 2; ++i) {
      EXPECT_EQ(a[k][i].inf, b[k][i].inf) << k;
      EXPECT_EQ(a[k][i].sup, b[k][i].sup) << k;
    }
  }
}

TEST(PavingEngine, StartBoxesAreTakenInTheirOrderAndEmptyOnesAreLeftOut) {
  // No budget: each start box is contracted and kept, those outside the disc dropped.
  const std::vector<box> starts{Box(0.5, 0.6, -2, 2), box(2), Box(3, 4, 3, 4), Box(-0.2, 0, 0, 5)};
  PavingEngine<DiscWorkspace> engine(1);
  std::vector<box> handed;
  engine.Pave(DiscModel{}, starts, -1, [&](const box& b) { handed.push_back(b); });
  ASSERT_EQ(engine.Kept().size(), 2u);
  ExpectSameBoxes(engine.Kept(), handed);
  EXPECT_EQ(engine.Kept()[0][1].inf, 0.5);
  EXPECT_NEAR(engine.Kept()[0][2].sup, std::sqrt(1 - 0.25), 1e-12);
  EXPECT_EQ(engine.Kept()[1][1].inf, -0.2);
  EXPECT_EQ(engine.Kept()[1][2].sup, 1.0);
  EXPECT_EQ(engine.LastCounts().kept, 2);
  EXPECT_EQ(engine.LastCounts().bisections, 0);
}

TEST(PavingEngine, TheBudgetIsSpentOnTheFirstBoxesOfTheQueue) {
  // Boxes inside the disc do not shrink; with one bisection the first start box is cut, and the
  // second is kept before the halves of the first.
  const std::vector<box> starts{Box(-0.5, 0, -0.5, -0.4), Box(0.1, 0.2, 0.1, 0.2)};
  PavingEngine<DiscWorkspace> engine(1);
  engine.Pave(DiscModel{}, starts, 0, [](const box&) {});
  const std::vector<box>& kept = engine.Kept();
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0][1].inf, 0.1);
  EXPECT_EQ(kept[1][1].inf, -0.5);
  EXPECT_EQ(kept[2][1].sup, 0.0);
  EXPECT_EQ(kept[1][1].sup, kept[2][1].inf);
  EXPECT_EQ(engine.LastCounts().bisections, 1);
  EXPECT_EQ(engine.LastCounts().contractions, 4);
}

TEST(PavingEngine, NoStartBoxCountsNothing) {
  PavingEngine<DiscWorkspace> engine(2);
  const std::vector<box> starts{box(2), Box(5, 6, 5, 6)};
  engine.Pave(DiscModel{}, std::span<const box>(starts.data(), 1), 10,
              [](const box&) { ADD_FAILURE() << "nothing to keep"; });
  EXPECT_TRUE(engine.Kept().empty());
  EXPECT_EQ(engine.LastCounts().contractions, 0);
  // Outside the disc: contracted, emptied, nothing kept.
  engine.Pave(DiscModel{}, starts, 10, [](const box&) { ADD_FAILURE() << "nothing to keep"; });
  EXPECT_TRUE(engine.Kept().empty());
  EXPECT_EQ(engine.LastCounts().contractions, 1);
}

// Several start boxes, some across the edge, some outside, one empty: the parallel paving keeps
// the same boxes in the same order and counts the same as the sequential one, for every budget.
TEST(PavingEngine, ParallelPavingFromSeveralBoxesMatchesTheSequentialOne) {
  const std::vector<box> starts{
      Box(-1.5, 0.3, -1.2, 0.9), Box(0.8, 1.4, -0.3, 0.3),  box(2),
      Box(2, 3, 2, 3),           Box(-0.1, 0.1, 0.95, 1.3), Box(-1, -0.6, -1, -0.6)};
  for (int limit : {-1, 0, 1, 4, 37, 300}) {
    PavingEngine<DiscWorkspace> sequential(1);
    std::vector<box> one;
    sequential.Pave(DiscModel{}, starts, limit, [&](const box& b) { one.push_back(b); });
    ExpectSameBoxes(one, sequential.Kept());
    for (int threads : {2, 4, 8}) {
      SCOPED_TRACE(::testing::Message() << "limit " << limit << ", " << threads << " threads");
      PavingEngine<DiscWorkspace> parallel(threads);
      for (int again = 0; again < 2; ++again) {
        std::vector<box> many;
        parallel.Pave(DiscModel{}, starts, limit, [&](const box& b) { many.push_back(b); });
        ExpectSameBoxes(many, one);
        ExpectSameBoxes(parallel.Kept(), one);
        EXPECT_EQ(parallel.LastCounts().contractions, sequential.LastCounts().contractions);
        EXPECT_EQ(parallel.LastCounts().bisections, sequential.LastCounts().bisections);
        EXPECT_EQ(parallel.LastCounts().kept, sequential.LastCounts().kept);
      }
    }
  }
}

// A model whose contraction never reaches a fixed point: it trims 1 off each end of the first
// component at every call, as a heading of many turns loses pi/2 at each end. It sets `stopAt`,
// when given, at its fifth contraction, whichever thread makes it.
struct EndlessModel {
  std::atomic<bool>* stopAt = nullptr;
  std::atomic<int>* calls = nullptr;

  void Contract(box& b, DiscWorkspace& ws) const {
    ++ws.calls;
    if (stopAt != nullptr && calls->fetch_add(1) + 1 == 5) {
      stopAt->store(true);
    }
    b[1] = interval(b[1].inf + 1, b[1].sup - 1);
  }
  static double FixedPointStep() { return 0.1; }
  static int BisectComponent(const box&) { return 2; }
  static void Prepare(DiscWorkspace& ws, const box&) { ws.prepared = true; }
};

// Every fixed point ends after the cap, with the box contracted that far; the sequential and the
// parallel paving alike.
TEST(PavingEngine, FixedPointStopsAtTheContractionCap) {
  const std::vector<box> starts{Box(-1e12, 1e12, 0, 1)};
  for (int threads : {1, 4}) {
    for (int cap : {1, 50, kMaxContractions}) {
      SCOPED_TRACE(::testing::Message() << threads << " threads, cap " << cap);
      PavingEngine<DiscWorkspace> engine(threads);
      engine.Pave(
          EndlessModel{}, starts, 2, [](const box&) {}, PavingBounds{nullptr, cap});
      // Three bisections of the second component: seven boxes, each contracted `cap` times.
      EXPECT_EQ(engine.LastCounts().contractions, std::int64_t{7} * cap);
      ASSERT_EQ(engine.Kept().size(), 4u);
      EXPECT_EQ(engine.Kept()[0][1].inf, -1e12 + 3 * cap);
    }
  }
}

// Once the stop token is set the paving is abandoned: StepInterrupted, and nothing handed over,
// not even the boxes kept before it was set.
TEST(PavingEngine, StopTokenAbandonsThePaving) {
  const std::vector<box> starts{Box(-1e12, 1e12, 0, 1)};
  for (int threads : {1, 4}) {
    SCOPED_TRACE(::testing::Message() << threads << " threads");
    std::atomic<bool> stop{true};
    PavingEngine<DiscWorkspace> engine(threads);
    EXPECT_THROW(engine.Pave(
                     EndlessModel{}, starts, 40,
                     [](const box&) { ADD_FAILURE() << "a box handed over"; }, PavingBounds{&stop}),
                 StepInterrupted);
    // Set while the paving runs: two contractions for the first box and two for the second,
    // which is kept, then the fifth.
    stop = false;
    std::atomic<int> calls{0};
    EXPECT_THROW(
        engine.Pave(
            EndlessModel{&stop, &calls}, starts, 0,
            [](const box&) { ADD_FAILURE() << "a box handed over"; }, PavingBounds{&stop, 2}),
        StepInterrupted);
    // The engine is fit for the next paving.
    stop = false;
    engine.Pave(
        EndlessModel{}, starts, 0, [](const box&) {}, PavingBounds{&stop, 3});
    EXPECT_EQ(engine.LastCounts().contractions, 9);
    EXPECT_EQ(engine.Kept().size(), 2u);
  }
}

}  // namespace
}  // namespace ordavex
