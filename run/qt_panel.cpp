#include "run/qt_panel.h"

#include <QColor>
#include <QPainter>
#include <QRect>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

// Pixel rules of the panel. Shapes are rasterised here, exactly, and painted through QPainter
// (fillRect, antialiasing off), so that every pixel is fixed by these rules and not by the
// raster engine's sampling.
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
constexpr int kMaxPenWidth = 1 << 16;

constexpr int kPenNone = 5;
constexpr int kBrushHollow = 1;

int ClampCoord(int v) {
  return std::clamp(v, -kCoordLimit, kCoordLimit);
}

std::int64_t FloorDiv2(std::int64_t v) {
  return v >= 0 ? v / 2 : -((-v + 1) / 2);
}
std::int64_t CeilDiv2(std::int64_t v) {
  return -FloorDiv2(-v);
}

// On/off run lengths of the styled pens, starting with an "on" run.
const std::vector<int>* DashPattern(int style) {
  static const std::vector<int> kDash{18, 6};
  static const std::vector<int> kDot{3, 3};
  static const std::vector<int> kDashDot{9, 6, 3, 6};
  static const std::vector<int> kDashDotDot{9, 3, 3, 3, 3, 3};
  switch (style) {
    case 1:
      return &kDash;
    case 2:
      return &kDot;
    case 3:
      return &kDashDot;
    case 4:
      return &kDashDotDot;
    default:
      return nullptr;
  }
}

bool DashOn(const std::vector<int>& pattern, std::int64_t index) {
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

// Inclusive run of columns.
struct Span {
  int x0;
  int x1;
};

// Round pen footprint: for each row offset dy = top .. top + rows.size() - 1, the dx run.
struct Footprint {
  int top = 0;
  std::vector<Span> rows;
};

Footprint MakeFootprint(int w) {
  Footprint f;
  const int lo = -(w - 1) / 2;
  const int hi = w / 2;
  const std::int64_t e = (w % 2 == 0) ? 1 : 0;
  const std::int64_t w2 = static_cast<std::int64_t>(w) * w;
  f.top = lo;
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
  return f;
}

// One call's painting: clips to the image and stamps with the pen footprint.
class Painter {
 public:
  explicit Painter(QImage& image) : painter_(&image), bounds_(image.rect()) {
    painter_.setRenderHint(QPainter::Antialiasing, false);
  }

  // Paints the pixels x0..x1 x y0..y1 (inclusive).
  void Fill(std::int64_t x0, std::int64_t x1, std::int64_t y0, std::int64_t y1,
            const QBrush& brush) {
    x0 = std::max<std::int64_t>(x0, bounds_.left());
    x1 = std::min<std::int64_t>(x1, bounds_.right());
    y0 = std::max<std::int64_t>(y0, bounds_.top());
    y1 = std::min<std::int64_t>(y1, bounds_.bottom());
    if (x0 > x1 || y0 > y1) {
      return;
    }
    painter_.fillRect(QRect(static_cast<int>(x0), static_cast<int>(y0),
                            static_cast<int>(x1 - x0 + 1), static_cast<int>(y1 - y0 + 1)),
                      brush);
  }

  // The block x0..x1 x y0..y1 stamped with the footprint (its Minkowski sum with it).
  void Stamp(std::int64_t x0, std::int64_t x1, std::int64_t y0, std::int64_t y1, const Footprint& f,
             const QBrush& brush) {
    for (std::size_t k = 0; k < f.rows.size(); ++k) {
      const std::int64_t dy = f.top + static_cast<std::int64_t>(k);
      Fill(x0 + f.rows[k].x0, x1 + f.rows[k].x1, y0 + dy, y1 + dy, brush);
    }
  }

  const QRect& Bounds() const { return bounds_; }

 private:
  QPainter painter_;
  QRect bounds_;
};

// The filled set of a shape as one column run per row (or none).
class Shape {
 public:
  virtual ~Shape() = default;
  virtual std::optional<Span> Row(std::int64_t j) const = 0;
};

class RectangleShape final : public Shape {
 public:
  RectangleShape(int l, int t, int r, int b) : l_(l), t_(t), r_(r), b_(b) {}
  std::optional<Span> Row(std::int64_t j) const override {
    if (j < t_ || j >= b_) {
      return std::nullopt;
    }
    return Span{l_, r_ - 1};
  }

 private:
  int l_, t_, r_, b_;
};

class EllipseShape final : public Shape {
 public:
  EllipseShape(int l, int t, int r, int b)
      : t_(t),
        b_(b),
        sx_(static_cast<std::int64_t>(l) + r),
        sy_(static_cast<std::int64_t>(t) + b),
        a_(static_cast<std::int64_t>(r) - l),
        h_(static_cast<std::int64_t>(b) - t) {}

  std::optional<Span> Row(std::int64_t j) const override {
    if (j < t_ || j >= b_) {
      return std::nullopt;
    }
    const Wide Y = 2 * j + 1 - sy_;
    const Wide a2 = Wide{a_} * a_;
    const Wide h2 = Wide{h_} * h_;
    const Wide room = a2 * (h2 - Y * Y);  // X^2 h^2 must not exceed it; > 0 inside the rows
    // Largest q >= 0 with q^2 h^2 <= room.
    auto q = static_cast<std::int64_t>(
        std::sqrt(static_cast<long double>(room) / static_cast<long double>(h2)));
    while (q > 0 && Wide{q} * q * h2 > room) {
      --q;
    }
    while (Wide{q + 1} * (q + 1) * h2 <= room) {
      ++q;
    }
    // |2i + 1 - (l + r)| <= q.
    const std::int64_t x0 = CeilDiv2(sx_ - 1 - q);
    const std::int64_t x1 = FloorDiv2(sx_ - 1 + q);
    if (x0 > x1) {
      return std::nullopt;
    }
    return Span{static_cast<int>(x0), static_cast<int>(x1)};
  }

 private:
  int t_, b_;
  std::int64_t sx_, sy_, a_, h_;
};

// The pixels of row j's run that have a 4-neighbour outside the shape: up to two runs.
std::vector<Span> OutlineRuns(const Shape& shape, std::int64_t j) {
  const auto row = shape.Row(j);
  if (!row) {
    return {};
  }
  const auto above = shape.Row(j - 1);
  const auto below = shape.Row(j + 1);
  if (above && below) {
    const int in0 = std::max({row->x0 + 1, above->x0, below->x0});
    const int in1 = std::min({row->x1 - 1, above->x1, below->x1});
    if (in0 <= in1) {
      return {{row->x0, in0 - 1}, {in1 + 1, row->x1}};
    }
  }
  return {*row};
}

}  // namespace

