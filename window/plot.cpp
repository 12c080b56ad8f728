#include "window/plot.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QSvgGenerator>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace ordavex {

namespace {

constexpr double kPad = 6.0;
constexpr double kTickLength = 4.0;
// Pixels per tick, roughly, on each axis.
constexpr double kTickSpacingX = 55.0;
constexpr double kTickSpacingY = 28.0;
// A zoomed range keeps at least this share of its centre's magnitude (and of 1), so that its
// ends stay distinct doubles with room for ticks.
constexpr double kNarrowest = 1e-9;
// Shapes are cut to the data area grown by this many times its size on each side before they
// are painted: far-off points would otherwise overflow the paint engines' coordinates.
constexpr double kSafeMargin = 2.0;

QFont PlotFont() {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  return font;
}

bool Finite(double v) {
  return std::isfinite(v);
}

QColor FillOf(const PlotStyle& style) {
  if (style.fill.isValid()) {
    return style.fill;
  }
  QColor fill = style.colour;
  fill.setAlpha(60);
  return fill;
}

QPen PenOf(const PlotStyle& style) {
  QPen pen(style.colour, style.width, style.line, Qt::FlatCap, Qt::RoundJoin);
  return pen;
}

struct Extent {
  double lo = std::numeric_limits<double>::infinity();
  double hi = -std::numeric_limits<double>::infinity();
  void Add(double v) {
    if (Finite(v)) {
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  }
  bool Empty() const { return !(lo <= hi); }
};

// The half extents of an ellipse [[a, b], [b, c]] on x and y.
double EllipseHalfX(const PlotEllipse& e) {
  return std::hypot(e.a, e.b);
}
double EllipseHalfY(const PlotEllipse& e) {
  return std::hypot(e.b, e.c);
}

// Liang-Barsky: the part of a segment inside a rectangle; false when none is.
bool ClipSegment(const QRectF& r, QPointF& p, QPointF& q) {
  double t0 = 0.0;
  double t1 = 1.0;
  const double dx = q.x() - p.x();
  const double dy = q.y() - p.y();
  const std::array<double, 4> ps{-dx, dx, -dy, dy};
  const std::array<double, 4> qs{p.x() - r.left(), r.right() - p.x(), p.y() - r.top(),
                                 r.bottom() - p.y()};
  for (std::size_t i = 0; i < 4; ++i) {
    if (ps[i] == 0.0) {
      if (qs[i] < 0.0) {
        return false;
      }
      continue;
    }
    const double t = qs[i] / ps[i];
    if (ps[i] < 0.0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 > t1) {
      return false;
    }
  }
  const QPointF start = p;
  p = QPointF(start.x() + t0 * dx, start.y() + t0 * dy);
  q = QPointF(start.x() + t1 * dx, start.y() + t1 * dy);
  return true;
}

// A polyline cut to a rectangle: the pieces that lie in it.
std::vector<QPolygonF> ClipPolyline(const QPolygonF& line, const QRectF& r) {
  std::vector<QPolygonF> pieces;
  if (line.size() == 1) {
    if (r.contains(line.front())) {
      pieces.push_back(line);
    }
    return pieces;
  }
  QPolygonF current;
  for (qsizetype i = 0; i + 1 < line.size(); ++i) {
    QPointF p = line[i];
    QPointF q = line[i + 1];
    if (!ClipSegment(r, p, q)) {
      if (!current.isEmpty()) {
        pieces.push_back(current);
        current.clear();
      }
      continue;
    }
    if (current.isEmpty() || current.back() != p) {
      if (!current.isEmpty()) {
        pieces.push_back(current);
        current.clear();
      }
      current << p;
    }
    current << q;
  }
  if (!current.isEmpty()) {
    pieces.push_back(current);
  }
  return pieces;
}

// Sutherland-Hodgman: a polygon cut to a rectangle.
QPolygonF ClipPolygon(const QPolygonF& polygon, const QRectF& r) {
  QPolygonF out = polygon;
  const auto cut = [&out](auto inside, auto cross) {
    QPolygonF in = out;
    out.clear();
    for (qsizetype i = 0; i < in.size(); ++i) {
      const QPointF a = in[i];
      const QPointF b = in[(i + 1) % in.size()];
      if (inside(b)) {
        if (!inside(a)) {
          out << cross(a, b);
        }
        out << b;
      } else if (inside(a)) {
        out << cross(a, b);
      }
    }
  };
  const auto atX = [](double x) {
    return [x](const QPointF& a, const QPointF& b) {
      return QPointF(x, a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x()));
    };
  };
  const auto atY = [](double y) {
    return [y](const QPointF& a, const QPointF& b) {
      return QPointF(a.x() + (b.x() - a.x()) * (y - a.y()) / (b.y() - a.y()), y);
    };
  };
  cut([&](const QPointF& p) { return p.x() >= r.left(); }, atX(r.left()));
  cut([&](const QPointF& p) { return p.x() <= r.right(); }, atX(r.right()));
  cut([&](const QPointF& p) { return p.y() >= r.top(); }, atY(r.top()));
  cut([&](const QPointF& p) { return p.y() <= r.bottom(); }, atY(r.bottom()));
  return out;
}

QRectF SafeRect(const QRectF& data) {
  return data.adjusted(-kSafeMargin * data.width(), -kSafeMargin * data.height(),
                       kSafeMargin * data.width(), kSafeMargin * data.height());
}

void PaintMarker(QPainter& painter, const QPointF& p, MarkerShape shape, double size,
                 const QColor& colour) {
  const double r = size / 2.0;
  switch (shape) {
    case MarkerShape::kDot:
      painter.setPen(Qt::NoPen);
      painter.setBrush(colour);
      painter.drawEllipse(p, r, r);
      break;
    case MarkerShape::kCross:
      painter.setPen(QPen(colour, 1.5));
      painter.drawLine(QPointF(p.x() - r, p.y() - r), QPointF(p.x() + r, p.y() + r));
      painter.drawLine(QPointF(p.x() - r, p.y() + r), QPointF(p.x() + r, p.y() - r));
      break;
    case MarkerShape::kCircle:
      painter.setPen(QPen(colour, 1.5));
      painter.setBrush(Qt::NoBrush);
      painter.drawEllipse(p, r, r);
      break;
    case MarkerShape::kSquare:
      painter.setPen(Qt::NoPen);
      painter.setBrush(colour);
      painter.drawRect(QRectF(p.x() - r, p.y() - r, size, size));
      break;
    case MarkerShape::kDiamond: {
      painter.setPen(Qt::NoPen);
      painter.setBrush(colour);
      const QPolygonF diamond{QPointF(p.x(), p.y() - r), QPointF(p.x() + r, p.y()),
                              QPointF(p.x(), p.y() + r), QPointF(p.x() - r, p.y())};
      painter.drawPolygon(diamond);
      break;
    }
  }
}

QString AxisTitle(const QString& label, const QString& unit) {
  return unit.isEmpty() ? label : QStringLiteral("%1 (%2)").arg(label, unit);
}

}  // namespace

