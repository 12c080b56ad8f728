#include "run/qt_panel.h"

#include <QBrush>
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QPainter>
#include <QRect>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "run/layout.h"
#include "run/output_file.h"

// Pixel rules of the panel. Shapes are rasterised here, exactly, so that every pixel is fixed by
// these rules and not by a raster engine's sampling. The pixels are written straight into the
// image: a pixel painted in colour c becomes the opaque c, as QPainter::fillRect with a solid
// brush sets it, and a hatch paints the set bits of Qt's own 8 x 8 brush patterns, read from
// QPainter once per panel.
//
// Corners. Rectangle and Ellipse take two corners in any order; they are normalised to
// l = min(x1, x2), r = max(x1, x2), t = min(y1, y2), b = max(y1, y2). The shape's area covers
// columns l .. r-1 and rows t .. b-1: the right and bottom edges are excluded. Nothing is drawn
// when l == r or t == b.
//
// Filled sets. Rectangle: the whole area. Ellipse: the pixels of the area whose centres
// (i + 0.5, j + 0.5) lie inside or on the ellipse inscribed in the pixel-edge box [l, r] x [t, b],
// tested exactly in integers: (2i + 1 - l - r)^2 (b - t)^2 + (2j + 1 - t - b)^2 (r - l)^2
// <= (r - l)^2 (b - t)^2.
//
// Outline of a 1-pixel pen: the pixels of the filled set that have a 4-neighbour outside it (for
// a rectangle, columns l and r-1 and rows t and b-1). The brush fills the filled set first, then
// the pen paints the outline over it, so with a 1-pixel pen outline and fill together cover
// exactly the filled set.
//
// Pen width w > 1: the 1-pixel outline (or line, below) is stamped with a round pen footprint:
// the offsets (dx, dy) with dx, dy in [-(w-1)/2, w/2] (integer division) and
// (2dx - e)^2 + (2dy - e)^2 <= w^2, e = 1 for even w, 0 for odd w. So w = 2 and 3 give squares of
// 2x2 and 3x3, w = 4 and 5 squares without their corner pixels; the odd half pixel of an even
// width goes right and down. Widths below 1 are taken as 1, above 65536 as 65536.
//
// LineTo from the pen position (x0, y0) to (x1, y1): with n = max(|x1 - x0|, |y1 - y0|), pixel k
// steps k along the major axis and floor((2k |d_minor| + n) / (2n)) along the minor axis (ties
// go away from the start). A 1-pixel pen paints k = 0 .. n-1: the end pixel is left out, so a
// chain of LineTo paints each joint once and its last point not at all; a zero-length line paints
// nothing. A wider pen paints k = 0 .. n, each stamped with the footprint (round caps; a
// zero-length line paints one footprint).
//
// Pen styles: 0 solid; 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot paint the 1-pixel path with
// on/off runs of 18/6, 3/3, 9/6/3/6 and 9/3/3/3/3/3 pixels (along a line, counted from the last
// MoveTo through the following LineTo calls; on a rectangle or ellipse outline by i + j of the
// pixel), and only at width 1, wider styled pens being drawn solid; 5 is no pen; any other value is
// solid.
//
// Brush styles: 0 solid; 1 hollow (no fill); 2 horizontal, 3 vertical, 4 forward-diagonal,
// 5 backward-diagonal, 6 cross and 7 diagonal-cross hatching: Qt's 8 x 8 patterns anchored at the
// image origin, in the brush colour over the pixels already there; any other value is solid.
//
// Coordinates beyond +-2^24 are clamped to it (far outside any panel; keeps the integer tests
// exact).

