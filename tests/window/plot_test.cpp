// The plot component: round ticks and their labels, the data ranges, the mapping, zoom and pan,
// and the exported files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "window/plot.h"
#include "window/plot_axis.h"

namespace ordavex {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct TickCase {
  const char* name;
  PlotRange range;
  int most;
  std::vector<double> values;
};

void PrintTo(const TickCase& c, std::ostream* os) {
  *os << c.name;
}

class NiceTicksTest : public ::testing::TestWithParam<TickCase> {};

TEST_P(NiceTicksTest, RoundValuesInsideTheRange) {
  const TickCase& c = GetParam();
  const AxisTicks ticks = NiceTicks(c.range, c.most);
  EXPECT_EQ(ticks.values, c.values);
  EXPECT_LE(static_cast<int>(ticks.values.size()), c.most);
}

INSTANTIATE_TEST_SUITE_P(
    Axis, NiceTicksTest,
    ::testing::Values(
        TickCase{"Empty", {1.0, 1.0}, 5, {}}, TickCase{"Reversed", {2.0, 1.0}, 5, {}},
        TickCase{"Unbounded", {0.0, kInf}, 5, {}}, TickCase{"NotANumber", {kNaN, 1.0}, 5, {}},
        TickCase{"TooFewAsked", {0.0, 10.0}, 1, {}},
        TickCase{"Unit", {0.0, 1.0}, 6, {0.0, 0.2, 0.4, 0.6, 0.8, 1.0}},
        TickCase{"AroundZero", {-3.0, 3.0}, 4, {-2.0, 0.0, 2.0}},
        TickCase{"Fives", {0.0, 20.0}, 5, {0.0, 5.0, 10.0, 15.0, 20.0}},
        TickCase{"Offset", {7.3, 8.1}, 5, {7.4, 7.6, 7.8, 8.0}},
        TickCase{"Large", {0.0, 3e6}, 4, {0.0, 1e6, 2e6, 3e6}},
        // Too narrow for its magnitude: no two ticks a step apart are distinct doubles.
        TickCase{"NarrowerThanItsUlps", {1e17, 1e17 + 64.0}, 5, {}}),
    [](const auto& row) { return std::string(row.param.name); });

struct LabelCase {
  const char* name;
  double value;
  double step;
  const char* label;
};

void PrintTo(const LabelCase& c, std::ostream* os) {
  *os << c.name;
}

class TickLabelTest : public ::testing::TestWithParam<LabelCase> {};

TEST_P(TickLabelTest, AsManyDecimalsAsTheStepNeeds) {
  const LabelCase& c = GetParam();
  EXPECT_EQ(TickLabel(c.value, c.step).toStdString(), c.label);
}

INSTANTIATE_TEST_SUITE_P(
    Axis, TickLabelTest,
    ::testing::Values(LabelCase{"Zero", 0.0, 0.5, "0"}, LabelCase{"NegativeZero", -0.0, 0.5, "0"},
                      LabelCase{"RoundingResidue", 1e-17, 0.1, "0"},
                      LabelCase{"Half", 2.5, 0.5, "2.5"}, LabelCase{"Whole", 3.0, 0.5, "3.0"},
                      LabelCase{"Tens", 40.0, 10.0, "40"}, LabelCase{"Tiny", 3e-7, 1e-7, "3e-07"},
                      LabelCase{"Huge", 2e8, 1e8, "2e+08"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(PlotRangeTest, PaddedGrowsEveryRangeIntoOneThatCanBeShown) {
  EXPECT_EQ(Padded({0.0, 10.0}, 0.1), (PlotRange{-1.0, 11.0}));
  EXPECT_EQ(Padded({10.0, 0.0}, 0.1), (PlotRange{-1.0, 11.0}));
  EXPECT_EQ(Padded({0.0, 0.0}, 0.1), (PlotRange{-0.5, 0.5}));
  EXPECT_TRUE(Padded({4.0, 4.0}, 0.1).Valid());
  EXPECT_EQ(Padded({0.0, kInf}, 0.1), PlotRange{});
  EXPECT_TRUE(Padded({-1e308, 1e308}, 0.5).Valid());
}

PlotSeries Line(std::vector<double> x, std::vector<double> y) {
  PlotSeries s;
  s.kind = PlotSeries::Kind::kLine;
  s.name = QStringLiteral("line");
  s.x = std::move(x);
  s.y = std::move(y);
  return s;
}

TEST(PlotTest, DataRangesSkipWhatIsNotFinite) {
  Plot plot;
  EXPECT_FALSE(plot.HasData());
  plot.SetSeries({Line({0.0, 1.0, kNaN, 3.0, 4.0}, {1.0, kInf, 5.0, 2.0, kNaN})});
  ASSERT_TRUE(plot.HasData());
  // x = 0 and 3 carry finite values; padded by 2 % in x and 5 % in y.
  EXPECT_DOUBLE_EQ(plot.DataX().lo, -0.06);
  EXPECT_DOUBLE_EQ(plot.DataX().hi, 3.06);
  EXPECT_DOUBLE_EQ(plot.DataY().lo, 0.95);
  EXPECT_DOUBLE_EQ(plot.DataY().hi, 2.05);
}

TEST(PlotTest, MappingGoesBackToTheSameData) {
  Plot plot;
  plot.SetSeries({Line({0.0, 10.0}, {-1.0, 1.0})});
  const PlotMapping map = plot.Mapping(QRectF(0, 0, 400, 300));
  for (const QPointF& p : {QPointF(0.0, -1.0), QPointF(10.0, 1.0), QPointF(3.3, 0.25)}) {
    const QPointF back = map.ToData(map.ToPixel(p.x(), p.y()));
    EXPECT_NEAR(back.x(), p.x(), 1e-12);
    EXPECT_NEAR(back.y(), p.y(), 1e-12);
  }
  // y up: the larger value higher on the screen.
  EXPECT_LT(map.ToPixel(0.0, 1.0).y(), map.ToPixel(0.0, -1.0).y());
  EXPECT_TRUE(QRectF(0, 0, 400, 300).contains(map.pixels));
}

TEST(PlotTest, EqualAspectGivesOneDataUnitTheSameLengthOnBothAxes) {
  Plot plot;
  plot.equalAspect = true;
  plot.SetSeries({Line({0.0, 10.0}, {0.0, 1.0})});
  const PlotMapping map = plot.Mapping(QRectF(0, 0, 500, 300));
  EXPECT_NEAR(map.pixels.width() / map.x.Width(), map.pixels.height() / map.y.Width(), 1e-9);
}

TEST(PlotTest, ZoomPanAndResetMoveTheView) {
  Plot plot;
  std::vector<double> steps;
  for (int i = 0; i <= 10; ++i) {
    steps.push_back(i);
  }
  plot.SetSeries({Line(steps, steps)});
  const PlotRange x = plot.ViewX();
  plot.Zoom(QPointF(5.0, 5.0), 0.5, true, false);
  EXPECT_TRUE(plot.Zoomed());
  EXPECT_DOUBLE_EQ(plot.ViewX().Width(), x.Width() / 2.0);
  EXPECT_DOUBLE_EQ((plot.ViewX().lo + plot.ViewX().hi) / 2.0, 5.0);
  plot.Pan(1.0, 0.0);
  EXPECT_DOUBLE_EQ((plot.ViewX().lo + plot.ViewX().hi) / 2.0, 6.0);
  // Zoomed on x only, y follows what is in view.
  EXPECT_LT(plot.ViewY().Width(), plot.DataY().Width());
  // Growing data do not move a zoomed view.
  const PlotRange zoomed = plot.ViewX();
  plot.SetSeries({Line({0.0, 20.0}, {0.0, 20.0})});
  EXPECT_EQ(plot.ViewX(), zoomed);
  plot.ResetView();
  EXPECT_FALSE(plot.Zoomed());
  EXPECT_EQ(plot.ViewX(), plot.DataX());
  // Zooms that would leave nothing to show are refused.
  for (const double factor : {0.0, -1.0, kNaN, 1e-30}) {
    plot.Zoom(QPointF(5.0, 5.0), factor, true, true);
    EXPECT_FALSE(plot.Zoomed()) << factor;
  }
}

TEST(PlotTest, FileStemSaysWhatThePlotShows) {
  EXPECT_EQ(PlotFileStem(QStringLiteral("Position error")).toStdString(), "position-error");
  EXPECT_EQ(PlotFileStem(QStringLiteral("θ against time (data1.txt)")).toStdString(),
            "against-time-data1-txt");
  EXPECT_EQ(PlotFileStem(QStringLiteral("  ")).toStdString(), "plot");
}

// Dark pixels inside a rectangle of an image.
int DarkPixels(const QImage& image, const QRect& r) {
  int dark = 0;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int x = r.left(); x <= r.right(); ++x) {
      if (qGray(image.pixel(x, y)) < 160) {
        ++dark;
      }
    }
  }
  return dark;
}

Plot BandPlot() {
  Plot plot;
  plot.title = QStringLiteral("x against time");
  plot.xLabel = QStringLiteral("t");
  plot.xUnit = QStringLiteral("s");
  PlotSeries band;
  band.kind = PlotSeries::Kind::kBand;
  band.name = QStringLiteral("estimate");
  band.style.colour = QColor(0, 0, 160);
  band.style.fill = QColor(0, 0, 160);
  band.x = {0.0, 1.0, 2.0, 3.0};
  band.y = {0.0, 0.0, 0.0, 0.0};
  band.y2 = {1.0, 1.0, 1.0, 1.0};
  plot.SetSeries({band, Line({0.0, 3.0}, {5.0, 5.0})});
  return plot;
}

TEST(PlotExportTest, PngAndSvgShowTheSameBand) {
  QTemporaryDir dir;
  const Plot plot = BandPlot();
  const QSize size(400, 300);
  const QString png = dir.filePath(QStringLiteral("x.png"));
  const QString svg = dir.filePath(QStringLiteral("x.svg"));
  ASSERT_TRUE(WritePlotPng(plot, size, 2, png));
  ASSERT_TRUE(WritePlotSvg(plot, size, svg));
  EXPECT_FALSE(WritePlotPng(plot, size, 1, dir.filePath(QStringLiteral("missing/x.png"))));
  EXPECT_FALSE(WritePlotSvg(plot, size, dir.filePath(QStringLiteral("missing/x.svg"))));

  const QImage raster(png);
  ASSERT_EQ(raster.size(), size * 2);
  QSvgRenderer renderer(svg);
  ASSERT_TRUE(renderer.isValid());
  QImage vector(size, QImage::Format_RGB32);
  vector.fill(Qt::white);
  {
    QPainter painter(&vector);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
  }
  // The band's middle, found from the plot's own mapping, is filled in both.
  const PlotMapping map = plot.Mapping(QRectF(QPointF(0, 0), QSizeF(size)));
  const QPointF mid = map.ToPixel(1.5, 0.5);
  const QRect around(mid.toPoint() - QPoint(3, 3), QSize(7, 7));
  EXPECT_EQ(DarkPixels(vector, around), 49);
  EXPECT_EQ(DarkPixels(raster.scaled(size), around), 49);
  // Above the band and below the line: white.
  const QPoint empty = map.ToPixel(1.5, 3.0).toPoint();
  EXPECT_EQ(DarkPixels(vector, QRect(empty, QSize(3, 3))), 0);
}

TEST(PlotExportTest, NothingToShowIsSaidNotLeftBlank) {
  Plot plot;
  plot.emptyText = QStringLiteral("No run yet");
  QImage image(300, 200, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    plot.Paint(painter, QRectF(0, 0, 300, 200));
  }
  const PlotMapping map = plot.Mapping(QRectF(0, 0, 300, 200));
  EXPECT_GT(DarkPixels(image, map.pixels.adjusted(2, 2, -2, -2).toRect()), 0);
}

}  // namespace
}  // namespace ordavex