QPointF PlotMapping::ToPixel(double dx, double dy) const {
  return {pixels.left() + (dx - x.lo) / x.Width() * pixels.width(),
          pixels.bottom() - (dy - y.lo) / y.Width() * pixels.height()};
}

QPointF PlotMapping::ToData(const QPointF& pixel) const {
  return {x.lo + (pixel.x() - pixels.left()) / pixels.width() * x.Width(),
          y.lo + (pixels.bottom() - pixel.y()) / pixels.height() * y.Width()};
}

void Plot::SetSeries(std::vector<PlotSeries> series) {
  series_ = std::move(series);
  UpdateDataRanges();
}

bool Plot::HasData() const {
  return hasData_;
}

void Plot::UpdateDataRanges() {
  Extent ex;
  Extent ey;
  for (const PlotSeries& s : series_) {
    for (std::size_t i = 0; i < s.x.size(); ++i) {
      const double y = i < s.y.size() ? s.y[i] : std::numeric_limits<double>::quiet_NaN();
      const double y2 = i < s.y2.size() ? s.y2[i] : y;
      if (Finite(s.x[i]) && (Finite(y) || Finite(y2))) {
        ex.Add(s.x[i]);
        ey.Add(y);
        ey.Add(y2);
      }
    }
    for (const QRectF& b : s.boxes) {
      ex.Add(b.left());
      ex.Add(b.right());
      ey.Add(b.top());
      ey.Add(b.bottom());
    }
    for (const PlotEllipse& e : s.ellipses) {
      ex.Add(e.cx - EllipseHalfX(e));
      ex.Add(e.cx + EllipseHalfX(e));
      ey.Add(e.cy - EllipseHalfY(e));
      ey.Add(e.cy + EllipseHalfY(e));
    }
    for (const QLineF& l : s.segments) {
      ex.Add(l.x1());
      ex.Add(l.x2());
      ey.Add(l.y1());
      ey.Add(l.y2());
    }
  }
  hasData_ = !ex.Empty() && !ey.Empty();
  dataX_ = hasData_ ? Padded({ex.lo, ex.hi}, 0.02) : PlotRange{};
  dataY_ = hasData_ ? Padded({ey.lo, ey.hi}, 0.05) : PlotRange{};
}