namespace ordavex {

namespace {

__extension__ typedef __int128 Wide;

constexpr int kCoordLimit = 1 << 24;
// 100 dots per inch.
constexpr int kDotsPerMeter = 3937;
constexpr int kMaxPenWidth = 1 << 16;
// Pen widths whose footprints are made with the panel.
constexpr int kKeptFootprints = 16;

constexpr int kPenNone = 5;
constexpr int kBrushHollow = 1;
constexpr int kFirstHatch = 2;
constexpr int kLastHatch = 7;

int ClampCoord(int v) {
  return std::clamp(v, -kCoordLimit, kCoordLimit);
}

std::int64_t FloorDiv2(std::int64_t v) {
  return v >= 0 ? v / 2 : -((-v + 1) / 2);
}
std::int64_t CeilDiv2(std::int64_t v) {
  return -FloorDiv2(-v);
}

// On/off run lengths of the styled pens, starting with an "on" run; empty for a solid pen.
constexpr std::array<int, 2> kDash{18, 6};
constexpr std::array<int, 2> kDot{3, 3};
constexpr std::array<int, 4> kDashDot{9, 6, 3, 6};
constexpr std::array<int, 6> kDashDotDot{9, 3, 3, 3, 3, 3};

std::span<const int> DashPattern(int style) {
  switch (style) {
    case 1:
      return kDash;
    case 2:
      return kDot;
    case 3:
      return kDashDot;
    case 4:
      return kDashDotDot;
    default:
      return {};
  }
}

bool DashOn(std::span<const int> pattern, std::int64_t index) {
  std::int64_t period = 0;
  for (int run : pattern) {
    period += run;
  }
  std::int64_t pos = index % period;
  if (pos < 0) {
    pos += period;
  }
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pos < pattern[i]) {
      return i % 2 == 0;
    }
    pos -= pattern[i];
  }
  return false;
}

Qt::BrushStyle ToQtBrushStyle(int style) {
  switch (style) {
    case 2:
      return Qt::HorPattern;
    case 3:
      return Qt::VerPattern;
    case 4:
      return Qt::FDiagPattern;
    case 5:
      return Qt::BDiagPattern;
    case 6:
      return Qt::CrossPattern;
    case 7:
      return Qt::DiagCrossPattern;
    default:
      return Qt::SolidPattern;
  }
}

// The pixels that Qt's hatch of this brush style paints in an 8 x 8 tile at the image origin:
// bit x of row y.
std::array<std::uint8_t, 8> ReadPattern(int style) {
  QImage tile(8, 8, QImage::Format_RGB32);
  tile.fill(Qt::white);
  {
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(tile.rect(), QBrush(Qt::black, ToQtBrushStyle(style)));
  }
  std::array<std::uint8_t, 8> bits{};
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      if (tile.pixel(x, y) != qRgb(255, 255, 255)) {
        bits[static_cast<std::size_t>(y)] |= static_cast<std::uint8_t>(1u << x);
      }
    }
  }
  return bits;
}

constexpr QRgb kWhitePixel = 0xFFFFFFFF;

QRgb ToPixel(Colour c) {
  return qRgb(static_cast<int>(c & 0xFFu), static_cast<int>((c >> 8) & 0xFFu),
              static_cast<int>((c >> 16) & 0xFFu));
}

// Calls f(k, x, y) for the pixels k = 0 .. last of the line from (x0, y0) by (dx, dy): pixel k
// steps k along the major axis and off = floor((2k minor + n) / (2n)) along the minor one,
// n = max(|dx|, |dy|). The remainder of that division is carried from one pixel to the next
// (2 minor <= 2n, so off grows by at most one a pixel).
template <typename F>
void ForEachLinePixel(std::int64_t x0, std::int64_t y0, std::int64_t dx, std::int64_t dy,
                      std::int64_t last, F&& f) {
  const std::int64_t adx = dx < 0 ? -dx : dx;
  const std::int64_t ady = dy < 0 ? -dy : dy;
  const std::int64_t n = std::max(adx, ady);
  const bool xMajor = adx >= ady;
  const std::int64_t minor = xMajor ? ady : adx;
  const std::int64_t majorStep = (xMajor ? dx : dy) < 0 ? -1 : 1;
  const std::int64_t minorStep = (xMajor ? dy : dx) < 0 ? -1 : 1;
  std::int64_t off = 0;
  std::int64_t rem = n;
  for (std::int64_t k = 0; k <= last; ++k) {
    if (k > 0) {
      rem += 2 * minor;
      if (rem >= 2 * n) {
        rem -= 2 * n;
        ++off;
      }
    }
    f(k, x0 + (xMajor ? k * majorStep : off * minorStep),
      y0 + (xMajor ? off * minorStep : k * majorStep));
  }
}

// The columns of row j of the ellipse inscribed in [l, r] x [t, b]; empty outside its rows.
struct EllipseRows {
  EllipseRows(int l, int t, int r, int b)
      : t_(t),
        b_(b),
        sx_(static_cast<std::int64_t>(l) + r),
        sy_(static_cast<std::int64_t>(t) + b),
        a2_(Wide{static_cast<std::int64_t>(r) - l} * (static_cast<std::int64_t>(r) - l)),
        h2_(Wide{static_cast<std::int64_t>(b) - t} * (static_cast<std::int64_t>(b) - t)) {}

