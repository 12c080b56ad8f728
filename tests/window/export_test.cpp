// Figures out of the window: one panel or the whole reference area, as PNG (1x, 2x) or SVG.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <map>
#include <optional>
#include <ostream>
#include <string>

#include "run/figure_panel.h"
#include "tests/support/svg_elements.h"
#include "tests/window/window_fixture.h"

namespace {

using ordavex::DrawOp;
using ordavex::FigureFormat;
using ordavex::RunState;
using ordavex::TForm1;
using ordavex::testing::SvgCount;
using ordavex::testing::SvgElements;
using ordavex::testing::WindowTest;
using ::testing::IsEmpty;

class ExportTest : public WindowTest {
 protected:
  QString File(const std::string& name) const {
    return QString::fromStdString((scratch_.Path() / name).string());
  }
};

struct PngCase {
  const char* name;
  int panel;
  int scale;
  QSize size;
};

void PrintTo(const PngCase& c, std::ostream* os) {
  *os << c.name;
}

class ExportPng : public ExportTest, public ::testing::WithParamInterface<PngCase> {};

TEST_P(ExportPng, PngHasThePanelsSizeTimesTheScale) {
  const PngCase& c = GetParam();
  auto form = MakeForm();
  ClickAndWait(*form, form->Button1);

  ASSERT_TRUE(form->ExportFigure(c.panel, FigureFormat::kPng, c.scale, File("figure.png")));

  EXPECT_THAT(errors_, IsEmpty());
  const QImage image(File("figure.png"), "PNG");
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), c.size);
  if (c.scale == 1 && c.panel != TForm1::kWholeArea) {
    // The picture on screen, pixel for pixel.
    EXPECT_EQ(image.convertToFormat(QImage::Format_RGB32),
              form->Panels()[static_cast<std::size_t>(c.panel)]->Image());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Window, ExportPng,
    ::testing::Values(PngCase{"ZoomAtOneTimes", 3, 1, {321, 321}},
                      PngCase{"ZoomAtTwoTimes", 3, 2, {642, 642}},
                      PngCase{"CurvesAtTwoTimes", 10, 2, {1602, 386}},
                      PngCase{"WholeAreaAtOneTimes", TForm1::kWholeArea, 1, {1201, 729}},
                      PngCase{"WholeAreaAtTwoTimes", TForm1::kWholeArea, 2, {2402, 1458}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ExportTest, PanelSvgParsesAndHoldsOneElementPerDrawnShape) {
  auto form = MakeForm();
  ClickAndWait(*form, form->Button1);
  // The zoom panel: the paving's boxes, the reference ellipse, the vehicle.
  const std::vector<DrawOp> ops = form->Controller().ShownOps(3);
  int rectangles = 0;
  int ellipses = 0;
  int lines = 0;
  for (const DrawOp& op : ops) {
    const bool area = op.x1 != op.x2 && op.y1 != op.y2;
    const bool point = op.x1 == op.x2 && op.y1 == op.y2;
    rectangles += op.kind == DrawOp::Kind::kRectangle && area ? 1 : 0;
    ellipses += op.kind == DrawOp::Kind::kEllipse && area ? 1 : 0;
    lines += op.kind == DrawOp::Kind::kLine && !point ? 1 : 0;
    // A zero-length line of a wide pen is a dot (the vehicle's outline is 2 pixels wide here).
    ellipses += op.kind == DrawOp::Kind::kLine && point && op.penWidth > 1 ? 1 : 0;
  }
  ASSERT_GT(rectangles, 1);
  ASSERT_GT(lines, 0);

  ASSERT_TRUE(form->ExportFigure(3, FigureFormat::kSvg, 1, File("zoom.svg")));

  const std::map<std::string, int> elements = SvgElements(File("zoom.svg"));
  EXPECT_EQ(SvgCount(elements, "error"), 0);
  EXPECT_EQ(SvgCount(elements, "svg"), 1);
  // One more rectangle: the white background.
  EXPECT_EQ(SvgCount(elements, "rect"), rectangles + 1);
  EXPECT_EQ(SvgCount(elements, "ellipse") + SvgCount(elements, "circle"), ellipses);
  EXPECT_EQ(SvgCount(elements, "polyline"), lines);
}

TEST_F(ExportTest, WholeAreaSvgParsesAndHoldsThePanelsShapes) {
  auto form = MakeForm();
  ClickAndWait(*form, form->Button1);
  ASSERT_TRUE(form->ExportFigure(TForm1::kWholeArea, FigureFormat::kSvg, 1, File("area.svg")));
  const std::map<std::string, int> elements = SvgElements(File("area.svg"));
  EXPECT_EQ(SvgCount(elements, "error"), 0);
  EXPECT_GT(SvgCount(elements, "rect"),
            static_cast<int>(form->Controller().ShownOps(3).size()) / 2);
  EXPECT_GT(SvgCount(elements, "polyline"), 0);
}

TEST_F(ExportTest, ExportDuringARunPausesItFirst) {
  auto form = MakeForm();
  form->SetSpeed(10);
  QTest::mouseClick(form->Button1, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->Controller().LastStep().k >= 2; }));

  ASSERT_TRUE(form->ExportFigure(9, FigureFormat::kSvg, 1, File("track.svg")));

  EXPECT_EQ(form->Controller().State(), RunState::kPaused);
  EXPECT_EQ(SvgCount(SvgElements(File("track.svg")), "error"), 0);
  form->Controller().Stop();
}

