#include "run/qt_panel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include <QBrush>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>

#include <algorithm>
#include <climits>
#include <cmath>
#include <initializer_list>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "draw/repere.h"
#include "tests/support/scratch_dir.h"

namespace ordavex {
namespace {

constexpr Colour kRed = 0x000000FF;
constexpr Colour kGreen = 0x0000FF00;
constexpr Colour kBlue = 0x00FF0000;

constexpr QRgb kWhitePixel = 0xFFFFFFFF;

using Pixel = std::pair<int, int>;

// Every pixel of the panel that has the given colour.
std::set<Pixel> PixelsOf(const QtPanel& panel, Colour c) {
  std::set<Pixel> out;
  const QRgb want = ToQColor(c).rgb();
  for (int y = 0; y < panel.Image().height(); ++y) {
    for (int x = 0; x < panel.Image().width(); ++x) {
      if (panel.Image().pixel(x, y) == want) {
        out.insert({x, y});
      }
    }
  }
  return out;
}

std::set<Pixel> Block(int x0, int x1, int y0, int y1) {
  std::set<Pixel> out;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      out.insert({x, y});
    }
  }
  return out;
}

std::set<Pixel> Minus(std::set<Pixel> a, const std::set<Pixel>& b) {
  for (const Pixel& p : b) {
    a.erase(p);
  }
  return a;
}

std::set<Pixel> NotWhite(const QtPanel& panel) {
  std::set<Pixel> out;
  for (int y = 0; y < panel.Image().height(); ++y) {
    for (int x = 0; x < panel.Image().width(); ++x) {
      if (panel.Image().pixel(x, y) != kWhitePixel) {
        out.insert({x, y});
      }
    }
  }
  return out;
}

// Column runs of the non-white pixels of each row, top to bottom (rows without any omitted).
std::vector<std::pair<int, int>> RowRuns(const QtPanel& panel) {
  std::vector<std::pair<int, int>> out;
  for (int y = 0; y < panel.Image().height(); ++y) {
    int first = -1;
    int last = -1;
    for (int x = 0; x < panel.Image().width(); ++x) {
      if (panel.Image().pixel(x, y) != kWhitePixel) {
        if (first < 0) {
          first = x;
        }
        last = x;
      }
    }
    if (first >= 0) {
      out.push_back({first, last});
    }
  }
  return out;
}

// --- colours and the fresh panel
// ------------------------------------------------------------------

TEST(QtPanelColour, RedIsTheLowByteAndBlueTheHigh) {
  const QColor c = ToQColor(0x00112233);
  EXPECT_EQ(c.red(), 0x33);
  EXPECT_EQ(c.green(), 0x22);
  EXPECT_EQ(c.blue(), 0x11);
}

struct ColourCase {
  std::string name;
  Colour colour;
  int red, green, blue;
};

inline void PrintTo(const ColourCase& row, std::ostream* os) {
  *os << row.name;
}

class QtPanelColourChannels : public ::testing::TestWithParam<ColourCase> {};

TEST_P(QtPanelColourChannels, LandInTheImage) {
  QtPanel panel(4, 4);
  panel.SetPenColour(GetParam().colour);
  panel.SetBrushColour(GetParam().colour);
  panel.Rectangle(0, 0, 4, 4);
  const QRgb p = panel.Image().pixel(1, 2);
  EXPECT_EQ(qRed(p), GetParam().red);
  EXPECT_EQ(qGreen(p), GetParam().green);
  EXPECT_EQ(qBlue(p), GetParam().blue);
}

INSTANTIATE_TEST_SUITE_P(Colours, QtPanelColourChannels,
                         ::testing::Values(ColourCase{"Red", kRed, 255, 0, 0},
                                           ColourCase{"Green", kGreen, 0, 255, 0},
                                           ColourCase{"Blue", kBlue, 0, 0, 255},
                                           ColourCase{"Mixed", 0x00C08040, 0x40, 0x80, 0xC0},
                                           ColourCase{"Silver", kSilver, 0xC0, 0xC0, 0xC0},
                                           ColourCase{"Black", kBlack, 0, 0, 0}),
                         [](const auto& row) { return row.param.name; });