  void Row(std::int64_t j, int& x0, int& x1) const {
    x0 = 1;
    x1 = 0;
    if (j < t_ || j >= b_) {
      return;
    }
    const Wide Y = 2 * j + 1 - sy_;
    const Wide room = a2_ * (h2_ - Y * Y);  // X^2 h^2 must not exceed it; > 0 inside the rows
    // Largest q >= 0 with q^2 h^2 <= room.
    auto q = static_cast<std::int64_t>(
        std::sqrt(static_cast<long double>(room) / static_cast<long double>(h2_)));
    while (q > 0 && Wide{q} * q * h2_ > room) {
      --q;
    }
    while (Wide{q + 1} * (q + 1) * h2_ <= room) {
      ++q;
    }
    // |2i + 1 - (l + r)| <= q.
    const std::int64_t c0 = CeilDiv2(sx_ - 1 - q);
    const std::int64_t c1 = FloorDiv2(sx_ - 1 + q);
    if (c0 <= c1) {
      x0 = static_cast<int>(c0);
      x1 = static_cast<int>(c1);
    }
  }

  int t_, b_;
  std::int64_t sx_, sy_;
  Wide a2_, h2_;
};

// The area of a rectangle or ellipse given by two corners in any order: columns l..r-1 and rows
// t..b-1; false when it has no width or no height.
struct Corners {
  int l;
  int t;
  int r;
  int b;
};

bool Normalised(int x1, int y1, int x2, int y2, Corners& c) {
  x1 = ClampCoord(x1);
  y1 = ClampCoord(y1);
  x2 = ClampCoord(x2);
  y2 = ClampCoord(y2);
  c = Corners{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  return c.l != c.r && c.t != c.b;
}

}  // namespace

QColor ToQColor(Colour c) {
  return QColor(static_cast<int>(c & 0xFFu), static_cast<int>((c >> 8) & 0xFFu),
                static_cast<int>((c >> 16) & 0xFFu));
}

QtPanel::QtPanel(int width, int height)
    : image_(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32),
      width_(image_.width()),
      height_(image_.height()) {
  image_.fill(Qt::white);
  // A new image takes its resolution from the screen when there is one, and the saved bitmap
  // records it; fixing it to Qt's value without a screen (100 dpi) makes the window's bitmaps
  // byte for byte those of the headless runner.
  image_.setDotsPerMeterX(kDotsPerMeter);
  image_.setDotsPerMeterY(kDotsPerMeter);
  footprints_.resize(kKeptFootprints + 1);
  for (int w = 1; w <= kKeptFootprints; ++w) {
    MakeFootprint(w, footprints_[static_cast<std::size_t>(w)]);
  }
  for (int style = kFirstHatch; style <= kLastHatch; ++style) {
    patterns_[static_cast<std::size_t>(style)] = ReadPattern(style);
  }
  // A shape's rows that can reach the picture through a kept footprint, and one more each side.
  shapeRows_.reserve(static_cast<std::size_t>(image_.height()) + 2 * kKeptFootprints + 4);
}

void QtPanel::MakeFootprint(int w, Footprint& f) {
  const int lo = -(w - 1) / 2;
  const int hi = w / 2;
  const std::int64_t e = (w % 2 == 0) ? 1 : 0;
  const std::int64_t w2 = static_cast<std::int64_t>(w) * w;
  f.top = lo;
  f.rows.clear();
  for (int dy = lo; dy <= hi; ++dy) {
    const std::int64_t ry = 2 * static_cast<std::int64_t>(dy) - e;
    const std::int64_t room = w2 - ry * ry;  // (2dx - e)^2 must not exceed it; >= 0 here
    // Largest m >= 0 with m^2 <= room, then the dx with |2dx - e| <= m.
    auto m = static_cast<std::int64_t>(std::sqrt(static_cast<double>(room)));
    while (m * m > room) {
      --m;
    }
    while ((m + 1) * (m + 1) <= room) {
      ++m;
    }
    const auto x0 = static_cast<int>(std::max<std::int64_t>(lo, CeilDiv2(e - m)));
    const auto x1 = static_cast<int>(std::min<std::int64_t>(hi, FloorDiv2(e + m)));
    f.rows.push_back({x0, x1});
  }
}

