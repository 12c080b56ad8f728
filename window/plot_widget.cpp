#include "window/plot_widget.h"

#include <QContextMenuEvent>
#include <QFileDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

namespace ordavex {

namespace {

// A press and release closer than this are a click, not a drag.
constexpr int kClickSlop = 3;

}  // namespace

PlotWidget::PlotWidget(QWidget* parent) : QWidget(parent) {
  setMouseTracking(false);
  setFocusPolicy(Qt::ClickFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

PlotMapping PlotWidget::Mapping() const {
  return plot_.Mapping(QRectF(rect()));
}

void PlotWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  plot_.Paint(painter, QRectF(rect()));
}

void PlotWidget::wheelEvent(QWheelEvent* event) {
  const double notches = event->angleDelta().y() / 120.0;
  if (notches == 0.0) {
    return;
  }
  const QPointF about = Mapping().ToData(event->position());
  const bool onlyX = event->modifiers() & Qt::ShiftModifier;
  const bool onlyY = event->modifiers() & Qt::ControlModifier;
  plot_.Zoom(about, std::pow(0.8, notches), !onlyY, !onlyX);
  update();
  event->accept();
}

void PlotWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    pressed_ = event->position().toPoint();
    last_ = *pressed_;
    dragged_ = false;
  }
}

void PlotWidget::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed_) {
    return;
  }
  const QPoint now = event->position().toPoint();
  if (!dragged_ && (now - *pressed_).manhattanLength() <= kClickSlop) {
    return;
  }
  dragged_ = true;
  const PlotMapping map = Mapping();
  const QPointF from = map.ToData(last_);
  const QPointF to = map.ToData(now);
  plot_.Pan(from.x() - to.x(), from.y() - to.y());
  last_ = now;
  update();
}

void PlotWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressed_) {
    return;
  }
  const bool click = !dragged_;
  pressed_.reset();
  if (click && Mapping().pixels.contains(event->position())) {
    emit Clicked(Mapping().ToData(event->position()));
  }
}

void PlotWidget::mouseDoubleClickEvent(QMouseEvent*) {
  plot_.ResetView();
  update();
}

void PlotWidget::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* reset = menu.addAction(QStringLiteral("Reset view"));
  reset->setEnabled(plot_.Zoomed());
  QAction* png = menu.addAction(QStringLiteral("Export PNG…"));
  QAction* svg = menu.addAction(QStringLiteral("Export SVG…"));
  QAction* chosen = menu.exec(event->globalPos());
  if (chosen == reset) {
    plot_.ResetView();
    update();
  } else if (chosen == png || chosen == svg) {
    ExportDialog(chosen == svg);
  }
}

bool PlotWidget::Export(const QString& fileName, bool svg) const {
  return svg ? WritePlotSvg(plot_, size(), fileName) : WritePlotPng(plot_, size(), 2, fileName);
}

void PlotWidget::ExportDialog(bool svg) {
  const QString extension = svg ? QStringLiteral(".svg") : QStringLiteral(".png");
  QString suggested = PlotFileStem(plot_.title) + extension;
  if (!exportFolder_.isEmpty()) {
    suggested = exportFolder_ + QLatin1Char('/') + suggested;
  }
  const QString fileName = QFileDialog::getSaveFileName(
      this, QStringLiteral("Export the plot"), suggested,
      svg ? QStringLiteral("SVG (*.svg)") : QStringLiteral("PNG (*.png)"));
  if (fileName.isEmpty()) {
    return;
  }
  emit Exported(fileName, Export(fileName, svg));
}

}  // namespace ordavex
