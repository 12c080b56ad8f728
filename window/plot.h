// A plot: series of data in their own coordinates, mapped onto an area of any paint device
// (a widget, an image, an SVG file) with axes, ticks, labels with units, a title, a grid and a
// legend. The same painting serves the screen and the exported files. Qt Gui only.
#pragma once

#include <QColor>
#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <optional>
#include <vector>

#include "window/plot_axis.h"

class QPainter;

namespace ordavex {

enum class MarkerShape { kDot, kCross, kCircle, kSquare, kDiamond };

// How a series is drawn: the colour of its lines and markers, its fill (bands, boxes), its pen.
struct PlotStyle {
  QColor colour = Qt::black;
  double width = 1.5;
  Qt::PenStyle line = Qt::SolidLine;
  // Bands and boxes; invalid: a translucent shade of `colour`.
  QColor fill;
  MarkerShape marker = MarkerShape::kDot;
  double markerSize = 5.0;
};

// The image of the unit circle under the symmetric matrix [[a, b], [b, c]], moved to (cx, cy).
struct PlotEllipse {
  double cx = 0.0;
  double cy = 0.0;
  double a = 0.0;
  double b = 0.0;
  double c = 0.0;
};

// One series, in data coordinates. A value that is not finite breaks a line or a band there.
struct PlotSeries {
  enum class Kind {
    kLine,      // x, y: a polyline
    kBand,      // x, y (lower), y2 (upper): a filled band, an interval against x
    kMarkers,   // x, y: one marker per point
    kBoxes,     // boxes: filled rectangles with an outline
    kEllipses,  // ellipses: outlines
    kSegments,  // segments: separate lines
  };
  Kind kind = Kind::kLine;
  QString name;
  PlotStyle style;
  // Listed in the legend (a series without a name never is).
  bool legend = true;
  std::vector<double> x;
  std::vector<double> y;
  std::vector<double> y2;
  std::vector<QRectF> boxes;
  std::vector<PlotEllipse> ellipses;
  std::vector<QLineF> segments;
};

// The data ranges shown and the pixels they go to: a linear map on each axis, y upwards.
struct PlotMapping {
  QRectF pixels;
  PlotRange x;
  PlotRange y;

  QPointF ToPixel(double dx, double dy) const;
  QPointF ToData(const QPointF& pixel) const;
};

// Where a plot puts the pieces of an area: the data inside, the axes' labels around it.
struct PlotLayout {
  QRectF data;
  QRectF title;
  QRectF xAxis;  // below the data: ticks and the x label
  QRectF yAxis;  // left of the data: ticks and the y label
};

class Plot {
 public:
  QString title;
  QString xLabel;
  QString xUnit;
  QString yLabel;
  QString yUnit;
  // One data unit is as long on both axes (a map of the plane).
  bool equalAspect = false;
  // A value of x marked by a vertical line across the data (the timeline's step), with its label
  // at the top.
  std::optional<double> markX;
  QString markLabel;
  // A point marked by a ring (the scene's position at the timeline's step).
  std::optional<QPointF> markPoint;
  // What the plot says where it has nothing to show.
  QString emptyText = QStringLiteral("No data yet");

  const std::vector<PlotSeries>& Series() const { return series_; }
  void SetSeries(std::vector<PlotSeries> series);
  bool HasData() const;

  // The bounds of every series' finite values, padded; [0, 1] where there are none.
  PlotRange DataX() const;
  PlotRange DataY() const;

  // The ranges shown: the data's unless zoomed or panned (then they stay where the user put
  // them while the data grow). ResetView goes back to the data's.
  PlotRange ViewX() const;
  PlotRange ViewY() const;
  bool Zoomed() const { return viewX_.has_value() || viewY_.has_value(); }
  void SetView(std::optional<PlotRange> x, std::optional<PlotRange> y);
  void ResetView();
  // Zooms by `factor` (< 1 in, > 1 out) about a data point, on x, y or both.
  void Zoom(const QPointF& about, double factor, bool onX, bool onY);
  // Moves the view by a distance in data units.
  void Pan(double dx, double dy);

  PlotLayout Layout(const QRectF& area) const;
  // The mapping the plot paints with in an area (with equalAspect, the view widened on one axis
  // to the area's proportions).
  PlotMapping Mapping(const QRectF& area) const;
  void Paint(QPainter& painter, const QRectF& area) const;

 private:
  void UpdateDataRanges();
  void PaintSeries(QPainter& painter, const PlotMapping& map, const PlotSeries& s) const;
  void PaintLegend(QPainter& painter, const PlotMapping& map) const;

  std::vector<PlotSeries> series_;
  PlotRange dataX_;
  PlotRange dataY_;
  bool hasData_ = false;
  std::optional<PlotRange> viewX_;
  std::optional<PlotRange> viewY_;
};

// The plot as a PNG of `size` pixels times `scale`, or as an SVG of `size` (vector: lines,
// bands and text as elements), painted by Plot::Paint. False when the file could not be written.
bool WritePlotPng(const Plot& plot, QSize size, int scale, const QString& fileName);
bool WritePlotSvg(const Plot& plot, QSize size, const QString& fileName);

// A file name for a plot from its title: lower case, words joined by "-" ("Position error" ->
// "position-error"), letters and digits only otherwise.
QString PlotFileStem(const QString& title);

}  // namespace ordavex