TEST(QtPanel, StartsWhiteAtItsClientSize) {
  const QtPanel panel(481, 49);
  EXPECT_EQ(panel.ClientWidth(), 481);
  EXPECT_EQ(panel.ClientHeight(), 49);
  EXPECT_EQ(panel.Image().size(), QSize(481, 49));
  EXPECT_TRUE(NotWhite(panel).empty());
}

TEST(QtPanel, ZeroSizedPanelIgnoresDrawing) {
  QtPanel panel(0, 0);
  EXPECT_EQ(panel.ClientWidth(), 0);
  EXPECT_EQ(panel.ClientHeight(), 0);
  panel.Rectangle(0, 0, 5, 5);
  panel.Ellipse(0, 0, 5, 5);
  panel.MoveTo(0, 0);
  panel.LineTo(5, 5);
  EXPECT_TRUE(panel.Image().isNull());
}

// --- rectangles
// -----------------------------------------------------------------------------------

class QtPanelRectangle : public ::testing::Test {
 protected:
  QtPanel panel{30, 30};
  void SetUp() override {
    panel.SetPenColour(kRed);
    panel.SetBrushColour(kBlue);
  }
};

TEST_F(QtPanelRectangle, CoversColumnsX1ToX2MinusOneAndRowsY1ToY2MinusOne) {
  panel.Rectangle(2, 3, 8, 10);
  const std::set<Pixel> area = Block(2, 7, 3, 9);
  const std::set<Pixel> inside = Block(3, 6, 4, 8);
  EXPECT_EQ(NotWhite(panel), area);
  EXPECT_EQ(PixelsOf(panel, kBlue), inside);
  EXPECT_EQ(PixelsOf(panel, kRed), Minus(area, inside));
}

TEST_F(QtPanelRectangle, CornersInAnyOrderGiveTheSamePicture) {
  panel.Rectangle(2, 3, 8, 10);
  const QImage expected = panel.Image();
  for (const auto& [x1, y1, x2, y2] :
       std::vector<std::tuple<int, int, int, int>>{{8, 10, 2, 3}, {2, 10, 8, 3}, {8, 3, 2, 10}}) {
    QtPanel other(30, 30);
    other.SetPenColour(kRed);
    other.SetBrushColour(kBlue);
    other.Rectangle(x1, y1, x2, y2);
    EXPECT_EQ(other.Image(), expected) << x1 << "," << y1 << "," << x2 << "," << y2;
  }
}

TEST_F(QtPanelRectangle, ZeroWidthOrHeightDrawsNothing) {
  panel.Rectangle(4, 4, 4, 9);
  panel.Rectangle(4, 4, 9, 4);
  EXPECT_TRUE(NotWhite(panel).empty());
}

TEST_F(QtPanelRectangle, OnePixelRectangleIsOnePenPixel) {
  panel.Rectangle(5, 6, 6, 7);
  EXPECT_EQ(NotWhite(panel), (std::set<Pixel>{{5, 6}}));
  EXPECT_EQ(PixelsOf(panel, kRed), (std::set<Pixel>{{5, 6}}));
}

TEST_F(QtPanelRectangle, HollowBrushLeavesTheInside) {
  panel.SetBrushStyle(1);
  panel.Rectangle(2, 3, 8, 10);
  EXPECT_EQ(NotWhite(panel), Minus(Block(2, 7, 3, 9), Block(3, 6, 4, 8)));
}

TEST_F(QtPanelRectangle, NoPenFillsTheWholeArea) {
  panel.SetPenStyle(5);
  panel.Rectangle(2, 3, 8, 10);
  EXPECT_EQ(PixelsOf(panel, kBlue), Block(2, 7, 3, 9));
  EXPECT_EQ(NotWhite(panel), Block(2, 7, 3, 9));
}