// Ctrl+E at step k exports step k: the run pauses before the dialog asks what to export, not
// once the file is chosen.
TEST_F(ExportTest, ExportCommandPausesTheRunTheMomentItIsChosen) {
  auto form = MakeForm();
  form->SetSpeed(10);
  QTest::mouseClick(form->Button1, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->Controller().LastStep().k >= 2; }));
  const int chosen = form->Controller().LastStep().k;
  std::optional<RunState> whileAsked;
  int stepWhileAsked = 0;
  // Answers the dialog once it is up.
  QTimer answer;
  answer.setInterval(10);
  QObject::connect(&answer, &QTimer::timeout, form.get(), [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr || whileAsked) {
      return;
    }
    whileAsked = form->Controller().State();
    QTest::qWait(300);
    stepWhileAsked = form->Controller().LastStep().k;
    dialog->close();
  });
  answer.start();

  form->exportAction->trigger();

  ASSERT_TRUE(whileAsked.has_value());
  EXPECT_EQ(*whileAsked, RunState::kPaused);
  // At most the step under way when the command came.
  EXPECT_LE(stepWhileAsked, chosen + 1);
  EXPECT_EQ(form->Controller().State(), RunState::kPaused);
  form->Controller().Stop();
}

TEST_F(ExportTest, UnwritableFigureIsReportedWithTheReason) {
  auto form = MakeForm();
  EXPECT_FALSE(form->ExportFigure(0, FigureFormat::kPng, 1, File("missing/figure.png")));
  EXPECT_FALSE(form->ExportFigure(0, FigureFormat::kSvg, 1, File("missing/figure.svg")));
  // A full file system shows only when the bytes are written.
  EXPECT_FALSE(form->ExportFigure(0, FigureFormat::kPng, 2, "/dev/full"));
  EXPECT_FALSE(form->ExportFigure(TForm1::kWholeArea, FigureFormat::kSvg, 1, "/dev/full"));
  ASSERT_EQ(errors_.size(), 4U);
  EXPECT_THAT(errors_[0], ::testing::HasSubstr("missing/figure.png: No such file or directory"));
  EXPECT_THAT(errors_[1], ::testing::HasSubstr("missing/figure.svg: No such file or directory"));
  EXPECT_THAT(errors_[2], ::testing::HasSubstr("/dev/full: No space left on device"));
  EXPECT_THAT(errors_[3], ::testing::HasSubstr("/dev/full: No space left on device"));
}

}  // namespace
