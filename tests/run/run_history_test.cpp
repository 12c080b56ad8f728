#include <gtest/gtest.h>

#include <memory>

#include "run/layout.h"
#include "run/run_history.h"
#include "run/scenario_app.h"
#include "tests/support/fixtures.h"
#include "tests/support/scratch_dir.h"

namespace ordavex {
namespace {

using testing::ScratchDir;
using testing::SettingsText;
using testing::StraightLineScenario;

// What a window shows of a raster: its picture at the latest refresh.
class ShownPanel final : public Panel {
 public:
  explicit ShownPanel(QtPanel& raster) : raster_(raster), shown_(raster.Image()) {}
  const QImage& Shown() const { return shown_; }

  int ClientWidth() const override { return raster_.ClientWidth(); }
  int ClientHeight() const override { return raster_.ClientHeight(); }
  void SetPenColour(Colour c) override { raster_.SetPenColour(c); }
  void SetPenWidth(int w) override { raster_.SetPenWidth(w); }
  void SetPenStyle(int style) override { raster_.SetPenStyle(style); }
  void SetBrushColour(Colour c) override { raster_.SetBrushColour(c); }
  void SetBrushStyle(int style) override { raster_.SetBrushStyle(style); }
  void Rectangle(int x1, int y1, int x2, int y2) override { raster_.Rectangle(x1, y1, x2, y2); }
  void Ellipse(int x1, int y1, int x2, int y2) override { raster_.Ellipse(x1, y1, x2, y2); }
  void MoveTo(int x, int y) override { raster_.MoveTo(x, y); }
  void LineTo(int x, int y) override { raster_.LineTo(x, y); }
  void Refresh() override { shown_ = raster_.Image(); }
  SaveResult SaveToFile(const std::string& fileName) override {
    return raster_.SaveToFile(fileName);
  }

 private:
  QtPanel& raster_;
  QImage shown_;
};

// Eleven rasters as the window has them, the panels in front of them, an application drawing
// into them, and, when recording, the history in front of it all.
struct Rig {
  explicit Rig(bool record, int snapshotEvery = 7) {
    std::array<QtPanel*, kFrameCount> rasterPointers{};
    std::array<Panel*, kFrameCount> front{};
    for (std::size_t i = 0; i < kFrameCount; ++i) {
      rasters[i] = std::make_unique<QtPanel>(kPanelLayout[i].width, kPanelLayout[i].height);
      shown[i] = std::make_unique<ShownPanel>(*rasters[i]);
      rasterPointers[i] = rasters[i].get();
      front[i] = shown[i].get();
    }
    if (record) {
      history = std::make_unique<RunHistory>(rasterPointers, front, snapshotEvery);
      front = history->Panels();
    }
    app = std::make_unique<ScenarioApp>(front, &memo);
    app->SetThreads(1);
  }

  std::array<QImage, kFrameCount> Shown() const {
    std::array<QImage, kFrameCount> images;
    for (std::size_t i = 0; i < kFrameCount; ++i) {
      images[i] = shown[i]->Shown();
    }
    return images;
  }

  struct Stop {};

  // Runs scenario 1 to the end, recording every step; or stops after step `stopAfter`.
  void Run(bool continuous, int stopAfter = -1) {
    app->continuous = continuous;
    if (history) {
      history->BeginRun();
    }
    try {
      app->RunScenarioCommand(1, [&](int k, const StepOutcome& outcome) {
        if (history) {
          history->EndStep({app->ctx.t, app->obs.bk, memo.Text(), outcome.paving,
                            DescribeStep(app->obs, app->ctx, app->data, k, outcome)});
        }
        if (k == stopAfter) {
          throw Stop{};
        }
      });
    } catch (const Stop&) {
    }
  }

