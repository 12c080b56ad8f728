#pragma once

#include <QColor>
#include <QImage>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "draw/panel.h"
#include "observer/context.h"

namespace ordavex {

// A picture panel backed by a QImage of the panel's client size, white until drawn on. Refresh()
// calls the refresh callback (the window connects it to an immediate repaint; headless it does
// nothing). Shapes are written straight into the image's scan lines. The panel makes what drawing
// needs when it is created (the hatch patterns, the footprints of pens up to 16 pixels wide), so
// drawing allocates nothing; a wider pen makes its footprint when its width is taken up.
// The image in a file format Qt writes ("BMP", "PNG"), as the bytes of the file.
std::string EncodedImage(const QImage& image, const char* format);

class QtPanel final : public Panel {
 public:
  QtPanel(int width, int height);

  const QImage& Image() const { return image_; }

  // The canvas settings kept between calls; with the picture they decide what the next calls
  // draw.
  struct Canvas {
    Colour penColour = kBlack;
    int penWidth = 1;
    int penStyle = kSolid;
    Colour brushColour = kWhite;
    int brushStyle = kSolid;
    int penX = 0;
    int penY = 0;
    std::int64_t dashStart = 0;
  };
  Canvas CanvasState() const;
  // Goes back to a picture and canvas taken from a panel of the same size (a picture of another
  // size is ignored).
  void Restore(const QImage& image, const Canvas& canvas);
  void SetRefreshCallback(std::function<void()> callback) { refresh_ = std::move(callback); }

  int ClientWidth() const override;
  int ClientHeight() const override;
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
  // Inclusive run of columns; empty when x0 > x1.
  struct Run {
    int x0;
    int x1;
  };
  // Round pen footprint: for each row offset dy = top .. top + rows.size() - 1, the dx run.
  struct Footprint {
    int top = 0;
    std::vector<Run> rows;
  };
  // What a shape paints with: a colour, everywhere or only on the set bits of an 8 x 8 pattern
  // anchored at the image origin (bit x of row y).
  struct Paint {
    QRgb pixel;
    const std::array<std::uint8_t, 8>* pattern;  // null: every pixel
  };

  static void MakeFootprint(int width, Footprint& f);
  const Footprint& FootprintOf(int width);
  Paint PenPaint() const;
  // The brush; false for a hollow brush.
  bool BrushPaint(Paint& paint) const;
  // Fills and outlines the shape whose rows are in shapeRows_ from row firstRow on (rows outside
  // them are empty); the shape lies in columns left..right and rows top..bottom.
  void PaintShape(std::int64_t firstRow, std::int64_t left, std::int64_t right, std::int64_t top,
                  std::int64_t bottom, int penWidth, std::span<const int> dashes, bool pen,
                  const Paint* fill);
  Run ShapeRow(std::int64_t firstRow, std::int64_t j) const;
  // Takes the image's pixels for writing; before the first FillBlock of a call.
  void BeginDrawing();
  // Widens the dirty rectangle to the part of x0..x1 x y0..y1 in the image, unless the colour
  // is white.
  void MarkPainted(std::int64_t x0, std::int64_t x1, std::int64_t y0, std::int64_t y1, QRgb pixel);
  // Paints the pixels x0..x1 x y0..y1 (inclusive) that lie in the image. The dirty rectangle
  // must already hold them unless the colour is white.
  void FillBlock(std::int64_t x0, std::int64_t x1, std::int64_t y0, std::int64_t y1,
                 const Paint& paint);
  // The block x0..x1 x y0..y1 stamped with the footprint (its Minkowski sum with it).
  void StampBlock(std::int64_t x0, std::int64_t x1, std::int64_t y0, std::int64_t y1,
                  const Footprint& f, const Paint& paint);

  // Inclusive pixel rectangle; empty when x0 > x1.
  struct Area {
    int x0 = 0;
    int x1 = -1;
    int y0 = 0;
    int y1 = -1;
  };

  QImage image_;
  int width_;
  int height_;
  uchar* bits_ = nullptr;
  qsizetype stride_ = 0;
  // Every pixel outside it is white: a shape marks what it may paint before painting, and white
  // paint needs to go only inside it.
  Area dirty_;
  std::function<void()> refresh_;
  // Canvas state kept between calls.
  Colour penColour_ = kBlack;
  int penWidth_ = 1;
  int penStyle_ = kSolid;
  Colour brushColour_ = kWhite;
  int brushStyle_ = kSolid;
  int penX_ = 0;
  int penY_ = 0;
  // Position in the dash pattern of the next LineTo; MoveTo starts it again.
  std::int64_t dashStart_ = 0;

  // Made with the panel so that drawing does not allocate: the footprints of the usual pen widths
  // (a wider one is made when used), the hatch patterns by brush style, room for the rows of a
  // shape as tall as the panel.
  std::vector<Footprint> footprints_;
  Footprint wideFootprint_;
  int wideFootprintWidth_ = 0;
  std::array<std::array<std::uint8_t, 8>, 8> patterns_{};
  std::vector<Run> shapeRows_;
};

// 0x00BBGGRR to a Qt colour.
QColor ToQColor(Colour c);

// One raster panel per frame of the reference layout, at its client size, and the same panels as
// the interface a replay draws into.
struct LayoutRasters {
  LayoutRasters();
  std::array<std::unique_ptr<QtPanel>, kFrameCount> rasters;
  std::array<Panel*, kFrameCount> panels{};
};

}  // namespace ordavex