PlotRange Plot::DataX() const {
  return dataX_;
}

PlotRange Plot::DataY() const {
  return dataY_;
}

PlotRange Plot::ViewX() const {
  return viewX_.value_or(dataX_);
}

PlotRange Plot::ViewY() const {
  if (viewY_) {
    return *viewY_;
  }
  if (!viewX_ || equalAspect) {
    return dataY_;
  }
  // Zoomed in time only: the y axis follows what is in view.
  Extent ey;
  for (const PlotSeries& s : series_) {
    for (std::size_t i = 0; i < s.x.size(); ++i) {
      if (s.x[i] >= viewX_->lo && s.x[i] <= viewX_->hi) {
        if (i < s.y.size()) {
          ey.Add(s.y[i]);
        }
        if (i < s.y2.size()) {
          ey.Add(s.y2[i]);
        }
      }
    }
  }
  return ey.Empty() ? dataY_ : Padded({ey.lo, ey.hi}, 0.05);
}

void Plot::SetView(std::optional<PlotRange> x, std::optional<PlotRange> y) {
  viewX_ = x && x->Valid() ? x : std::nullopt;
  viewY_ = y && y->Valid() ? y : std::nullopt;
}

void Plot::ResetView() {
  viewX_.reset();
  viewY_.reset();
}

void Plot::Zoom(const QPointF& about, double factor, bool onX, bool onY) {
  if (!(factor > 0.0) || !Finite(factor)) {
    return;
  }
  const auto zoomed = [factor](PlotRange r, double c) -> std::optional<PlotRange> {
    if (!Finite(c)) {
      c = (r.lo + r.hi) / 2.0;
    }
    const PlotRange z{c - (c - r.lo) * factor, c + (r.hi - c) * factor};
    const double narrowest = kNarrowest * std::max({1.0, std::abs(z.lo), std::abs(z.hi)});
    if (!z.Valid() || z.Width() < narrowest || z.Width() > 1e15 * std::max(1.0, r.Width())) {
      return std::nullopt;
    }
    return z;
  };
  // With equal aspect both axes zoom together, or the map would be distorted.
  if (equalAspect) {
    onX = onY = true;
  }
  const PlotRange x = ViewX();
  const PlotRange y = ViewY();
  const std::optional<PlotRange> zx = onX ? zoomed(x, about.x()) : std::optional<PlotRange>(x);
  const std::optional<PlotRange> zy = onY ? zoomed(y, about.y()) : std::optional<PlotRange>(y);
  if (!zx || !zy) {
    return;
  }
  if (onX) {
    viewX_ = zx;
  }
  if (onY || equalAspect) {
    viewY_ = zy;
  }
}

