#include "draw/repere.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace ordavex {

namespace {

// Pixel coordinates are clamped to +-kPixelLimit before truncation. Converting a double outside
// the int range (a bound of 1e9, an infinite bound) to int is undefined, and 1e6 is far outside
// every panel yet well inside what the raster backends handle, so a clamped edge still lies off
// the picture and the visible part of a box is unchanged. A segment's start is first moved along
// the segment onto the limit (ClipStart), since clamping its coordinates one by one would turn
// the segment. Coordinates inside the limit are plain truncation toward zero.
constexpr double kPixelLimit = 1e6;

// A segment whose end point maps this far away (in |column| + |row|) is not drawn.
constexpr double kFarSegment = 10000.0;

// trunc(): truncation toward zero, defined for every double. NaN has no pixel at all: the shape
// it belongs to is not drawn.
std::optional<int> Trunc(double v) {
  if (std::isnan(v)) {
    return std::nullopt;
  }
  return static_cast<int>(std::clamp(v, -kPixelLimit, kPixelLimit));
}

struct Corners {
  int x1;
  int y1;
  int x2;
  int y2;
};

std::optional<Corners> TruncCorners(double x1, double y1, double x2, double y2) {
  const auto a = Trunc(x1);
  const auto b = Trunc(y1);
  const auto c = Trunc(x2);
  const auto d = Trunc(y2);
  if (!a || !b || !c || !d) {
    return std::nullopt;
  }
  return Corners{*a, *b, *c, *d};
}

// Moves the start (sx, sy) of a segment along the segment onto the guard square of half-side
// kPixelLimit, when it lies outside, so that the clamp leaves it where it is and the segment keeps
// its direction. The end (ex, ey) must lie inside the square. The point is computed from the end,
// whose distance to the square's side is small, so that a far start costs no precision. A start
// with an infinite or NaN coordinate is left to the clamp.
void ClipStart(double& sx, double& sy, double ex, double ey) {
  const double dx = sx - ex;
  const double dy = sy - ey;
  if (!std::isfinite(dx) || !std::isfinite(dy)) {
    return;
  }
  double u = 1.0;  // fraction of the way from the end to the start
  const auto limit = [&u](double s, double e, double d) {
    if (s > kPixelLimit) {
      u = std::min(u, (kPixelLimit - e) / d);
    } else if (s < -kPixelLimit) {
      u = std::min(u, (-kPixelLimit - e) / d);
    }
  };
  limit(sx, ex, dx);
  limit(sy, ey, dy);
  if (u < 1.0) {
    sx = std::clamp(ex + u * dx, -kPixelLimit, kPixelLimit);
    sy = std::clamp(ey + u * dy, -kPixelLimit, kPixelLimit);
  }
}

}  // namespace

Repere::Repere(Panel* panel, double xmin, double xmax, double ymin, double ymax) {
  if (xmin == xmax) {
    xmax = 2 * xmin;
  }
  if (ymin == ymax) {
    ymax = 2 * ymin;
  }
  xRange = interval(xmin, xmax);
  yRange = interval(ymin, ymax);
  image = panel;
}

bool Repere::HasMapping() const {
  return image != nullptr && !xRange.isEmpty && !yRange.isEmpty && Width(xRange) != 0.0 &&
         Width(yRange) != 0.0;
}

bool Repere::MakeScale(Scale& s) const {
  if (!HasMapping()) {
    return false;
  }
  const double W = image->ClientWidth();
  s.sx = static_cast<float>(W / Width(xRange));
  s.ox = static_cast<float>(-s.sx * xRange.inf);
  const double H = image->ClientHeight();
  s.sy = static_cast<float>(H / (-Width(yRange)));
  s.oy = static_cast<float>(-s.sy * yRange.sup);
  return true;
}

double Repere::px(double x) const {
  Scale s{};
  if (!MakeScale(s)) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  return s.X(x);
}

double Repere::py(double y) const {
  Scale s{};
  if (!MakeScale(s)) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  return s.Y(y);
}

void Repere::Clear() {
  // Needs no mapping: a panel whose frame has no usable range can still be wiped.
  if (image == nullptr) {
    return;
  }
  image->SetBrushColour(kWhite);
  image->SetPenColour(kWhite);
  image->Rectangle(0, 0, image->ClientWidth(), image->ClientHeight());
}