TEST_F(QtPanelRectangle, HatchedBrushPaintsOnlyItsLines) {
  panel.SetPenStyle(5);
  panel.SetBrushStyle(2);  // horizontal lines
  panel.Rectangle(0, 0, 16, 16);
  const std::set<Pixel> blue = PixelsOf(panel, kBlue);
  EXPECT_FALSE(blue.empty());
  EXPECT_LT(blue.size(), Block(0, 15, 0, 15).size());
  // Horizontal hatching: a row is either all brush or all untouched.
  for (int y = 0; y < 16; ++y) {
    const bool first = blue.count({0, y}) > 0;
    for (int x = 1; x < 16; ++x) {
      EXPECT_EQ(blue.count({x, y}) > 0, first) << x << "," << y;
    }
  }
}

// The panel writes its pixels itself; a fill must still give exactly what Qt's own raster engine
// paints for the same brush, over a picture that already holds something, wherever the block lies
// relative to the 8 x 8 hatch tiles.
struct BrushCase {
  std::string name;
  int style;
  Qt::BrushStyle qtStyle;
};

inline void PrintTo(const BrushCase& row, std::ostream* os) {
  *os << row.name;
}

class QtPanelBrushLikeQt : public ::testing::TestWithParam<BrushCase> {};

TEST_P(QtPanelBrushLikeQt, FillsTheSamePixelsAsQPainter) {
  constexpr int kSize = 40;
  const std::tuple<int, int, int, int> blocks[] = {
      {0, 0, 40, 40}, {3, 5, 17, 29}, {-7, 9, 13, 50}, {21, -3, 38, 11}, {11, 11, 12, 12}};
  for (const Colour colour : {kBlack, kRed, Colour{0x00C08040}, kWhite}) {
    QtPanel panel(kSize, kSize);
    QImage expected(kSize, kSize, QImage::Format_RGB32);
    expected.fill(Qt::white);
    // Something under the hatch: a grey band across the middle.
    panel.SetPenStyle(5);
    panel.SetBrushColour(kGrey);
    panel.Rectangle(0, 15, kSize, 25);
    {
      QPainter painter(&expected);
      painter.fillRect(QRect(0, 15, kSize, 10), ToQColor(kGrey));
    }
    panel.SetBrushStyle(GetParam().style);
    panel.SetBrushColour(colour);
    for (const auto& [x1, y1, x2, y2] : blocks) {
      panel.Rectangle(x1, y1, x2, y2);
      QPainter painter(&expected);
      painter.fillRect(QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)),
                       QBrush(ToQColor(colour), GetParam().qtStyle));
    }
    EXPECT_EQ(panel.Image(), expected) << std::hex << colour;
  }
}

INSTANTIATE_TEST_SUITE_P(Styles, QtPanelBrushLikeQt,
                         ::testing::Values(BrushCase{"Solid", 0, Qt::SolidPattern},
                                           BrushCase{"Horizontal", 2, Qt::HorPattern},
                                           BrushCase{"Vertical", 3, Qt::VerPattern},
                                           BrushCase{"ForwardDiagonal", 4, Qt::FDiagPattern},
                                           BrushCase{"BackwardDiagonal", 5, Qt::BDiagPattern},
                                           BrushCase{"Cross", 6, Qt::CrossPattern},
                                           BrushCase{"DiagonalCross", 7, Qt::DiagCrossPattern}),
                         [](const auto& row) { return row.param.name; });

struct WidePenCase {
  std::string name;
  int width;
  int lo;  // the band around an outline pixel c spans c - lo .. c + hi
  int hi;
  bool cornersRounded;
};

inline void PrintTo(const WidePenCase& row, std::ostream* os) {
  *os << row.name;
}

class QtPanelWidePen : public ::testing::TestWithParam<WidePenCase> {};