  StringSink memo;
  std::array<std::unique_ptr<QtPanel>, kFrameCount> rasters;
  std::array<std::unique_ptr<ShownPanel>, kFrameCount> shown;
  std::unique_ptr<RunHistory> history;
  std::unique_ptr<ScenarioApp> app;
};

class RunHistoryTest : public ::testing::TestWithParam<bool> {
 protected:
  RunHistoryTest() {
    dir.Write("observer.txt", SettingsText(4, 1, 3));
    dir.Write("data1.txt", StraightLineScenario(126, 0.1, {30, 31, 77}));
  }

  // The view of step k is, panel by panel, what a run stopped after step k shows.
  static void ExpectSameAsStopped(const Rig& recorded, const Rig& stopped, int k) {
    const std::array<QImage, kFrameCount> view = recorded.history->Pictures(k);
    const std::array<QImage, kFrameCount> truth = stopped.Shown();
    for (std::size_t i = 0; i < kFrameCount; ++i) {
      EXPECT_TRUE(view[i] == truth[i]) << kPanelLayout[i].name << " differs at step " << k;
    }
    if (k > 0) {
      EXPECT_EQ(recorded.history->Entry(k).memo, stopped.memo.Text()) << k;
      EXPECT_EQ(recorded.history->Entry(k).bk, stopped.app->obs.bk) << k;
    }
  }

  ScratchDir dir;
};

TEST_P(RunHistoryTest, ViewOfAStepIsWhatARunStoppedAfterItShows) {
  const bool continuous = GetParam();
  Rig recorded(true);
  recorded.Run(continuous);
  ASSERT_EQ(recorded.history->Steps(), 123);
  // The first steps (windows filling, first estimate), a snapshot step and its neighbours, a
  // shown step without "Continuous", an outlier burst, the last step.
  for (int k : {0, 1, 3, 4, 5, 7, 8, 31, 50, 100, 101, 122, 123}) {
    Rig stopped(false);
    stopped.Run(continuous, k == 0 ? 0 : k);
    if (k == 0) {
      Rig fresh(false);
      ExpectSameAsStopped(recorded, fresh, 0);
      continue;
    }
    ExpectSameAsStopped(recorded, stopped, k);
  }
}

TEST_P(RunHistoryTest, SecondRunStartsFromWhatTheFirstLeftOnThePanels) {
  // The time plots and the curve panel are never cleared: a second run draws over the first.
  const bool continuous = GetParam();
  Rig recorded(true);
  recorded.Run(!continuous);
  recorded.Run(continuous);
  for (int k : {0, 2, 60, 123}) {
    Rig stopped(false);
    stopped.Run(!continuous);
    if (k > 0) {
      stopped.Run(continuous, k);
    }
    ExpectSameAsStopped(recorded, stopped, k);
  }
}

INSTANTIATE_TEST_SUITE_P(Display, RunHistoryTest, ::testing::Bool(), [](const auto& row) {
  return row.param ? "Continuous" : "EveryFiftiethStep";
});

TEST(RunHistoryEntryTest, EntriesKeepTheFactsOfEachStep) {
  ScratchDir dir;
  dir.Write("observer.txt", SettingsText(4, 1, 3));
  dir.Write("data1.txt", StraightLineScenario(20, 0.1, {9}));
  Rig recorded(true, 3);
  recorded.Run(true);
  ASSERT_EQ(recorded.history->Steps(), 17);
  EXPECT_FALSE(recorded.history->Entry(3).facts.ran);
  const StepEntry e = recorded.history->Entry(10);
  EXPECT_EQ(e.facts.k, 10);
  EXPECT_TRUE(e.facts.estimated);
  EXPECT_GE(e.paving.kept, 1);
  ASSERT_EQ(e.facts.bearings.size(), 4u);
  EXPECT_EQ(e.facts.bearings[2].step, 9);
  EXPECT_TRUE(e.facts.bearings[2].flagged);
  EXPECT_GT(recorded.history->Bytes(), 0u);
  EXPECT_THROW(recorded.history->Entry(18), std::out_of_range);
}

}  // namespace
}  // namespace ordavex