void Plot::Pan(double dx, double dy) {
  const PlotRange x = ViewX();
  const PlotRange y = ViewY();
  const PlotRange px{x.lo + dx, x.hi + dx};
  const PlotRange py{y.lo + dy, y.hi + dy};
  if (dx != 0.0 && px.Valid()) {
    viewX_ = px;
  }
  if ((dy != 0.0 || equalAspect) && py.Valid()) {
    viewY_ = py;
  }
}

PlotLayout Plot::Layout(const QRectF& area) const {
  const QFontMetricsF fm(PlotFont());
  PlotLayout layout;
  const double titleHeight = title.isEmpty() ? kPad : fm.height() * 1.4 + kPad;
  layout.title = QRectF(area.left(), area.top(), area.width(), titleHeight);
  const double xAxisHeight =
      kTickLength + fm.height() + (xLabel.isEmpty() ? 0.0 : fm.height()) + kPad;
  // The y tick labels' width, from the ticks an area of about this height would get.
  const double roughHeight = std::max(area.height() - titleHeight - xAxisHeight, 10.0);
  const AxisTicks yTicks =
      NiceTicks(ViewY(), std::max(2, static_cast<int>(roughHeight / kTickSpacingY)));
  double labelWidth = fm.horizontalAdvance(QStringLiteral("0"));
  for (double v : yTicks.values) {
    labelWidth = std::max(labelWidth, fm.horizontalAdvance(TickLabel(v, yTicks.step)));
  }
  const double yAxisWidth =
      kPad + (yLabel.isEmpty() ? 0.0 : fm.height() + kPad) + labelWidth + kTickLength + 2.0;
  const double right = area.right() - kPad - fm.horizontalAdvance(QStringLiteral("000")) / 2.0;
  layout.data = QRectF(QPointF(area.left() + yAxisWidth, area.top() + titleHeight),
                       QPointF(right, area.bottom() - xAxisHeight));
  if (layout.data.width() < 10.0 || layout.data.height() < 10.0) {
    layout.data = QRectF(area.center() - QPointF(5, 5), QSizeF(10, 10));
  }
  layout.xAxis = QRectF(layout.data.left(), layout.data.bottom(), layout.data.width(),
                        area.bottom() - layout.data.bottom());
  layout.yAxis = QRectF(area.left(), layout.data.top(), layout.data.left() - area.left(),
                        layout.data.height());
  return layout;
}

PlotMapping Plot::Mapping(const QRectF& area) const {
  PlotMapping map;
  map.pixels = Layout(area).data;
  map.x = ViewX();
  map.y = ViewY();
  if (equalAspect && map.x.Valid() && map.y.Valid()) {
    const double sx = map.pixels.width() / map.x.Width();
    const double sy = map.pixels.height() / map.y.Width();
    const double s = std::min(sx, sy);
    const double cx = (map.x.lo + map.x.hi) / 2.0;
    const double cy = (map.y.lo + map.y.hi) / 2.0;
    const double hx = map.pixels.width() / s / 2.0;
    const double hy = map.pixels.height() / s / 2.0;
    map.x = {cx - hx, cx + hx};
    map.y = {cy - hy, cy + hy};
  }
  return map;
}