TEST_P(QtPanelWidePen, OutlineIsTheOnePixelOutlineStampedWithTheRoundFootprint) {
  const WidePenCase& c = GetParam();
  QtPanel panel(40, 40);
  panel.SetPenColour(kRed);
  panel.SetBrushColour(kBlue);
  panel.SetPenWidth(c.width);
  panel.Rectangle(10, 12, 25, 30);  // 1-pixel outline: columns 10, 24 and rows 12, 29
  std::set<Pixel> band;
  for (int col : {10, 24}) {
    band.merge(Block(col - c.lo, col + c.hi, 12, 29));
  }
  for (int row : {12, 29}) {
    band.merge(Block(10, 24, row - c.lo, row + c.hi));
  }
  // Beyond the straight bands the footprint reaches around the corners.
  std::set<Pixel> expected = band;
  const std::set<Pixel> red = PixelsOf(panel, kRed);
  for (const Pixel& p : red) {
    if (!expected.count(p)) {
      expected.insert(p);
      // Only pixels outside the straight bands' extent, at the corners.
      const bool nearCorner = (p.first < 10 || p.first > 24) && (p.second < 12 || p.second > 29);
      EXPECT_TRUE(nearCorner) << p.first << "," << p.second;
    }
  }
  EXPECT_TRUE(std::includes(red.begin(), red.end(), band.begin(), band.end()));
  // The outer corner pixel of the stamp around (10, 12) is left out by a round footprint.
  EXPECT_EQ(red.count({10 - c.lo, 12 - c.lo}) == 0, c.cornersRounded);
  // The brush shows inside the band.
  EXPECT_EQ(PixelsOf(panel, kBlue), Block(11 + c.hi, 23 - c.lo, 13 + c.hi, 28 - c.lo));
}

INSTANTIATE_TEST_SUITE_P(Widths, QtPanelWidePen,
                         ::testing::Values(WidePenCase{"One", 1, 0, 0, false},
                                           WidePenCase{"Two", 2, 0, 1, false},
                                           WidePenCase{"Three", 3, 1, 1, false},
                                           WidePenCase{"Four", 4, 1, 2, true},
                                           WidePenCase{"Five", 5, 2, 2, true}),
                         [](const auto& row) { return row.param.name; });

