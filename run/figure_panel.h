#pragma once

#include <QImage>
#include <QString>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "draw/panel.h"
#include "run/figure_format.h"
#include "run/qt_panel.h"

class QPainter;

namespace ordavex {

// One drawing call of a panel with the canvas settings it was made with. Rectangles and
// ellipses keep their two corners, a line its start (the pen position) and its end.
struct DrawOp {
  enum class Kind { kRectangle, kEllipse, kLine };
  Kind kind = Kind::kRectangle;
  int x1 = 0;
  int y1 = 0;
  int x2 = 0;
  int y2 = 0;
  Colour penColour = kBlack;
  int penWidth = 1;
  int penStyle = kSolid;
  Colour brushColour = kWhite;
  int brushStyle = kSolid;
};

// Paints drawing calls with a QPainter in the panel's pixel coordinates (a pixel is the unit
// square from (i, j) to (i + 1, j + 1)): vector shapes close to the raster's pixel rules, for SVG
// and for pictures at a higher resolution.
void PaintOps(QPainter& painter, const std::vector<DrawOp>& ops);

// An SVG document of the given size, white, with what `paint` paints on it.
std::string SvgDocument(int width, int height, const std::function<void(QPainter&)>& paint);
// The calls as an SVG document of the panel's size: one element per rectangle, ellipse and line.
std::string SvgOfOps(const std::vector<DrawOp>& ops, int width, int height);

// A raster panel that also keeps its drawing calls since the panel was last wholly covered (a
// Clear), so that its picture can be written as vector graphics or painted larger; it keeps the
// calls of its latest refresh too, the picture the screen shows. SaveToFile takes the format from
// the file name: ".svg" writes the calls, ".png" the raster as PNG, anything else what the raster
// writes (a BMP).
class FigurePanel final : public Panel {
 public:
  explicit FigurePanel(QtPanel* raster) : raster_(raster) {}

  QtPanel& Raster() { return *raster_; }
  const QtPanel& Raster() const { return *raster_; }
  // The calls that make the picture now, and those that made it at the latest refresh.
  std::vector<DrawOp> Ops() const;
  std::vector<DrawOp> RefreshedOps() const;

  int ClientWidth() const override { return raster_->ClientWidth(); }
  int ClientHeight() const override { return raster_->ClientHeight(); }
  void SetPenColour(Colour c) override;
  void SetPenWidth(int w) override;
  void SetPenStyle(int style) override;
  void SetBrushColour(Colour c) override;
  void SetBrushStyle(int style) override;
  void Rectangle(int x1, int y1, int x2, int y2) override;
  void Ellipse(int x1, int y1, int x2, int y2) override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void Refresh() override;
  SaveResult SaveToFile(const std::string& fileName) override;

 private:
  void Record(DrawOp::Kind kind, int x1, int y1, int x2, int y2);

  QtPanel* raster_;
  DrawOp canvas_;
  int penX_ = 0;
  int penY_ = 0;
  // ops_[start_ ..] make the picture; ops_[refreshedStart_ .. refreshedEnd_) made it at the
  // latest refresh. Calls before both are dropped.
  std::vector<DrawOp> ops_;
  std::size_t start_ = 0;
  std::size_t refreshedStart_ = 0;
  std::size_t refreshedEnd_ = 0;
};

}  // namespace ordavex
