// Once a raster panel exists, drawing into it must not allocate: every shape of every step of a
// watched replay goes through it.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <vector>

#include "run/layout.h"
#include "run/qt_panel.h"
#include "run/scenario_app.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/scratch_dir.h"

namespace ordavex {
namespace {

using testing::Allocations;
using testing::AllocationsDuring;
using testing::ScratchDir;

// Every kind of call the panel takes, with the brush and pen styles and the usual pen widths,
// shapes inside, across and far outside the picture.
void DrawEverything(QtPanel& panel) {
  const int w = panel.ClientWidth();
  const int h = panel.ClientHeight();
  for (int brushStyle = 0; brushStyle <= 8; ++brushStyle) {
    for (int penStyle = 0; penStyle <= 6; ++penStyle) {
      for (int penWidth : {1, 2, 5, 16}) {
        panel.SetBrushStyle(brushStyle);
        panel.SetPenStyle(penStyle);
        panel.SetPenWidth(penWidth);
        panel.SetBrushColour(kSilver);
        panel.SetPenColour(kGrey);
        panel.Rectangle(3, 4, w / 2, h / 3);
        panel.Rectangle(-40, -40, w + 40, h + 40);
        panel.Ellipse(w / 4, h / 4, w - 2, h - 3);
        panel.Ellipse(-900, -20, 5, h + 900);
        panel.Ellipse(1 << 20, 1 << 20, 1 << 21, 1 << 21);
        panel.MoveTo(-10, 5);
        panel.LineTo(w + 10, h - 5);
        panel.LineTo(w / 2, -30);
        panel.LineTo(w / 2, -30);
        // A clear, as a frame makes it.
        panel.SetBrushColour(kWhite);
        panel.SetPenColour(kWhite);
        panel.Rectangle(0, 0, w, h);
        panel.Refresh();
      }
    }
  }
}

TEST(PanelAllocation, NoneWhileDrawingOnceThePanelExists) {
  for (const PanelGeometry& g : kPanelLayout) {
    QtPanel panel(g.width, g.height);
    int refreshes = 0;
    panel.SetRefreshCallback([&refreshes] { ++refreshes; });
    EXPECT_EQ(AllocationsDuring([&] { DrawEverything(panel); }), 0) << g.name;
    EXPECT_GT(refreshes, 0);
  }
}

TEST(PanelAllocation, ACopyOfThePictureKeepsItsPixelsWhenThePanelDrawsOn) {
  QtPanel panel(20, 10);
  const QImage before = panel.Image();
  panel.SetBrushColour(kBlack);
  panel.Rectangle(0, 0, 20, 10);
  EXPECT_EQ(before.pixel(5, 5), qRgb(255, 255, 255));
  EXPECT_EQ(panel.Image().pixel(5, 5), qRgb(0, 0, 0));
}

struct StopReplay {};

TEST(DrawnReplayAllocation, NoneInTheStepsOnceTheWindowsAreFull) {
  ScratchDir dir;
  const std::filesystem::path data = std::filesystem::path(ORDAVEX_SOURCE_DIR) / "data";
  dir.Write("data1.txt", ScratchDir::Read(data / "data1.txt"));
  dir.Write("observer.txt", ScratchDir::Read(data / "observer.txt"));
  LayoutRasters rasters;
  ScenarioApp app(rasters.panels, nullptr);
  ASSERT_TRUE(app.StartupError().empty());
  app.SetThreads(1);
  // From twice the window on (the paving's lists have grown to their size by then) to step 150.
  const int from = 2 * app.obs.m;
  constexpr int kLast = 150;
  long atFrom = -1;
  long atLast = -1;
  try {
    app.RunScenarioCommand(1, [&](int k, const StepOutcome&) {
      if (k == from) {
        atFrom = Allocations();
      } else if (k == kLast) {
        atLast = Allocations();
        throw StopReplay{};
      }
    });
  } catch (const StopReplay&) {
  }
  ASSERT_GE(atFrom, 0);
  ASSERT_GE(atLast, 0);
  EXPECT_EQ(atLast - atFrom, 0);
}

}  // namespace
}  // namespace ordavex
