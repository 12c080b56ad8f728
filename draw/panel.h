#pragma once

#include <cstdint>
#include <string>

namespace ordavex {

// Colours are 0x00BBGGRR: red in the low byte, blue in the high byte of the three.
using Colour = std::uint32_t;

inline constexpr Colour kBlack = 0x00000000;
inline constexpr Colour kWhite = 0x00FFFFFF;
inline constexpr Colour kSilver = 0x00C0C0C0;
inline constexpr Colour kGrey = 0x00808080;

// Brush style 0 is a solid fill, pen style 0 a solid line; other values follow the usual canvas
// numbering (1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 no pen / hollow brush).
inline constexpr int kSolid = 0;

// What saving a picture came to: written, or the system's reason why not.
struct SaveResult {
  std::string error;  // empty when the file was written
  explicit operator bool() const { return error.empty(); }
};

// A picture panel: a fixed-size raster with a drawing canvas that keeps its pen and brush settings
// between calls. Rectangles and ellipses are given by two corner points in pixels.
class Panel {
 public:
  virtual ~Panel() = default;

  virtual int ClientWidth() const = 0;
  virtual int ClientHeight() const = 0;

  virtual void SetPenColour(Colour c) = 0;
  virtual void SetPenWidth(int w) = 0;
  virtual void SetPenStyle(int style) = 0;
  virtual void SetBrushColour(Colour c) = 0;
  virtual void SetBrushStyle(int style) = 0;

  // Outlined with the pen and filled with the brush.
  virtual void Rectangle(int x1, int y1, int x2, int y2) = 0;
  // Inscribed in the rectangle of the two corners; outlined with the pen and filled with the brush.
  virtual void Ellipse(int x1, int y1, int x2, int y2) = 0;
  virtual void MoveTo(int x, int y) = 0;
  // Segment from the pen position to (x, y), which becomes the pen position.
  virtual void LineTo(int x, int y) = 0;

  // Shows the picture at once (a repaint on screen; nothing when there is no screen).
  virtual void Refresh() = 0;
  // Writes the picture as a Windows bitmap; false, with the reason, when the file could not be
  // written.
  virtual SaveResult SaveToFile(const std::string& fileName) = 0;
};

}  // namespace ordavex