void Plot::PaintSeries(QPainter& painter, const PlotMapping& map, const PlotSeries& s) const {
  const QRectF safe = SafeRect(map.pixels);
  const auto point = [&](std::size_t i, const std::vector<double>& ys) {
    return map.ToPixel(s.x[i], i < ys.size() ? ys[i] : std::numeric_limits<double>::quiet_NaN());
  };
  switch (s.kind) {
    case PlotSeries::Kind::kLine: {
      painter.setPen(PenOf(s.style));
      painter.setBrush(Qt::NoBrush);
      QPolygonF run;
      const auto flush = [&] {
        for (const QPolygonF& piece : ClipPolyline(run, safe)) {
          if (piece.size() == 1) {
            // A lone value between gaps: a dot, so that it is not lost.
            PaintMarker(painter, piece.front(), MarkerShape::kDot, s.style.width * 2.0,
                        s.style.colour);
            painter.setPen(PenOf(s.style));
            painter.setBrush(Qt::NoBrush);
          } else {
            painter.drawPolyline(piece);
          }
        }
        run.clear();
      };
      for (std::size_t i = 0; i < s.x.size(); ++i) {
        const QPointF p = point(i, s.y);
        if (Finite(p.x()) && Finite(p.y())) {
          run << p;
        } else {
          flush();
        }
      }
      flush();
      break;
    }
    case PlotSeries::Kind::kBand: {
      std::vector<QPointF> lower;
      std::vector<QPointF> upper;
      const auto flush = [&] {
        if (lower.size() == 1) {
          // One interval alone: a bar of its own.
          painter.setPen(QPen(FillOf(s.style).darker(130), std::max(2.0, s.style.width)));
          QPointF a = lower.front();
          QPointF b = upper.front();
          if (ClipSegment(safe, a, b)) {
            painter.drawLine(a, b);
          }
        } else if (lower.size() > 1) {
          QPolygonF polygon;
          for (const QPointF& p : lower) {
            polygon << p;
          }
          for (auto it = upper.rbegin(); it != upper.rend(); ++it) {
            polygon << *it;
          }
          painter.setPen(Qt::NoPen);
          painter.setBrush(FillOf(s.style));
          painter.drawPolygon(ClipPolygon(polygon, safe));
          // The bounds themselves, thin, so that a narrow band still shows.
          painter.setPen(QPen(s.style.colour, std::min(s.style.width, 1.0)));
          painter.setBrush(Qt::NoBrush);
          for (const std::vector<QPointF>* edge : {&lower, &upper}) {
            QPolygonF line;
            for (const QPointF& p : *edge) {
              line << p;
            }
            for (const QPolygonF& piece : ClipPolyline(line, safe)) {
              painter.drawPolyline(piece);
            }
          }
        }
        lower.clear();
        upper.clear();
      };
      for (std::size_t i = 0; i < s.x.size(); ++i) {
        const QPointF lo = point(i, s.y);
        const QPointF hi = point(i, s.y2);
        if (Finite(lo.x()) && Finite(lo.y()) && Finite(hi.y())) {
          lower.push_back(lo);
          upper.push_back(hi);
        } else {
          flush();
        }
      }
      flush();
      break;
    }
    case PlotSeries::Kind::kMarkers: {
      const QRectF visible = map.pixels.adjusted(-s.style.markerSize, -s.style.markerSize,
                                                 s.style.markerSize, s.style.markerSize);
      for (std::size_t i = 0; i < s.x.size(); ++i) {
        const QPointF p = point(i, s.y);
        if (Finite(p.x()) && Finite(p.y()) && visible.contains(p)) {
          PaintMarker(painter, p, s.style.marker, s.style.markerSize, s.style.colour);
        }
      }
      break;
    }
    case PlotSeries::Kind::kBoxes: {
      painter.setPen(QPen(s.style.colour, s.style.width));
      painter.setBrush(FillOf(s.style));
      for (const QRectF& b : s.boxes) {
        const QRectF r =
            QRectF(map.ToPixel(b.left(), b.bottom()), map.ToPixel(b.right(), b.top())).normalized();
        if (!Finite(r.left()) || !Finite(r.top()) || !Finite(r.right()) || !Finite(r.bottom())) {
          continue;
        }
        if (r.width() > 0.0 && r.height() > 0.0) {
          const QRectF shown = r.intersected(safe);
          if (!shown.isEmpty()) {
            painter.drawRect(shown);
          }
        } else {
          // A box of zero width or height is a segment, or a point: drawn, not lost.
          QPointF a = r.topLeft();
          QPointF b2 = r.bottomRight();
          if (ClipSegment(safe, a, b2)) {
            painter.drawLine(a, b2);
          }
        }
      }
      break;
    }
    case PlotSeries::Kind::kEllipses: {
      painter.setPen(PenOf(s.style));
      painter.setBrush(Qt::NoBrush);
      for (const PlotEllipse& e : s.ellipses) {
        QPolygonF outline;
        constexpr int kSegments = 72;
        for (int i = 0; i <= kSegments; ++i) {
          const double t = 2.0 * M_PI * i / kSegments;
          outline << map.ToPixel(e.cx + e.a * std::cos(t) + e.b * std::sin(t),
                                 e.cy + e.b * std::cos(t) + e.c * std::sin(t));
        }
        for (const QPolygonF& piece : ClipPolyline(outline, safe)) {
          painter.drawPolyline(piece);
        }
      }
      break;
    }
    case PlotSeries::Kind::kSegments: {
      painter.setPen(PenOf(s.style));
      for (const QLineF& l : s.segments) {
        QPointF a = map.ToPixel(l.x1(), l.y1());
        QPointF b = map.ToPixel(l.x2(), l.y2());
        if (Finite(a.x()) && Finite(a.y()) && Finite(b.x()) && Finite(b.y()) &&
            ClipSegment(safe, a, b)) {
          painter.drawLine(a, b);
        }
      }
      break;
    }
  }
}