TEST(QtPanel, FarRectangleIsClippedToThePicture) {
  QtPanel panel(20, 10);
  panel.SetBrushColour(kGreen);
  panel.SetPenColour(kRed);
  panel.Rectangle(-1000000, -1000000, 1000000, 1000000);
  EXPECT_EQ(PixelsOf(panel, kGreen), Block(0, 19, 0, 9));
  panel.Rectangle(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  panel.Ellipse(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  EXPECT_EQ(PixelsOf(panel, kGreen), Block(0, 19, 0, 9));
}

// --- ellipses
// -------------------------------------------------------------------------------------

TEST(QtPanelEllipse, TenPixelDiscRows) {
  QtPanel panel(20, 20);
  panel.SetPenColour(kBlack);
  panel.SetBrushColour(kBlack);
  panel.Ellipse(0, 0, 10, 10);
  // Pixel centres inside the circle of radius 5 about (5, 5).
  using Run = std::pair<int, int>;
  EXPECT_EQ(RowRuns(panel),
            (std::vector<Run>{
                {3, 6}, {1, 8}, {1, 8}, {0, 9}, {0, 9}, {0, 9}, {0, 9}, {1, 8}, {1, 8}, {3, 6}}));
  EXPECT_EQ(NotWhite(panel).size(), 80u);
}

struct SmallEllipseCase {
  std::string name;
  int w, h;
  std::size_t pixels;
};

inline void PrintTo(const SmallEllipseCase& row, std::ostream* os) {
  *os << row.name;
}

class QtPanelSmallEllipse : public ::testing::TestWithParam<SmallEllipseCase> {};

TEST_P(QtPanelSmallEllipse, CoversTheExpectedPixels) {
  QtPanel panel(20, 20);
  panel.SetPenColour(kBlack);
  panel.SetBrushColour(kBlack);
  panel.Ellipse(5, 6, 5 + GetParam().w, 6 + GetParam().h);
  const std::set<Pixel> drawn = NotWhite(panel);
  EXPECT_EQ(drawn.size(), GetParam().pixels);
  for (const Pixel& p : drawn) {
    EXPECT_GE(p.first, 5);
    EXPECT_LT(p.first, 5 + GetParam().w);
    EXPECT_GE(p.second, 6);
    EXPECT_LT(p.second, 6 + GetParam().h);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, QtPanelSmallEllipse,
                         ::testing::Values(SmallEllipseCase{"OneByOne", 1, 1, 1},
                                           SmallEllipseCase{"TwoByTwo", 2, 2, 4},
                                           SmallEllipseCase{"ThreeByThree", 3, 3, 9},
                                           SmallEllipseCase{"FourByFour", 4, 4, 12},
                                           SmallEllipseCase{"FiveByFive", 5, 5, 21},
                                           SmallEllipseCase{"OneColumn", 1, 7, 7},
                                           SmallEllipseCase{"Empty", 0, 7, 0}),
                         [](const auto& row) { return row.param.name; });

TEST(QtPanelEllipse, OutlineIsTheBorderOfTheFilledSet) {
  QtPanel panel(20, 20);
  panel.SetPenColour(kRed);
  panel.SetBrushColour(kBlue);
  panel.Ellipse(0, 0, 10, 10);
  const std::set<Pixel> all = NotWhite(panel);
  const std::set<Pixel> red = PixelsOf(panel, kRed);
  for (const Pixel& p : all) {
    const bool border = !all.count({p.first - 1, p.second}) ||
                        !all.count({p.first + 1, p.second}) ||
                        !all.count({p.first, p.second - 1}) || !all.count({p.first, p.second + 1});
    EXPECT_EQ(red.count(p) > 0, border) << p.first << "," << p.second;
  }
  EXPECT_EQ(PixelsOf(panel, kBlue).size() + red.size(), 80u);
}

TEST(QtPanelEllipse, IsSymmetric) {
  QtPanel panel(40, 40);
  panel.SetPenColour(kRed);
  panel.SetBrushColour(kBlue);
  panel.SetPenWidth(3);
  panel.Ellipse(5, 7, 30, 22);
  const QImage& img = panel.Image();
  // The box spans columns 5..29 and rows 7..21.
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      const int mx = 34 - x;
      const int my = 28 - y;
      if (mx >= 0 && mx < 40 && my >= 0 && my < 40) {
        EXPECT_EQ(img.pixel(x, y), img.pixel(mx, y)) << x << "," << y;
        EXPECT_EQ(img.pixel(x, y), img.pixel(x, my)) << x << "," << y;
      }
    }
  }
}

// --- lines
// ----------------------------------------------------------------------------------------

struct LineCase {
  std::string name;
  int x0, y0, x1, y1;
  std::set<Pixel> pixels;
};

inline void PrintTo(const LineCase& row, std::ostream* os) {
  *os << row.name;
}

class QtPanelLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(QtPanelLine, PaintsUpToButNotTheEndPixel) {
  const LineCase& c = GetParam();
  QtPanel panel(12, 12);
  panel.MoveTo(c.x0, c.y0);
  panel.LineTo(c.x1, c.y1);
  EXPECT_EQ(NotWhite(panel), c.pixels);
  EXPECT_EQ(PixelsOf(panel, kBlack), c.pixels);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, QtPanelLine,
    ::testing::Values(
        LineCase{"Horizontal", 2, 2, 7, 2, {{2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}}},
        LineCase{"Leftwards", 7, 2, 2, 2, {{7, 2}, {6, 2}, {5, 2}, {4, 2}, {3, 2}}},
        LineCase{"Vertical", 3, 1, 3, 4, {{3, 1}, {3, 2}, {3, 3}}},
        LineCase{"Diagonal", 0, 0, 4, 4, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        LineCase{"Steep", 0, 0, 1, 5, {{0, 0}, {0, 1}, {0, 2}, {1, 3}, {1, 4}}},
        // Ties go away from the start: offsets 0, 1 (0.5 rounded up), 1, 2 (1.5 rounded up).
        LineCase{"Shallow", 1, 1, 5, 3, {{1, 1}, {2, 2}, {3, 2}, {4, 3}}},
        LineCase{"ZeroLength", 5, 5, 5, 5, {}}, LineCase{"OnePixel", 5, 5, 6, 5, {{5, 5}}},
        LineCase{"FromFarLeft", -1000000, 5, 3, 5, {{0, 5}, {1, 5}, {2, 5}}},
        LineCase{"Outside", -10, -10, -2, -3, {}}),
    [](const auto& row) { return row.param.name; });

// Through a frame at an extreme zoom: a segment from far outside into the picture paints only
// pixels on the true line, and it reaches the picture's border on the side it comes from.
TEST(QtPanelLine, SegmentFromFarOutsideKeepsItsPixelsOnTheTrueLine) {
  QtPanel panel(60, 60);
  // 0.1 world units across 60 pixels: the start lies 6e6 pixels to the left, 3e6 below.
  Repere frame(&panel, 0, 0.1, 0, 0.1);
  const double x0 = -10000, y0 = -5000, x1 = 0.05, y1 = 0.07;
  frame.DrawLine(x0, y0, x1, y1, kBlack, kSolid, 1);
  const long double ax = frame.px(x0), ay = frame.py(y0);
  const long double bx = frame.px(x1), by = frame.py(y1);
  const std::set<Pixel> painted = PixelsOf(panel, kBlack);
  ASSERT_FALSE(painted.empty());
  int leftmost = 60;
  for (const auto& [x, y] : painted) {
    const long double off = std::fabs((bx - ax) * (y + 0.5L - ay) - (by - ay) * (x + 0.5L - ax)) /
                            std::hypot(bx - ax, by - ay);
    EXPECT_LE(off, 1.5L) << "pixel " << x << "," << y;
    leftmost = std::min(leftmost, x);
  }
  EXPECT_EQ(leftmost, 0);
}

TEST(QtPanelLine, ChainPaintsEveryJointOnceAndNotTheLastPoint) {
  QtPanel panel(12, 12);
  panel.MoveTo(1, 1);
  panel.LineTo(4, 1);
  panel.LineTo(4, 4);
  EXPECT_EQ(NotWhite(panel), (std::set<Pixel>{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {4, 2}, {4, 3}}));
}

TEST(QtPanelLine, UsesThePenColourAndWidth) {
  QtPanel panel(30, 30);
  panel.SetPenColour(kGreen);
  panel.SetPenWidth(3);
  panel.MoveTo(10, 10);
  panel.LineTo(20, 10);
  // A 3x3 footprint on every pixel from start to end: round caps include the end.
  EXPECT_EQ(PixelsOf(panel, kGreen), Block(9, 21, 9, 11));
  EXPECT_EQ(NotWhite(panel), Block(9, 21, 9, 11));
}

TEST(QtPanelLine, WideZeroLengthLineIsADot) {
  QtPanel panel(30, 30);
  panel.SetPenWidth(5);
  panel.MoveTo(10, 10);
  panel.LineTo(10, 10);
  EXPECT_EQ(NotWhite(panel), Minus(Block(8, 12, 8, 12), {{8, 8}, {12, 8}, {8, 12}, {12, 12}}));
}

struct DashCase {
  std::string name;
  int style;
  std::vector<int> on;  // columns painted by a line from column 0 to 40 on row 0
};

inline void PrintTo(const DashCase& row, std::ostream* os) {
  *os << row.name;
}

std::vector<int> Columns(std::initializer_list<std::pair<int, int>> runs) {
  std::vector<int> out;
  for (const auto& [a, b] : runs) {
    for (int x = a; x <= b; ++x) {
      out.push_back(x);
    }
  }
  return out;
}

std::vector<int> PaintedColumns(const QtPanel& panel, int row) {
  std::vector<int> out;
  for (int x = 0; x < panel.Image().width(); ++x) {
    if (panel.Image().pixel(x, row) != kWhitePixel) {
      out.push_back(x);
    }
  }
  return out;
}

class QtPanelDash : public ::testing::TestWithParam<DashCase> {};

TEST_P(QtPanelDash, RunsFromTheStartPixel) {
  QtPanel panel(41, 3);
  panel.SetPenStyle(GetParam().style);
  panel.MoveTo(0, 0);
  panel.LineTo(40, 0);
  EXPECT_EQ(PaintedColumns(panel, 0), GetParam().on);
}

INSTANTIATE_TEST_SUITE_P(
    Styles, QtPanelDash,
    ::testing::Values(
        DashCase{"Solid", 0, Columns({{0, 39}})}, DashCase{"Dash", 1, Columns({{0, 17}, {24, 39}})},
        DashCase{"Dot", 2,
                 Columns({{0, 2}, {6, 8}, {12, 14}, {18, 20}, {24, 26}, {30, 32}, {36, 38}})},
        DashCase{"DashDot", 3, Columns({{0, 8}, {15, 17}, {24, 32}, {39, 39}})},
        DashCase{"DashDotDot", 4, Columns({{0, 8}, {12, 14}, {18, 20}, {24, 32}, {36, 38}})},
        DashCase{"NoPen", 5, {}}, DashCase{"UnknownIsSolid", 9, Columns({{0, 39}})}),
    [](const auto& row) { return row.param.name; });

TEST(QtPanelDash, PatternGoesOnAlongAChainAndRestartsAtMoveTo) {
  QtPanel panel(20, 2);
  panel.SetPenStyle(2);  // dot: 3 on, 3 off
  panel.MoveTo(0, 0);
  panel.LineTo(4, 0);
  panel.LineTo(12, 0);
  panel.MoveTo(0, 1);
  panel.LineTo(4, 1);
  panel.MoveTo(4, 1);
  panel.LineTo(12, 1);
  EXPECT_EQ(PaintedColumns(panel, 0), (std::vector<int>{0, 1, 2, 6, 7, 8}));
  EXPECT_EQ(PaintedColumns(panel, 1), (std::vector<int>{0, 1, 2, 4, 5, 6, 10, 11}));
}

TEST(QtPanelDash, WideStyledPenIsSolid) {
  QtPanel panel(41, 5);
  panel.SetPenStyle(2);
  panel.SetPenWidth(3);
  panel.MoveTo(1, 2);
  panel.LineTo(39, 2);
  EXPECT_EQ(NotWhite(panel), Block(0, 40, 1, 3));
}

// --- refresh and saving
// ---------------------------------------------------------------------------

TEST(QtPanel, RefreshCallsTheCallback) {
  QtPanel panel(5, 5);
  panel.Refresh();  // no callback yet: nothing happens
  int calls = 0;
  panel.SetRefreshCallback([&calls] { ++calls; });
  panel.Refresh();
  panel.Refresh();
  EXPECT_EQ(calls, 2);
}

TEST(QtPanel, SavedBitmapReadsBackWithTheSamePixels) {
  const testing::ScratchDir dir;
  QtPanel panel(33, 17);
  panel.SetPenColour(0x00123456);
  panel.SetBrushColour(0x00ABCDEF);
  panel.Rectangle(3, 2, 20, 15);
  panel.SetPenColour(kGreen);
  panel.MoveTo(0, 16);
  panel.LineTo(32, 0);
  ASSERT_TRUE(panel.SaveToFile("picture.bmp"));

  const std::string bytes = testing::ScratchDir::Read(dir.Path() / "picture.bmp");
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "BM");

  QImage back(QString::fromStdString((dir.Path() / "picture.bmp").string()), "BMP");
  ASSERT_FALSE(back.isNull());
  EXPECT_EQ(back.size(), QSize(33, 17));
  EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), panel.Image());
}

TEST(QtPanel, SaveReportsAFileThatCannotBeWritten) {
  const testing::ScratchDir dir;
  QtPanel panel(5, 5);
  EXPECT_FALSE(panel.SaveToFile((dir.Path() / "missing" / "picture.bmp").string()));
}

}  // namespace
}  // namespace ordavex
