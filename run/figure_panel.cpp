#include "run/figure_panel.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPen>
#include <QSvgGenerator>
#include <algorithm>

#include "run/output_file.h"

namespace ordavex {

namespace {

constexpr int kPenNone = 5;
constexpr int kBrushHollow = 1;

bool EndsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() &&
         s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

QPen PenOf(const DrawOp& op) {
  if (op.penStyle == kPenNone) {
    return Qt::NoPen;
  }
  const int width = std::clamp(op.penWidth, 1, 1 << 16);
  QPen pen(ToQColor(op.penColour), width);
  pen.setJoinStyle(Qt::MiterJoin);
  pen.setCapStyle(width == 1 ? Qt::FlatCap : Qt::RoundCap);
  // The raster's dash runs in pixels, at width 1 only; wider styled pens are solid there too.
  if (width == 1) {
    switch (op.penStyle) {
      case 1:
        pen.setDashPattern({18, 6});
        break;
      case 2:
        pen.setDashPattern({3, 3});
        break;
      case 3:
        pen.setDashPattern({9, 6, 3, 6});
        break;
      case 4:
        pen.setDashPattern({9, 3, 3, 3, 3, 3});
        break;
      default:
        break;
    }
  }
  return pen;
}

QBrush BrushOf(const DrawOp& op) {
  QColor colour = ToQColor(op.brushColour);
  if (op.brushStyle == kBrushHollow) {
    return Qt::NoBrush;
  }
  // Qt makes hatch patterns as pixmaps, which need a GUI application; without one (the
  // headless runner) a hatched brush is a translucent fill of its colour.
  if (op.brushStyle >= 2 && op.brushStyle <= 7 &&
      qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
    colour.setAlphaF(0.35f);
    return QBrush(colour);
  }
  switch (op.brushStyle) {
    case 2:
      return QBrush(colour, Qt::HorPattern);
    case 3:
      return QBrush(colour, Qt::VerPattern);
    case 4:
      return QBrush(colour, Qt::FDiagPattern);
    case 5:
      return QBrush(colour, Qt::BDiagPattern);
    case 6:
      return QBrush(colour, Qt::CrossPattern);
    case 7:
      return QBrush(colour, Qt::DiagCrossPattern);
    default:
      return QBrush(colour);
  }
}

// A rectangle or ellipse one pixel wide or high: the raster paints its one column or row whole
// (the outline covers it, or the fill without a pen), a wider pen its footprint all along. As an
// SVG shape of zero width it would show nothing, so it is painted as what the raster shows.
void PaintThinShape(QPainter& painter, int l, int t, int r, int b, const QPen& pen,
                    const QBrush& brush) {
  const QRectF cells(l, t, r - l, b - t);
  if (pen.style() == Qt::NoPen) {
    if (brush.style() != Qt::NoBrush) {
      painter.fillRect(cells, brush);
    }
    return;
  }
  if (pen.width() <= 1) {
    painter.fillRect(cells, pen.color());
    return;
  }
  const QPointF from(l + 0.5, t + 0.5);
  const QPointF to(r - 0.5, b - 0.5);
  if (from == to) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(pen.color());
    const double radius = pen.width() / 2.0;
    painter.drawEllipse(from, radius, radius);
    return;
  }
  QPen round = pen;
  round.setCapStyle(Qt::RoundCap);
  round.setStyle(Qt::SolidLine);
  painter.setPen(round);
  painter.drawLine(from, to);
}

}  // namespace

bool ParseFigureFormat(const std::string& name, FigureFormat& format) {
  if (name == "bmp") {
    format = FigureFormat::kBmp;
  } else if (name == "png") {
    format = FigureFormat::kPng;
  } else if (name == "svg") {
    format = FigureFormat::kSvg;
  } else {
    return false;
  }
  return true;
}

std::string FigureExtension(FigureFormat format) {
  switch (format) {
    case FigureFormat::kPng:
      return ".png";
    case FigureFormat::kSvg:
      return ".svg";
    case FigureFormat::kBmp:
      break;
  }
  return ".bmp";
}

void PaintOps(QPainter& painter, const std::vector<DrawOp>& ops) {
  painter.save();
  for (const DrawOp& op : ops) {
    if (op.kind == DrawOp::Kind::kLine) {
      const QPen pen = PenOf(op);
      const QPointF from(op.x1 + 0.5, op.y1 + 0.5);
      if (op.x1 != op.x2 || op.y1 != op.y2) {
        painter.setPen(pen);
        painter.drawLine(from, QPointF(op.x2 + 0.5, op.y2 + 0.5));
      } else if (pen.style() != Qt::NoPen && pen.width() > 1) {
        // A wide pen's zero-length line is one round dot; a thin one paints nothing.
        painter.setPen(Qt::NoPen);
        painter.setBrush(pen.color());
        const double r = pen.width() / 2.0;
        painter.drawEllipse(from, r, r);
      }
      continue;
    }
    const int l = std::min(op.x1, op.x2);
    const int r = std::max(op.x1, op.x2);
    const int t = std::min(op.y1, op.y2);
    const int b = std::max(op.y1, op.y2);
    if (l == r || t == b) {
      continue;
    }
    const QPen pen = PenOf(op);
    if (r - l == 1 || b - t == 1) {
      PaintThinShape(painter, l, t, r, b, pen, BrushOf(op));
      continue;
    }
    painter.setPen(pen);
    painter.setBrush(BrushOf(op));
    // The outline runs through the centres of the area's edge pixels, as the raster paints it.
    const QRectF shape = pen.style() == Qt::NoPen
                             ? QRectF(l, t, r - l, b - t)
                             : QRectF(l + 0.5, t + 0.5, r - l - 1.0, b - t - 1.0);
    if (op.kind == DrawOp::Kind::kRectangle) {
      painter.drawRect(shape);
    } else {
      painter.drawEllipse(shape);
    }
  }
  painter.restore();
}