void Plot::PaintLegend(QPainter& painter, const PlotMapping& map) const {
  std::vector<const PlotSeries*> entries;
  for (const PlotSeries& s : series_) {
    if (s.legend && !s.name.isEmpty()) {
      entries.push_back(&s);
    }
  }
  if (entries.empty()) {
    return;
  }
  const QFontMetricsF fm(painter.font());
  const double rowHeight = fm.height() + 2.0;
  const double sample = 22.0;
  double textWidth = 0.0;
  for (const PlotSeries* s : entries) {
    textWidth = std::max(textWidth, fm.horizontalAdvance(s->name));
  }
  const auto rows = static_cast<std::size_t>(std::clamp((map.pixels.height() - 8.0) / rowHeight,
                                                        1.0, static_cast<double>(entries.size())));
  const QSizeF size(sample + textWidth + 3.0 * kPad, static_cast<double>(rows) * rowHeight + kPad);
  // The corner where the legend hides the fewest points.
  const std::array<QPointF, 4> corners{
      QPointF(map.pixels.right() - size.width() - 4.0, map.pixels.top() + 4.0),
      QPointF(map.pixels.left() + 4.0, map.pixels.top() + 4.0),
      QPointF(map.pixels.right() - size.width() - 4.0, map.pixels.bottom() - size.height() - 4.0),
      QPointF(map.pixels.left() + 4.0, map.pixels.bottom() - size.height() - 4.0)};
  QRectF best(corners[0], size);
  std::size_t fewest = std::numeric_limits<std::size_t>::max();
  for (const QPointF& corner : corners) {
    const QRectF r(corner, size);
    std::size_t hidden = 0;
    for (const PlotSeries& s : series_) {
      const std::size_t stride = std::max<std::size_t>(1, s.x.size() / 400);
      for (std::size_t i = 0; i < s.x.size(); i += stride) {
        for (const std::vector<double>* ys : {&s.y, &s.y2}) {
          if (i < ys->size() && r.contains(map.ToPixel(s.x[i], (*ys)[i]))) {
            ++hidden;
          }
        }
      }
      for (const QRectF& b : s.boxes) {
        hidden += r.contains(map.ToPixel(b.center().x(), b.center().y())) ? 4 : 0;
      }
    }
    if (hidden < fewest) {
      fewest = hidden;
      best = r;
    }
  }
  painter.setPen(QPen(QColor(160, 160, 160), 1.0));
  painter.setBrush(QColor(255, 255, 255, 225));
  painter.drawRect(best);
  for (std::size_t i = 0; i < rows; ++i) {
    const PlotSeries& s = *entries[i];
    const double y = best.top() + kPad / 2.0 + static_cast<double>(i) * rowHeight;
    const QRectF swatch(best.left() + kPad, y + 2.0, sample, rowHeight - 4.0);
    const QPointF mid = swatch.center();
    switch (s.kind) {
      case PlotSeries::Kind::kLine:
      case PlotSeries::Kind::kSegments:
      case PlotSeries::Kind::kEllipses:
        painter.setPen(PenOf(s.style));
        painter.drawLine(QPointF(swatch.left(), mid.y()), QPointF(swatch.right(), mid.y()));
        break;
      case PlotSeries::Kind::kBand:
      case PlotSeries::Kind::kBoxes:
        painter.setPen(QPen(s.style.colour, 1.0));
        painter.setBrush(FillOf(s.style));
        painter.drawRect(swatch.adjusted(0, 1, 0, -1));
        break;
      case PlotSeries::Kind::kMarkers:
        PaintMarker(painter, mid, s.style.marker, s.style.markerSize, s.style.colour);
        break;
    }
    painter.setPen(Qt::black);
    const QString text =
        i + 1 == rows && rows < entries.size()
            ? QStringLiteral("%1 (+%2 more)").arg(s.name).arg(entries.size() - rows)
            : s.name;
    painter.drawText(QRectF(swatch.right() + kPad, y, textWidth + 200.0, rowHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, text);
  }
}

void Plot::Paint(QPainter& painter, const QRectF& area) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setFont(PlotFont());
  painter.fillRect(area, Qt::white);
  const PlotLayout layout = Layout(area);
  const PlotMapping map = Mapping(area);
  const QFontMetricsF fm(painter.font());

  if (!title.isEmpty()) {
    QFont bold = painter.font();
    bold.setBold(true);
    painter.save();
    painter.setFont(bold);
    painter.setPen(Qt::black);
    painter.drawText(layout.title, Qt::AlignCenter, title);
    painter.restore();
  }

  const AxisTicks xTicks =
      NiceTicks(map.x, std::max(2, static_cast<int>(map.pixels.width() / kTickSpacingX)));
  const AxisTicks yTicks =
      NiceTicks(map.y, std::max(2, static_cast<int>(map.pixels.height() / kTickSpacingY)));
  // The grid.
  painter.setPen(QPen(QColor(228, 228, 228), 1.0));
  for (double v : xTicks.values) {
    const double px = map.ToPixel(v, 0.0).x();
    painter.drawLine(QPointF(px, map.pixels.top()), QPointF(px, map.pixels.bottom()));
  }
  for (double v : yTicks.values) {
    const double py = map.ToPixel(0.0, v).y();
    painter.drawLine(QPointF(map.pixels.left(), py), QPointF(map.pixels.right(), py));
  }

  painter.save();
  painter.setClipRect(map.pixels);
  for (const PlotSeries& s : series_) {
    PaintSeries(painter, map, s);
  }
  if (markX && Finite(*markX)) {
    const double px = map.ToPixel(*markX, 0.0).x();
    if (px >= map.pixels.left() - 1.0 && px <= map.pixels.right() + 1.0) {
      painter.setPen(QPen(QColor(200, 30, 30), 1.2));
      painter.drawLine(QPointF(px, map.pixels.top()), QPointF(px, map.pixels.bottom()));
      if (!markLabel.isEmpty()) {
        const double w = fm.horizontalAdvance(markLabel) + 6.0;
        const double left = px + w + 2.0 > map.pixels.right() ? px - w - 2.0 : px + 2.0;
        const QRectF box(left, map.pixels.top() + 2.0, w, fm.height());
        painter.fillRect(box, QColor(255, 255, 255, 210));
        painter.drawText(box, Qt::AlignCenter, markLabel);
      }
    }
  }
  if (markPoint && Finite(markPoint->x()) && Finite(markPoint->y())) {
    const QPointF p = map.ToPixel(markPoint->x(), markPoint->y());
    if (map.pixels.contains(p)) {
      painter.setPen(QPen(QColor(200, 30, 30), 2.0));
      painter.setBrush(Qt::NoBrush);
      painter.drawEllipse(p, 6.0, 6.0);
    }
  }
  painter.restore();

  // The frame, the ticks and their labels.
  painter.setPen(QPen(QColor(90, 90, 90), 1.0));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(map.pixels);
  painter.setPen(Qt::black);
  for (double v : xTicks.values) {
    const double px = map.ToPixel(v, 0.0).x();
    painter.drawLine(QPointF(px, map.pixels.bottom()),
                     QPointF(px, map.pixels.bottom() + kTickLength));
    const QString label = TickLabel(v, xTicks.step);
    const double w = fm.horizontalAdvance(label);
    painter.drawText(
        QRectF(px - w / 2.0 - 2.0, map.pixels.bottom() + kTickLength, w + 4.0, fm.height()),
        Qt::AlignCenter, label);
  }
  for (double v : yTicks.values) {
    const double py = map.ToPixel(0.0, v).y();
    painter.drawLine(QPointF(map.pixels.left() - kTickLength, py), QPointF(map.pixels.left(), py));
    const QString label = TickLabel(v, yTicks.step);
    painter.drawText(QRectF(area.left(), py - fm.height() / 2.0,
                            map.pixels.left() - kTickLength - 2.0 - area.left(), fm.height()),
                     Qt::AlignRight | Qt::AlignVCenter, label);
  }
  if (!xLabel.isEmpty()) {
    painter.drawText(QRectF(map.pixels.left(), map.pixels.bottom() + kTickLength + fm.height(),
                            map.pixels.width(), fm.height() + 2.0),
                     Qt::AlignCenter, AxisTitle(xLabel, xUnit));
  }
  if (!yLabel.isEmpty()) {
    painter.save();
    painter.translate(area.left() + kPad + fm.height() / 2.0, map.pixels.center().y());
    painter.rotate(-90.0);
    painter.drawText(
        QRectF(-map.pixels.height() / 2.0, -fm.height() / 2.0, map.pixels.height(), fm.height()),
        Qt::AlignCenter, AxisTitle(yLabel, yUnit));
    painter.restore();
  }
  if (!HasData()) {
    painter.setPen(QColor(120, 120, 120));
    painter.drawText(map.pixels, Qt::AlignCenter, emptyText);
  }
  PaintLegend(painter, map);
  painter.restore();
}

