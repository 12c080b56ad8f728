#include <gtest/gtest.h>

#include <limits>

#include "observer/paving.h"
#include "tests/observer/estimator_fixture.h"
#include "tests/support/recording_panel.h"

namespace ordavex {
namespace {

using namespace testing;

class PavingTest : public ::testing::Test {
 protected:
  PavingTest() {
    ctx.frames[0] = Repere(&whole, -5, 25, -10, 20);
    ctx.frames[3] = Repere(&zoom, -20, 20, -20, 20);
    ctx.showStep = true;
  }

  static box Start() { return StartBox(); }

  observer Filled(int m, int q, int limit) const {
    observer obs(Settings(m, q, limit), 0.9);
    FillWindows(obs, m);
    return obs;
  }

  RecordingPanel whole;
  RecordingPanel zoom{321, 321};
  ScenarioContext ctx = Context();
};

TEST_F(PavingTest, EmptyStateIsReturnedAsItIsWithoutDrawing) {
  const observer obs = Filled(3, 1, 5);
  box X0 = Start();
  X0[2] = interval();
  const box result = Pave(obs, ctx, X0, 5);
  EXPECT_EQ(result.Size(), 4);
  EXPECT_TRUE(IsEmpty(result));
  EXPECT_TRUE(whole.Calls().empty());
}

TEST_F(PavingTest, BudgetGivesLimitPlusOneBisectionsAndKeepsTheRest) {
  // A bearing that allows every direction: the contractor narrows nothing and empties nothing,
  // so every bisection adds exactly one kept box and the hull is the start box again.
  for (int limit : {-3, -1, 0, 1, 6}) {
    observer obs = Filled(1, 0, limit);
    obs.bearingWindow[0] = interval(-4, 4);
    whole.ClearLog();
    const box result = Pave(obs, ctx, Start(), limit);
    const std::size_t bisections = static_cast<std::size_t>(limit < 0 ? 0 : limit + 1);
    EXPECT_EQ(whole.Count(CallKind::Rectangle), bisections + 1) << limit;
    for (int i = 1; i <= 4; ++i) {
      EXPECT_EQ(result[i].inf, Start()[i].inf) << limit;
      EXPECT_EQ(result[i].sup, Start()[i].sup) << limit;
    }
  }
}

TEST_F(PavingTest, CountsFollowTheBudget) {
  // The contractor moves nothing here, so each box is contracted once: the boxes handled are the
  // start box and both halves of every bisection.
  for (int limit : {-3, -1, 0, 1, 6}) {
    observer obs = Filled(1, 0, limit);
    obs.bearingWindow[0] = interval(-4, 4);
    PavingCounts counts;
    Pave(obs, ctx, Start(), limit, &counts);
    const int bisections = limit < 0 ? 0 : limit + 1;
    EXPECT_EQ(counts.bisections, bisections) << limit;
    EXPECT_EQ(counts.kept, bisections + 1) << limit;
    EXPECT_EQ(counts.contractions, 1 + 2 * bisections) << limit;
  }
}

TEST_F(PavingTest, CountsOfARealWindowStayWithinTheBudgetAndMatchTheKeptBoxes) {
  for (int limit : {0, 3, 20}) {
    const observer obs = Filled(3, 1, limit);
    whole.ClearLog();
    PavingCounts counts;
    Pave(obs, ctx, Start(), limit, &counts);
    EXPECT_LE(counts.bisections, limit + 1) << limit;
    EXPECT_LE(counts.kept, 1 + 2 * (limit + 1)) << limit;
    EXPECT_GE(counts.contractions, 1 + 2 * counts.bisections) << limit;
    EXPECT_EQ(whole.Count(CallKind::Rectangle), static_cast<std::size_t>(counts.kept)) << limit;
  }
}

TEST_F(PavingTest, EmptyStartCountsNothing) {
  const observer obs = Filled(3, 1, 5);
  box X0 = Start();
  X0[3] = interval();
  PavingCounts counts{7, 7, 7};
  Pave(obs, ctx, X0, 5, &counts);
  EXPECT_EQ(counts.contractions, 0);
  EXPECT_EQ(counts.bisections, 0);
  EXPECT_EQ(counts.kept, 0);
}

TEST_F(PavingTest, RealWindowKeepsTheTruth) {
  for (int limit : {-1, 0, 3, 20}) {
    const observer obs = Filled(3, 1, limit);
    const box result = Pave(obs, ctx, Start(), limit);
    ASSERT_FALSE(IsEmpty(result)) << limit;
    EXPECT_TRUE(Contains(result, 2 * kDt, 0, 0, 1)) << limit;
  }
}

TEST_F(PavingTest, KeptBoxesAreDrawnSilverWithAGreyOutlineInBothFrames) {
  const observer obs = Filled(3, 1, 2);
  const box result = Pave(obs, ctx, Start(), 2);
  ASSERT_FALSE(IsEmpty(result));
  ASSERT_GE(whole.Count(CallKind::Rectangle), 1u);
  EXPECT_EQ(whole.Count(CallKind::Rectangle), zoom.Count(CallKind::Rectangle));
  for (const Call& c : whole.Calls(CallKind::Rectangle)) {
    EXPECT_EQ(c.state.brushColour, kSilver);
    EXPECT_EQ(c.state.penColour, kGrey);
    EXPECT_EQ(c.state.penWidth, 1);
    EXPECT_EQ(c.state.brushStyle, kSolid);
  }
}

TEST_F(PavingTest, HiddenStepsGiveTheSameResultWithoutDrawing) {
  const observer obs = Filled(4, 1, 6);
  const box shown = Pave(obs, ctx, Start(), 6);
  ctx.showStep = false;
  whole.ClearLog();
  zoom.ClearLog();
  const box hidden = Pave(obs, ctx, Start(), 6);
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(shown[i].inf, hidden[i].inf);
    EXPECT_EQ(shown[i].sup, hidden[i].sup);
  }
  EXPECT_TRUE(whole.Calls().empty());
  EXPECT_TRUE(zoom.Calls().empty());
}

TEST_F(PavingTest, ContractorEmptyingEveryBoxGivesDimensionZero) {
  observer obs = Filled(2, 0, 4);
  obs.bearingWindow[0] = interval(-1.02, -0.98);
  const box result = Pave(obs, ctx, Start(), 4);
  EXPECT_EQ(result.Size(), 0);
  EXPECT_TRUE(IsEmpty(result));
  EXPECT_TRUE(whole.Calls().empty());
}

// A budget of the largest int is accepted; unused, it must cost no memory up front (reserving
// 2 bisectionLimit + 3 boxes would ask for hundreds of gigabytes).
TEST_F(PavingTest, HugeBudgetThatIsNotUsedCostsNothing) {
  observer obs = Filled(2, 0, std::numeric_limits<int>::max());
  obs.bearingWindow[0] = interval(-1.02, -0.98);
  for (int threads : {1, 2}) {
    Paver paver(threads);
    box result;
    ASSERT_NO_THROW(result = paver.Pave(obs, ctx, Start(), std::numeric_limits<int>::max()));
    EXPECT_TRUE(IsEmpty(result));
  }
}

TEST_F(PavingTest, ParallelPavingMatchesTheSequentialOneBitForBitAndDrawsInTheSameOrder) {
  // Budgets below, at and far above what the threads can share; one or two outliers, so that
  // some halves are emptied and the queue ranks fall below the tree indices.
  for (int outliers : {1, 2}) {
    observer obs = Filled(6, 2, 40);
    obs.bearingWindow[2] = interval(2.0, 2.04);
    if (outliers == 2) {
      obs.bearingWindow[4] = interval(-1.0, -0.96);
    }
    for (int limit : {0, 1, 5, 40, 200}) {
      whole.ClearLog();
      Paver sequential(1);
      const box one = sequential.Pave(obs, ctx, Start(), limit);
      const std::vector<Call> oneCalls = whole.Calls();
      for (int threads : {2, 4, 8}) {
        SCOPED_TRACE(::testing::Message()
                     << outliers << " outliers, limit " << limit << ", " << threads << " threads");
        whole.ClearLog();
        Paver parallel(threads);
        const box many = parallel.Pave(obs, ctx, Start(), limit);
        EXPECT_EQ(parallel.LastCounts().contractions, sequential.LastCounts().contractions);
        EXPECT_EQ(parallel.LastCounts().bisections, sequential.LastCounts().bisections);
        EXPECT_EQ(parallel.LastCounts().kept, sequential.LastCounts().kept);
        ASSERT_EQ(many.Size(), one.Size());
        for (int i = 1; i <= one.Size(); ++i) {
          EXPECT_EQ(many[i].inf, one[i].inf);
          EXPECT_EQ(many[i].sup, one[i].sup);
        }
        const std::vector<Call> manyCalls = whole.Calls();
        ASSERT_EQ(manyCalls.size(), oneCalls.size());
        for (std::size_t c = 0; c < oneCalls.size(); ++c) {
          EXPECT_EQ(manyCalls[c].args, oneCalls[c].args) << c;
        }
        // A second paving with the same Paver reuses its nodes.
        const box again = parallel.Pave(obs, ctx, Start(), limit);
        ASSERT_EQ(again.Size(), one.Size());
        for (int i = 1; i <= one.Size(); ++i) {
          EXPECT_EQ(again[i].inf, one[i].inf);
          EXPECT_EQ(again[i].sup, one[i].sup);
        }
      }
    }
  }
}

}  // namespace
}  // namespace ordavex