void Repere::DrawBox(const box& X, Colour brushColour, Colour penColour, int brushStyle,
                     int penWidth) {
  // A box of dimension 1 has no second component to draw.
  Scale s{};
  if (IsEmpty(X) || X.Size() < 2 || !MakeScale(s)) {
    return;
  }
  image->SetPenWidth(penWidth);
  image->SetBrushStyle(brushStyle);
  image->SetBrushColour(brushColour);
  image->SetPenColour(penColour);
  const auto c = TruncCorners(s.X(X[1].inf), s.Y(X[2].inf), s.X(X[1].sup) + 1, s.Y(X[2].sup) - 1);
  if (c) {
    image->Rectangle(c->x1, c->y1, c->x2, c->y2);
  }
}

void Repere::DrawDisc(double cx, double cy, double r, Colour brushColour, Colour penColour,
                      int penWidth) {
  Scale s{};
  if (!MakeScale(s)) {
    return;
  }
  image->SetPenColour(penColour);
  image->SetBrushColour(brushColour);
  image->SetPenWidth(penWidth);
  const auto c = TruncCorners(s.X(cx - r), s.Y(cy - r), s.X(cx + r), s.Y(cy + r));
  if (c) {
    image->Ellipse(c->x1, c->y1, c->x2, c->y2);
  }
}

void Repere::DrawEllipse(double cx, double cy, double a, double b, double c, Colour penColour,
                         int penStyle, int penWidth) {
  // The sum is accumulated as it is so that the curve gets its 64 segments, the last one
  // slightly past a full turn. A segment's end is the next one's start: the same t + 0.1 and the
  // same sums, so each point is computed once.
  Scale s{};
  if (!MakeScale(s)) {
    return;
  }
  double t = 0;
  double x = cx + a * std::cos(t) + b * std::sin(t);
  double y = cy + b * std::cos(t) + c * std::sin(t);
  while (t <= 6.3) {
    const double u = t + 0.1;
    const double xu = cx + a * std::cos(u) + b * std::sin(u);
    const double yu = cy + b * std::cos(u) + c * std::sin(u);
    DrawLine(s, x, y, xu, yu, penColour, penStyle, penWidth);
    t = u;
    x = xu;
    y = yu;
  }
}

void Repere::DrawPoint(double x, double y, Colour colour, double r) {
  Scale s{};
  if (!MakeScale(s)) {
    return;
  }
  image->SetPenColour(colour);
  image->SetBrushColour(colour);
  const double X = s.X(x);
  const double Y = s.Y(y);
  const auto c = TruncCorners(X - r, Y - r, X + r, Y + r);
  if (c) {
    image->Ellipse(c->x1, c->y1, c->x2, c->y2);
  }
}

void Repere::DrawLine(double x1, double y1, double x2, double y2, Colour penColour, int penStyle,
                      int penWidth) {
  Scale s{};
  if (MakeScale(s)) {
    DrawLine(s, x1, y1, x2, y2, penColour, penStyle, penWidth);
  }
}

void Repere::DrawLine(const Scale& s, double x1, double y1, double x2, double y2, Colour penColour,
                      int penStyle, int penWidth) {
  image->SetPenColour(penColour);
  image->SetPenStyle(penStyle);
  image->SetPenWidth(penWidth);
  double startPx = s.X(x1);
  double startPy = s.Y(y1);
  const double endX = s.X(x2);
  const double endY = s.Y(y2);
  // Only the end point is tested; it also fails for NaN and infinite ends.
  const bool drawn = std::fabs(endX) + std::fabs(endY) < kFarSegment;
  if (drawn) {
    ClipStart(startPx, startPy, endX, endY);
  }
  const auto startX = Trunc(startPx);
  const auto startY = Trunc(startPy);
  // Without a start there is no pen position to draw from.
  if (startX && startY) {
    image->MoveTo(*startX, *startY);
    if (drawn) {
      image->LineTo(static_cast<int>(endX), static_cast<int>(endY));
    }
  }
  image->SetPenWidth(1);
}

void Repere::DrawPolyline(std::span<const double> X, std::span<const double> Y, Colour penColour,
                          int penWidth) {
  // A shorter Y ends the chain at its last point rather than reading past it.
  const std::size_t n = std::min(X.size(), Y.size());
  Scale s{};
  if (n < 2 || !MakeScale(s)) {
    return;
  }
  for (std::size_t i = 0; i + 1 < n; ++i) {
    DrawLine(s, X[i], Y[i], X[i + 1], Y[i + 1], penColour, kSolid, penWidth);
  }
}

void Repere::Refresh() {
  if (image != nullptr) {
    image->Refresh();
  }
}

}  // namespace ordavex