bool WritePlotPng(const Plot& plot, QSize size, int scale, const QString& fileName) {
  scale = std::clamp(scale, 1, 8);
  QImage image(size * scale, QImage::Format_RGB32);
  if (image.isNull()) {
    return false;
  }
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.scale(scale, scale);
    plot.Paint(painter, QRectF(QPointF(0, 0), QSizeF(size)));
  }
  return image.save(fileName, "PNG");
}

bool WritePlotSvg(const Plot& plot, QSize size, const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    return false;
  }
  QSvgGenerator generator;
  generator.setOutputDevice(&file);
  generator.setSize(size);
  generator.setViewBox(QRect(QPoint(0, 0), size));
  generator.setTitle(plot.title);
  generator.setDescription(QStringLiteral("Ordavex plot"));
  {
    QPainter painter(&generator);
    plot.Paint(painter, QRectF(QPointF(0, 0), QSizeF(size)));
  }
  return file.error() == QFileDevice::NoError && file.flush();
}

QString PlotFileStem(const QString& title) {
  QString stem;
  bool gap = false;
  for (const QChar c : title) {
    if (c.isLetterOrNumber() && c.unicode() < 128) {
      if (gap && !stem.isEmpty()) {
        stem += QLatin1Char('-');
      }
      stem += c.toLower();
      gap = false;
    } else {
      gap = true;
    }
  }
  return stem.isEmpty() ? QStringLiteral("plot") : stem;
}

}  // namespace ordavex
