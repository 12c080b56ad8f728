#include "window/panel_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRect>

namespace ordavex {

PanelView::PanelView(int width, int height, QWidget* parent)
    : QWidget(parent), image_(width, height, QImage::Format_RGB32) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  image_.fill(Qt::white);
}

void PanelView::SetImage(const QImage& image, bool now) {
  image_ = image;
  if (now) {
    repaint();
  } else {
    update();
  }
}

void PanelView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect area = event->rect();
  painter.fillRect(area, Qt::white);
  painter.drawImage(area, image_, area);
}

}  // namespace ordavex