const QtPanel::Footprint& QtPanel::FootprintOf(int width) {
  if (width <= kKeptFootprints) {
    return footprints_[static_cast<std::size_t>(width)];
  }
  if (wideFootprintWidth_ != width) {
    MakeFootprint(width, wideFootprint_);
    wideFootprintWidth_ = width;
  }
  return wideFootprint_;
}

QtPanel::Canvas QtPanel::CanvasState() const {
  return {penColour_, penWidth_, penStyle_, brushColour_, brushStyle_, penX_, penY_, dashStart_};
}

void QtPanel::Restore(const QImage& image, const Canvas& canvas) {
  if (image.size() == image_.size() && image.format() == image_.format()) {
    image_ = image;
    bits_ = nullptr;
    // Nothing is known of the picture's white pixels.
    dirty_ = Area{0, width_ - 1, 0, height_ - 1};
  }
  penColour_ = canvas.penColour;
  penWidth_ = canvas.penWidth;
  penStyle_ = canvas.penStyle;
  brushColour_ = canvas.brushColour;
  brushStyle_ = canvas.brushStyle;
  penX_ = canvas.penX;
  penY_ = canvas.penY;
  dashStart_ = canvas.dashStart;
}

int QtPanel::ClientWidth() const {
  return image_.width();
}
int QtPanel::ClientHeight() const {
  return image_.height();
}

void QtPanel::SetPenColour(Colour c) {
  penColour_ = c;
}
void QtPanel::SetPenWidth(int w) {
  penWidth_ = w;
}
void QtPanel::SetPenStyle(int style) {
  penStyle_ = style;
}
void QtPanel::SetBrushColour(Colour c) {
  brushColour_ = c;
}
void QtPanel::SetBrushStyle(int style) {
  brushStyle_ = style;
}

QtPanel::Paint QtPanel::PenPaint() const {
  return Paint{ToPixel(penColour_), nullptr};
}

bool QtPanel::BrushPaint(Paint& paint) const {
  if (brushStyle_ == kBrushHollow) {
    return false;
  }
  paint.pixel = ToPixel(brushColour_);
  paint.pattern = brushStyle_ >= kFirstHatch && brushStyle_ <= kLastHatch
                      ? &patterns_[static_cast<std::size_t>(brushStyle_)]
                      : nullptr;
  return true;
}

void QtPanel::BeginDrawing() {
  // Non-const bits(): a copy of the image held elsewhere keeps its own pixels.
  bits_ = image_.bits();
  stride_ = image_.bytesPerLine();
}

inline void QtPanel::MarkPainted(std::int64_t x0, std::int64_t x1, std::int64_t y0, std::int64_t y1,
                                 QRgb pixel) {
  if (pixel == kWhitePixel) {
    return;
  }
  x0 = std::max<std::int64_t>(x0, 0);
  x1 = std::min<std::int64_t>(x1, width_ - 1);
  y0 = std::max<std::int64_t>(y0, 0);
  y1 = std::min<std::int64_t>(y1, height_ - 1);
  if (x0 > x1 || y0 > y1) {
    return;
  }
  if (dirty_.x0 > dirty_.x1) {
    dirty_ = Area{static_cast<int>(x0), static_cast<int>(x1), static_cast<int>(y0),
                  static_cast<int>(y1)};
    return;
  }
  dirty_.x0 = std::min(dirty_.x0, static_cast<int>(x0));
  dirty_.x1 = std::max(dirty_.x1, static_cast<int>(x1));
  dirty_.y0 = std::min(dirty_.y0, static_cast<int>(y0));
  dirty_.y1 = std::max(dirty_.y1, static_cast<int>(y1));
}

