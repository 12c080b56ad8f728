#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>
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

// A shape one pixel wide or high: the raster paints it (the pen's footprint along its one column
// or row), so the SVG must show it too; a zero-radius SVG ellipse or a zero-width rectangle
// draws nothing.
struct DegenerateCase {
  const char* name;
  bool ellipse;
  QRect corners;  // x1, y1 to x2, y2 as given to the panel
  int penWidth;
  int penStyle;  // 5: no pen
};

void PrintTo(const DegenerateCase& c, std::ostream* os) {
  *os << c.name;
}

// The bounding box of the pixels painted darker than `threshold` in every channel's sum.
QRect PaintedBounds(const QImage& image, int threshold) {
  QRect bounds;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      if (qRed(p) + qGreen(p) + qBlue(p) < threshold) {
        bounds |= QRect(x, y, 1, 1);
      }
    }
  }
  return bounds;
}

// Ellipses, circles and rectangles of zero size in an SVG file, which SVG renderers draw nothing
// for (whatever their stroke).
int ZeroSizeShapes(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    return -1;
  }
  QXmlStreamReader xml(&file);
  int zero = 0;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) {
      continue;
    }
    const auto a = xml.attributes();
    const auto isZero = [&](const char* name) {
      return a.hasAttribute(QLatin1String(name)) && a.value(QLatin1String(name)).toDouble() == 0.0;
    };
    if ((xml.name() == QStringLiteral("ellipse") && (isZero("rx") || isZero("ry"))) ||
        (xml.name() == QStringLiteral("circle") && isZero("r")) ||
        (xml.name() == QStringLiteral("rect") && (isZero("width") || isZero("height")))) {
      ++zero;
    }
  }
  return zero;
}

class DegenerateShapeSvg : public FigurePanelTest,
                           public ::testing::WithParamInterface<DegenerateCase> {};

TEST_P(DegenerateShapeSvg, ShowsWhatTheRasterShows) {
  const DegenerateCase& c = GetParam();
  frame_.Clear();
  figure_.SetPenColour(ordavex::kBlack);
  figure_.SetPenWidth(c.penWidth);
  figure_.SetPenStyle(c.penStyle);
  figure_.SetBrushColour(ordavex::kBlack);
  figure_.SetBrushStyle(0);
  const QRect& k = c.corners;
  if (c.ellipse) {
    figure_.Ellipse(k.left(), k.top(), k.right(), k.bottom());
  } else {
    figure_.Rectangle(k.left(), k.top(), k.right(), k.bottom());
  }
  const QRect raster = PaintedBounds(raster_.Image(), 3 * 128);
  ASSERT_FALSE(raster.isEmpty()) << "the raster paints the shape";

  const QString svg = QString::fromStdString((dir_.Path() / "degenerate.svg").string());
  ASSERT_TRUE(figure_.SaveToFile(svg.toStdString()));
  EXPECT_EQ(ZeroSizeShapes(svg), 0);
  QSvgRenderer renderer(svg);
  ASSERT_TRUE(renderer.isValid());
  QImage rendered(raster_.Image().size(), QImage::Format_RGB32);
  rendered.fill(Qt::white);
  {
    QPainter painter(&rendered);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(rendered.size())));
  }
  const QRect shown = PaintedBounds(rendered, 3 * 128);
  ASSERT_FALSE(shown.isEmpty()) << "the SVG shows nothing";
  // The same pixels, give or take the half pixel a vector outline may spill over.
  EXPECT_LE(std::abs(shown.left() - raster.left()), 1);
  EXPECT_LE(std::abs(shown.right() - raster.right()), 1);
  EXPECT_LE(std::abs(shown.top() - raster.top()), 1);
  EXPECT_LE(std::abs(shown.bottom() - raster.bottom()), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Figure, DegenerateShapeSvg,
    ::testing::Values(
        // The landmark of Image3: a disc of 0.1 with pen width 5, one column wide there.
        DegenerateCase{"DiscOneColumnWideWithAWidePen", true, QRect(QPoint(40, 30), QPoint(41, 32)),
                       5, 0},
        DegenerateCase{"EllipseOneColumnWide", true, QRect(QPoint(40, 20), QPoint(41, 40)), 1, 0},
        DegenerateCase{"EllipseOneRowHigh", true, QRect(QPoint(20, 30), QPoint(60, 31)), 1, 0},
        DegenerateCase{"EllipseOfOnePixel", true, QRect(QPoint(50, 50), QPoint(51, 51)), 1, 0},
        DegenerateCase{"RectangleOneColumnWide", false, QRect(QPoint(41, 20), QPoint(40, 40)), 1,
                       0},
        DegenerateCase{"RectangleOneRowHighWithAWidePen", false,
                       QRect(QPoint(20, 30), QPoint(60, 31)), 3, 0},
        DegenerateCase{"RectangleOneColumnWideWithoutAPen", false,
                       QRect(QPoint(40, 20), QPoint(41, 40)), 1, 5}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
