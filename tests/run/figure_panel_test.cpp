#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <map>
#include <string>

#include "draw/repere.h"
#include "interval/box.h"
#include "run/figure_panel.h"
#include "run/qt_panel.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/svg_elements.h"

namespace {

using ordavex::DrawOp;
using ordavex::FigurePanel;
using ordavex::QtPanel;
using ordavex::Repere;
using ordavex::testing::ScratchDir;
using ordavex::testing::SvgCount;
using ordavex::testing::SvgElements;

ordavex::box Box(double x0, double x1, double y0, double y1) {
  ordavex::box b(2);
  b[1] = ordavex::interval(x0, x1);
  b[2] = ordavex::interval(y0, y1);
  return b;
}

class FigurePanelTest : public ::testing::Test {
 protected:
  FigurePanelTest() : raster_(100, 80), figure_(&raster_), frame_(&figure_, 0, 10, 0, 8) {}

  ScratchDir dir_;
  QtPanel raster_;
  FigurePanel figure_;
  Repere frame_;
};

TEST_F(FigurePanelTest, SvgHoldsOneElementPerBoxLineAndEllipseAndParsesAsXml) {
  frame_.Clear();
  for (int i = 0; i < 5; ++i) {
    frame_.DrawBox(Box(i, i + 0.5, 1, 2), ordavex::kSilver, ordavex::kGrey, 0, 1);
  }
  // Hatched boxes too: their patterns go to <defs>, the boxes stay one element each.
  frame_.DrawBox(Box(1, 3, 4, 6), 0x000000FF, ordavex::kBlack, 6, 1);
  frame_.DrawLine(0, 0, 10, 8, ordavex::kBlack, 0, 1);
  frame_.DrawDisc(5, 4, 1, ordavex::kBlack, ordavex::kBlack, 1);

  ASSERT_TRUE(figure_.SaveToFile((dir_.Path() / "figure.svg").string()));

  const std::map<std::string, int> elements =
      SvgElements(QString::fromStdString((dir_.Path() / "figure.svg").string()));
  const auto count = [&](const char* name) { return SvgCount(elements, name); };
  EXPECT_EQ(count("error"), 0);
  // The white background, the clear and the six boxes.
  EXPECT_EQ(count("rect"), 1 + 1 + 6);
  EXPECT_EQ(count("polyline"), 1);
  // Qt writes a round ellipse as a circle.
  EXPECT_EQ(count("ellipse") + count("circle"), 1);
}

TEST_F(FigurePanelTest, ClearDropsWhatItCoversAndRefreshKeepsWhatWasShown) {
  frame_.DrawBox(Box(1, 2, 1, 2), ordavex::kSilver, ordavex::kGrey, 0, 1);
  frame_.Refresh();
  ASSERT_EQ(figure_.RefreshedOps().size(), 1U);

  frame_.Clear();
  frame_.DrawBox(Box(3, 4, 3, 4), ordavex::kSilver, ordavex::kGrey, 0, 1);
  frame_.DrawBox(Box(5, 6, 3, 4), ordavex::kSilver, ordavex::kGrey, 0, 1);

  const std::vector<DrawOp> ops = figure_.Ops();
  ASSERT_EQ(ops.size(), 3U);
  EXPECT_EQ(ops[0].brushColour, ordavex::kWhite);
  EXPECT_EQ(ops[0].x2, 100);
  EXPECT_EQ(figure_.RefreshedOps().size(), 1U);
  frame_.Refresh();
  EXPECT_EQ(figure_.RefreshedOps().size(), 3U);
}

TEST_F(FigurePanelTest, FileFormatFollowsTheExtension) {
  frame_.Clear();
  frame_.DrawBox(Box(1, 4, 1, 4), 0x0000FF00, ordavex::kBlack, 0, 2);
  const std::string png = (dir_.Path() / "f.png").string();
  const std::string bmp = (dir_.Path() / "f.bmp").string();
  const std::string other = (dir_.Path() / "f.bin").string();
  ASSERT_TRUE(figure_.SaveToFile(png));
  ASSERT_TRUE(figure_.SaveToFile(bmp));
  ASSERT_TRUE(figure_.SaveToFile(other));

  EXPECT_EQ(ScratchDir::Read(png).substr(1, 3), "PNG");
  EXPECT_EQ(QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32),
            raster_.Image());
  const std::string rasterBmp = (dir_.Path() / "raster.bmp").string();
  ASSERT_TRUE(raster_.SaveToFile(rasterBmp));
  EXPECT_EQ(ScratchDir::Read(bmp), ScratchDir::Read(rasterBmp));
  EXPECT_EQ(ScratchDir::Read(other), ScratchDir::Read(rasterBmp));
  EXPECT_FALSE(figure_.SaveToFile((dir_.Path() / "missing" / "f.svg").string()));
}

}  // namespace