inline void QtPanel::FillBlock(std::int64_t x0, std::int64_t x1, std::int64_t y0, std::int64_t y1,
                               const Paint& paint) {
  x0 = std::max<std::int64_t>(x0, 0);
  x1 = std::min<std::int64_t>(x1, width_ - 1);
  y0 = std::max<std::int64_t>(y0, 0);
  y1 = std::min<std::int64_t>(y1, height_ - 1);
  if (x0 > x1 || y0 > y1) {
    return;
  }
  if (paint.pixel == kWhitePixel) {
    // Every pixel outside the dirty rectangle is white already: only the part inside it can
    // change, and a solid block that covers it leaves the whole picture white.
    if (dirty_.x0 > dirty_.x1) {
      return;
    }
    const bool cleansAll = paint.pattern == nullptr && x0 <= dirty_.x0 && x1 >= dirty_.x1 &&
                           y0 <= dirty_.y0 && y1 >= dirty_.y1;
    x0 = std::max<std::int64_t>(x0, dirty_.x0);
    x1 = std::min<std::int64_t>(x1, dirty_.x1);
    y0 = std::max<std::int64_t>(y0, dirty_.y0);
    y1 = std::min<std::int64_t>(y1, dirty_.y1);
    if (cleansAll) {
      dirty_ = Area{};
    }
    if (x0 > x1 || y0 > y1) {
      return;
    }
  }
  for (std::int64_t y = y0; y <= y1; ++y) {
    auto* row = reinterpret_cast<QRgb*>(bits_ + y * stride_);
    if (paint.pattern == nullptr) {
      std::fill(row + x0, row + x1 + 1, paint.pixel);
      continue;
    }
    const unsigned mask = (*paint.pattern)[static_cast<std::size_t>(y & 7)];
    for (std::int64_t x = x0; x <= x1; ++x) {
      if ((mask >> (x & 7)) & 1u) {
        row[x] = paint.pixel;
      }
    }
  }
}

inline void QtPanel::StampBlock(std::int64_t x0, std::int64_t x1, std::int64_t y0, std::int64_t y1,
                                const Footprint& f, const Paint& paint) {
  for (std::size_t k = 0; k < f.rows.size(); ++k) {
    const std::int64_t dy = f.top + static_cast<std::int64_t>(k);
    FillBlock(x0 + f.rows[k].x0, x1 + f.rows[k].x1, y0 + dy, y1 + dy, paint);
  }
}

QtPanel::Run QtPanel::ShapeRow(std::int64_t firstRow, std::int64_t j) const {
  const std::int64_t i = j - firstRow;
  if (i < 0 || i >= static_cast<std::int64_t>(shapeRows_.size())) {
    return Run{1, 0};
  }
  return shapeRows_[static_cast<std::size_t>(i)];
}

void QtPanel::PaintShape(std::int64_t firstRow, std::int64_t left, std::int64_t right,
                         std::int64_t top, std::int64_t bottom, int penWidth,
                         std::span<const int> dashes, bool pen, const Paint* fill) {
  if (fill != nullptr) {
    MarkPainted(left, right, top, bottom, fill->pixel);
    const std::int64_t j0 = std::max<std::int64_t>(top, 0);
    const std::int64_t j1 = std::min<std::int64_t>(bottom, height_ - 1);
    for (std::int64_t j = j0; j <= j1; ++j) {
      const Run row = ShapeRow(firstRow, j);
      if (row.x0 <= row.x1) {
        FillBlock(row.x0, row.x1, j, j, *fill);
      }
    }
  }
  if (!pen) {
    return;
  }
  const Paint penPaint = PenPaint();
  // After the fill: a white fill that wipes the whole dirty rectangle empties it.
  MarkPainted(left - penWidth, right + penWidth, top - penWidth, bottom + penWidth, penPaint.pixel);
  const Footprint& footprint = FootprintOf(penWidth);
  // Rows whose outline can reach the image through the footprint.
  const std::int64_t j0 = std::max<std::int64_t>(top, -penWidth);
  const std::int64_t j1 = std::min<std::int64_t>(bottom, height_ - 1 + penWidth);
  for (std::int64_t j = j0; j <= j1; ++j) {
    // The pixels of the row's run that have a 4-neighbour outside the shape: up to two runs.
    const Run row = ShapeRow(firstRow, j);
    if (row.x0 > row.x1) {
      continue;
    }
    std::array<Run, 2> runs{row, Run{1, 0}};
    const Run above = ShapeRow(firstRow, j - 1);
    const Run below = ShapeRow(firstRow, j + 1);
    if (above.x0 <= above.x1 && below.x0 <= below.x1) {
      const int in0 = std::max({row.x0 + 1, above.x0, below.x0});
      const int in1 = std::min({row.x1 - 1, above.x1, below.x1});
      if (in0 <= in1) {
        runs = {Run{row.x0, in0 - 1}, Run{in1 + 1, row.x1}};
      }
    }
    for (const Run& run : runs) {
      if (run.x0 > run.x1) {
        continue;
      }
      if (dashes.empty()) {
        StampBlock(run.x0, run.x1, j, j, footprint, penPaint);
        continue;
      }
      const std::int64_t i0 = std::max<std::int64_t>(run.x0, 0);
      const std::int64_t i1 = std::min<std::int64_t>(run.x1, width_ - 1);
      for (std::int64_t i = i0; i <= i1; ++i) {
        if (DashOn(dashes, i + j)) {
          FillBlock(i, i, j, j, penPaint);
        }
      }
    }
  }
}