std::string SvgDocument(int width, int height, const std::function<void(QPainter&)>& paint) {
  // Made in memory; the caller writes the bytes and learns of any failure.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator generator;
  generator.setOutputDevice(&buffer);
  generator.setSize(QSize(width, height));
  generator.setViewBox(QRect(0, 0, width, height));
  generator.setTitle(QStringLiteral("Ordavex figure"));
  QPainter painter(&generator);
  // The raster starts white.
  painter.fillRect(QRect(0, 0, width, height), Qt::white);
  painter.setClipRect(QRect(0, 0, width, height));
  paint(painter);
  painter.end();
  return bytes.toStdString();
}

std::string SvgOfOps(const std::vector<DrawOp>& ops, int width, int height) {
  return SvgDocument(width, height, [&ops](QPainter& painter) { PaintOps(painter, ops); });
}

std::vector<DrawOp> FigurePanel::Ops() const {
  return {ops_.begin() + static_cast<std::ptrdiff_t>(start_), ops_.end()};
}

std::vector<DrawOp> FigurePanel::RefreshedOps() const {
  return {ops_.begin() + static_cast<std::ptrdiff_t>(refreshedStart_),
          ops_.begin() + static_cast<std::ptrdiff_t>(refreshedEnd_)};
}

void FigurePanel::SetPenColour(Colour c) {
  canvas_.penColour = c;
  raster_->SetPenColour(c);
}
void FigurePanel::SetPenWidth(int w) {
  canvas_.penWidth = w;
  raster_->SetPenWidth(w);
}
void FigurePanel::SetPenStyle(int style) {
  canvas_.penStyle = style;
  raster_->SetPenStyle(style);
}
void FigurePanel::SetBrushColour(Colour c) {
  canvas_.brushColour = c;
  raster_->SetBrushColour(c);
}
void FigurePanel::SetBrushStyle(int style) {
  canvas_.brushStyle = style;
  raster_->SetBrushStyle(style);
}

void FigurePanel::Rectangle(int x1, int y1, int x2, int y2) {
  raster_->Rectangle(x1, y1, x2, y2);
  const bool opaque =
      canvas_.brushStyle != kBrushHollow && (canvas_.brushStyle < 2 || canvas_.brushStyle > 7);
  const bool whole = std::min(x1, x2) <= 0 && std::min(y1, y2) <= 0 &&
                     std::max(x1, x2) >= ClientWidth() && std::max(y1, y2) >= ClientHeight();
  if (opaque && whole) {
    // Everything drawn before is covered: the picture starts again here.
    start_ = ops_.size();
    const std::size_t keep = std::min(start_, refreshedStart_);
    ops_.erase(ops_.begin(), ops_.begin() + static_cast<std::ptrdiff_t>(keep));
    start_ -= keep;
    refreshedStart_ -= keep;
    refreshedEnd_ -= keep;
  }
  Record(DrawOp::Kind::kRectangle, x1, y1, x2, y2);
}

void FigurePanel::Ellipse(int x1, int y1, int x2, int y2) {
  raster_->Ellipse(x1, y1, x2, y2);
  Record(DrawOp::Kind::kEllipse, x1, y1, x2, y2);
}

void FigurePanel::MoveTo(int x, int y) {
  raster_->MoveTo(x, y);
  penX_ = x;
  penY_ = y;
}

void FigurePanel::LineTo(int x, int y) {
  raster_->LineTo(x, y);
  Record(DrawOp::Kind::kLine, penX_, penY_, x, y);
  penX_ = x;
  penY_ = y;
}

void FigurePanel::Refresh() {
  refreshedStart_ = start_;
  refreshedEnd_ = ops_.size();
  raster_->Refresh();
}

SaveResult FigurePanel::SaveToFile(const std::string& fileName) {
  if (EndsWith(fileName, ".svg")) {
    return {WriteWholeFile(fileName, SvgOfOps(Ops(), ClientWidth(), ClientHeight()))};
  }
  if (EndsWith(fileName, ".png")) {
    return {WriteWholeFile(fileName, EncodedImage(raster_->Image(), "PNG"))};
  }
  return raster_->SaveToFile(fileName);
}

void FigurePanel::Record(DrawOp::Kind kind, int x1, int y1, int x2, int y2) {
  DrawOp op = canvas_;
  op.kind = kind;
  op.x1 = x1;
  op.y1 = y1;
  op.x2 = x2;
  op.y2 = y2;
  ops_.push_back(op);
}

}  // namespace ordavex