QColor ToQColor(Colour c) {
  return QColor(static_cast<int>(c & 0xFFu), static_cast<int>((c >> 8) & 0xFFu),
                static_cast<int>((c >> 16) & 0xFFu));
}

QtPanel::QtPanel(int width, int height)
    : image_(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32) {
  image_.fill(Qt::white);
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

namespace {

struct PenRule {
  int width;
  const std::vector<int>* dashes;  // null: solid
  bool none;
};

PenRule MakePenRule(int width, int style) {
  PenRule rule{std::clamp(width, 1, kMaxPenWidth), nullptr, style == kPenNone};
  if (rule.width == 1) {
    rule.dashes = DashPattern(style);
  }
  return rule;
}

void PaintShape(QImage& image, const Shape& shape, std::int64_t top, std::int64_t bottom,
                const PenRule& pen, const QBrush& penBrush, const std::optional<QBrush>& fill) {
  Painter painter(image);
  const QRect& bounds = painter.Bounds();
  if (fill) {
    const std::int64_t j0 = std::max<std::int64_t>(top, bounds.top());
    const std::int64_t j1 = std::min<std::int64_t>(bottom, bounds.bottom());
    for (std::int64_t j = j0; j <= j1; ++j) {
      if (const auto row = shape.Row(j)) {
        painter.Fill(row->x0, row->x1, j, j, *fill);
      }
    }
  }
  if (pen.none) {
    return;
  }
  const Footprint footprint = MakeFootprint(pen.width);
  // Rows whose outline can reach the image through the footprint.
  const std::int64_t j0 = std::max<std::int64_t>(top, bounds.top() - pen.width);
  const std::int64_t j1 = std::min<std::int64_t>(bottom, bounds.bottom() + pen.width);
  for (std::int64_t j = j0; j <= j1; ++j) {
    for (const Span& run : OutlineRuns(shape, j)) {
      if (pen.dashes == nullptr) {
        painter.Stamp(run.x0, run.x1, j, j, footprint, penBrush);
        continue;
      }
      const std::int64_t i0 = std::max<std::int64_t>(run.x0, bounds.left());
      const std::int64_t i1 = std::min<std::int64_t>(run.x1, bounds.right());
      for (std::int64_t i = i0; i <= i1; ++i) {
        if (DashOn(*pen.dashes, i + j)) {
          painter.Fill(i, i, j, j, penBrush);
        }
      }
    }
  }
}

// The area of a rectangle or ellipse given by two corners in any order: columns l..r-1 and rows
// t..b-1; none when it has no width or no height.
struct Corners {
  int l;
  int t;
  int r;
  int b;
};

std::optional<Corners> Normalised(int x1, int y1, int x2, int y2) {
  x1 = ClampCoord(x1);
  y1 = ClampCoord(y1);
  x2 = ClampCoord(x2);
  y2 = ClampCoord(y2);
  const Corners c{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  if (c.l == c.r || c.t == c.b) {
    return std::nullopt;
  }
  return c;
}

}  // namespace

std::optional<QBrush> QtPanel::Fill() const {
  if (brushStyle_ == kBrushHollow) {
    return std::nullopt;
  }
  return QBrush(ToQColor(brushColour_), ToQtBrushStyle(brushStyle_));
}

void QtPanel::Rectangle(int x1, int y1, int x2, int y2) {
  const std::optional<Corners> c = Normalised(x1, y1, x2, y2);
  if (!c || image_.isNull()) {
    return;
  }
  const int l = c->l;
  const int r = c->r;
  const int t = c->t;
  const int b = c->b;
  const std::optional<QBrush> fill = Fill();
  const PenRule pen = MakePenRule(penWidth_, penStyle_);
  const QBrush penBrush(ToQColor(penColour_));
  if (pen.dashes != nullptr || pen.none) {
    PaintShape(image_, RectangleShape(l, t, r, b), t, b - 1, pen, penBrush, fill);
    return;
  }
  // Solid outline: the four sides, each a block stamped at once rather than row by row.
  Painter painter(image_);
  if (fill) {
    painter.Fill(l, r - 1, t, b - 1, *fill);
  }
  const Footprint footprint = MakeFootprint(pen.width);
  painter.Stamp(l, r - 1, t, t, footprint, penBrush);
  painter.Stamp(l, r - 1, b - 1, b - 1, footprint, penBrush);
  painter.Stamp(l, l, t, b - 1, footprint, penBrush);
  painter.Stamp(r - 1, r - 1, t, b - 1, footprint, penBrush);
}

void QtPanel::Ellipse(int x1, int y1, int x2, int y2) {
  const std::optional<Corners> c = Normalised(x1, y1, x2, y2);
  if (!c || image_.isNull()) {
    return;
  }
  PaintShape(image_, EllipseShape(c->l, c->t, c->r, c->b), c->t, c->b - 1,
             MakePenRule(penWidth_, penStyle_), QBrush(ToQColor(penColour_)), Fill());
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
  const PenRule pen = MakePenRule(penWidth_, penStyle_);
  if (pen.none || image_.isNull()) {
    return;
  }
  // A 1-pixel pen leaves the end pixel to the next segment; a wide pen has round caps.
  const std::int64_t last = pen.width == 1 ? n - 1 : n;
  if (last < 0) {
    return;
  }
  const bool xMajor = adx >= ady;
  const std::int64_t minor = xMajor ? ady : adx;
  const std::int64_t majorStep = (xMajor ? dx : dy) < 0 ? -1 : 1;
  const std::int64_t minorStep = (xMajor ? dy : dx) < 0 ? -1 : 1;

  Painter painter(image_);
  const QRect& bounds = painter.Bounds();
  const Footprint footprint = MakeFootprint(pen.width);
  const QBrush brush(ToQColor(penColour_));
  // Consecutive pixels of one row are stamped as one run.
  bool open = false;
  std::int64_t runX0 = 0;
  std::int64_t runX1 = 0;
  std::int64_t runY = 0;
  auto flush = [&] {
    if (open && runY >= bounds.top() - pen.width && runY <= bounds.bottom() + pen.width) {
      painter.Stamp(runX0, runX1, runY, runY, footprint, brush);
    }
    open = false;
  };
  for (std::int64_t k = 0; k <= last; ++k) {
    const std::int64_t off = n == 0 ? 0 : (2 * k * minor + n) / (2 * n);
    const std::int64_t cx = x0 + (xMajor ? k * majorStep : off * minorStep);
    const std::int64_t cy = y0 + (xMajor ? off * minorStep : k * majorStep);
    if (pen.dashes != nullptr && !DashOn(*pen.dashes, dashStart + k)) {
      flush();
      continue;
    }
    if (open && cy == runY && (cx == runX1 + 1 || cx == runX0 - 1)) {
      runX0 = std::min(runX0, cx);
      runX1 = std::max(runX1, cx);
      continue;
    }
    flush();
    open = true;
    runX0 = runX1 = cx;
    runY = cy;
  }
  flush();
}

void QtPanel::Refresh() {
  if (refresh_) {
    refresh_();
  }
}

bool QtPanel::SaveToFile(const std::string& fileName) {
  return image_.save(QString::fromStdString(fileName), "BMP");
}

}  // namespace ordavex