void QtPanel::Rectangle(int x1, int y1, int x2, int y2) {
  Corners c{};
  if (!Normalised(x1, y1, x2, y2, c) || image_.isNull()) {
    return;
  }
  BeginDrawing();
  const int l = c.l;
  const int r = c.r;
  const int t = c.t;
  const int b = c.b;
  Paint fill{};
  const bool filled = BrushPaint(fill);
  const int width = std::clamp(penWidth_, 1, kMaxPenWidth);
  const std::span<const int> dashes = width == 1 ? DashPattern(penStyle_) : std::span<const int>();
  const bool pen = penStyle_ != kPenNone;
  if (!dashes.empty() || !pen) {
    // The rows that the fill and the outline can reach, and one more each side.
    const std::int64_t from = std::max<std::int64_t>(t, -width - 1);
    const std::int64_t to = std::min<std::int64_t>(b - 1, height_ + width);
    shapeRows_.clear();
    for (std::int64_t j = from; j <= to; ++j) {
      shapeRows_.push_back(Run{l, r - 1});
    }
    PaintShape(from, l, r - 1, t, b - 1, width, dashes, pen, filled ? &fill : nullptr);
    return;
  }
  // Solid outline: the four sides, each a block stamped at once rather than row by row.
  if (filled) {
    MarkPainted(l, r - 1, t, b - 1, fill.pixel);
    FillBlock(l, r - 1, t, b - 1, fill);
  }
  const Footprint& footprint = FootprintOf(width);
  const Paint penPaint = PenPaint();
  MarkPainted(std::int64_t{l} - width, std::int64_t{r} - 1 + width, std::int64_t{t} - width,
              std::int64_t{b} - 1 + width, penPaint.pixel);
  StampBlock(l, r - 1, t, t, footprint, penPaint);
  StampBlock(l, r - 1, b - 1, b - 1, footprint, penPaint);
  StampBlock(l, l, t, b - 1, footprint, penPaint);
  StampBlock(r - 1, r - 1, t, b - 1, footprint, penPaint);
}

void QtPanel::Ellipse(int x1, int y1, int x2, int y2) {
  Corners c{};
  if (!Normalised(x1, y1, x2, y2, c) || image_.isNull()) {
    return;
  }
  Paint fill{};
  const bool filled = BrushPaint(fill);
  const int width = std::clamp(penWidth_, 1, kMaxPenWidth);
  const std::span<const int> dashes = width == 1 ? DashPattern(penStyle_) : std::span<const int>();
  const bool pen = penStyle_ != kPenNone;
  BeginDrawing();
  const EllipseRows ellipse(c.l, c.t, c.r, c.b);
  // The rows that the fill and the outline can reach, and one more each side.
  const std::int64_t from = std::max<std::int64_t>(c.t, -width - 1);
  const std::int64_t to = std::min<std::int64_t>(c.b - 1, height_ + width);
  shapeRows_.clear();
  for (std::int64_t j = from; j <= to; ++j) {
    Run row{};
    ellipse.Row(j, row.x0, row.x1);
    shapeRows_.push_back(row);
  }
  PaintShape(from, c.l, c.r - 1, c.t, c.b - 1, width, dashes, pen, filled ? &fill : nullptr);
}

void QtPanel::MoveTo(int x, int y) {
  penX_ = ClampCoord(x);
  penY_ = ClampCoord(y);
  dashStart_ = 0;
}

