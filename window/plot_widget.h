// A widget that shows one Plot and lets the user move about it: the wheel zooms about the
// pointer (with Shift on x only, with Ctrl on y only), a drag pans, a double click or the
// context menu's Reset view goes back to the data; a click without a drag reports the data
// point under the pointer. The context menu also exports the plot as PNG or SVG.
#pragma once

#include <QPoint>
#include <QPointF>
#include <QString>
#include <QWidget>
#include <optional>

#include "window/plot.h"

namespace ordavex {

class PlotWidget : public QWidget {
  Q_OBJECT
 public:
  explicit PlotWidget(QWidget* parent = nullptr);

  Plot& GetPlot() { return plot_; }
  const Plot& GetPlot() const { return plot_; }
  // The mapping the widget paints with now.
  PlotMapping Mapping() const;

  // Writes the plot at the widget's size (PNG at twice the pixels); false when it could not.
  bool Export(const QString& fileName, bool svg) const;
  // The folder the export dialog starts in.
  void SetExportFolder(const QString& folder) { exportFolder_ = folder; }

  QSize sizeHint() const override { return {420, 240}; }
  QSize minimumSizeHint() const override { return {200, 140}; }

 signals:
  // A click (no drag) at a data point.
  void Clicked(QPointF data);
  // A file written from the context menu, or the reason it was not.
  void Exported(const QString& fileName, bool written);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void ExportDialog(bool svg);

  Plot plot_;
  std::optional<QPoint> pressed_;
  QPoint last_;
  bool dragged_ = false;
  QString exportFolder_;
};

}  // namespace ordavex