void QtPanel::LineTo(int x, int y) {
  x = ClampCoord(x);
  y = ClampCoord(y);
  const int x0 = penX_;
  const int y0 = penY_;
  penX_ = x;
  penY_ = y;
  const std::int64_t dx = static_cast<std::int64_t>(x) - x0;
  const std::int64_t dy = static_cast<std::int64_t>(y) - y0;
  const std::int64_t adx = dx < 0 ? -dx : dx;
  const std::int64_t ady = dy < 0 ? -dy : dy;
  const std::int64_t n = std::max(adx, ady);
  // The next segment of a chain goes on with the dash pattern where this one stops.
  const std::int64_t dashStart = dashStart_;
  dashStart_ += n;
  const int width = std::clamp(penWidth_, 1, kMaxPenWidth);
  const std::span<const int> dashes = width == 1 ? DashPattern(penStyle_) : std::span<const int>();
  if (penStyle_ == kPenNone || image_.isNull()) {
    return;
  }
  // A 1-pixel pen leaves the end pixel to the next segment; a wide pen has round caps.
  const std::int64_t last = width == 1 ? n - 1 : n;
  if (last < 0) {
    return;
  }
  BeginDrawing();
  const Paint paint = PenPaint();
  // The pixels lie within the box of the two ends, widened by the footprint.
  MarkPainted(std::int64_t{std::min(x0, x)} - width, std::int64_t{std::max(x0, x)} + width,
              std::int64_t{std::min(y0, y)} - width, std::int64_t{std::max(y0, y)} + width,
              paint.pixel);
  if (width == 1) {
    // Each pixel on its own, no footprint.
    ForEachLinePixel(x0, y0, dx, dy, last, [&](std::int64_t k, std::int64_t cx, std::int64_t cy) {
      if (cx < 0 || cx >= width_ || cy < 0 || cy >= height_ ||
          (!dashes.empty() && !DashOn(dashes, dashStart + k))) {
        return;
      }
      reinterpret_cast<QRgb*>(bits_ + cy * stride_)[cx] = paint.pixel;
    });
    return;
  }
  const Footprint& footprint = FootprintOf(width);
  if (std::min(x0, x) - width >= 0 && std::max(x0, x) + width < width_ &&
      std::min(y0, y) - width >= 0 && std::max(y0, y) + width < height_) {
    // The whole stamped line lies in the picture: each pixel stamped on its own, unclipped. A
    // run's stamp is the union of its pixels' stamps (a footprint row is at least one pixel
    // wide), and every stamp has the one colour.
    ForEachLinePixel(x0, y0, dx, dy, last, [&](std::int64_t, std::int64_t cx, std::int64_t cy) {
      for (std::size_t k = 0; k < footprint.rows.size(); ++k) {
        auto* row =
            reinterpret_cast<QRgb*>(bits_ + (cy + footprint.top + std::int64_t(k)) * stride_);
        std::fill(row + cx + footprint.rows[k].x0, row + cx + footprint.rows[k].x1 + 1,
                  paint.pixel);
      }
    });
    return;
  }
  const std::int64_t rowMin = -width;
  const std::int64_t rowMax = height_ - 1 + width;
  // Consecutive pixels of one row are stamped as one run.
  bool open = false;
  std::int64_t runX0 = 0;
  std::int64_t runX1 = 0;
  std::int64_t runY = 0;
  auto flush = [&] {
    if (open && runY >= rowMin && runY <= rowMax) {
      StampBlock(runX0, runX1, runY, runY, footprint, paint);
    }
    open = false;
  };
  ForEachLinePixel(x0, y0, dx, dy, last, [&](std::int64_t, std::int64_t cx, std::int64_t cy) {
    if (open && cy == runY && (cx == runX1 + 1 || cx == runX0 - 1)) {
      runX0 = std::min(runX0, cx);
      runX1 = std::max(runX1, cx);
      return;
    }
    flush();
    open = true;
    runX0 = runX1 = cx;
    runY = cy;
  });
  flush();
}

void QtPanel::Refresh() {
  if (refresh_) {
    refresh_();
  }
}

std::string EncodedImage(const QImage& image, const char* format) {
  // Made in memory and written by the caller, who then learns of a full disk or a failed close,
  // which QImage::save would not report.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes.toStdString();
}

SaveResult QtPanel::SaveToFile(const std::string& fileName) {
  return {WriteWholeFile(fileName, EncodedImage(image_, "BMP"))};
}

LayoutRasters::LayoutRasters() {
  for (std::size_t i = 0; i < kFrameCount; ++i) {
    rasters[i] = std::make_unique<QtPanel>(kPanelLayout[i].width, kPanelLayout[i].height);
    panels[i] = rasters[i].get();
  }
}

}  // namespace ordavex
