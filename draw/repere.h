#pragma once

#include <span>
#include <vector>

#include "draw/panel.h"
#include "interval/box.h"
#include "interval/interval.h"

namespace ordavex {

// Frame mapping a rectangle of world coordinates onto one picture panel. A small value: copying
// it copies both ranges and the (non-owned) panel pointer.
// Pixel coordinates go to the panel truncated toward zero, after clamping to +-1e6 so that far or
// infinite positions stay defined (a drawn segment's far start is first moved along the segment
// onto that limit, so the segment keeps its direction); a shape with a NaN coordinate is not drawn
// (the canvas settings of its operation are still made).
class Repere {
 public:
  interval yRange;
  interval xRange;
  Panel* image = nullptr;

  // Both ranges empty, no panel: drawing into it does nothing.
  Repere() = default;
  // A zero-width range [v, v] becomes [v, 2v] (or [2v, v] for v < 0); the bounds may come in
  // either order.
  Repere(Panel* image, double xmin, double xmax, double ymin, double ymax);

  // Unconverted pixel column and row of a world coordinate (single-precision scale and offset),
  // from the panel's client size at the time of the call. NaN when the frame has no panel, an
  // empty range or a range of zero width: such a frame draws nothing (Clear and Refresh only
  // need the panel).
  double px(double x) const;
  double py(double y) const;

  void Clear();
  // Paints components 1 and 2 of X; nothing at all when X is empty or has fewer than two
  // components.
  void DrawBox(const box& X, Colour brushColour, Colour penColour, int brushStyle, int penWidth);
  void DrawDisc(double cx, double cy, double r, Colour brushColour, Colour penColour, int penWidth);
  // The image of the unit circle under [[a, b], [b, c]], moved to (cx, cy), in 64 segments.
  void DrawEllipse(double cx, double cy, double a, double b, double c, Colour penColour,
                   int penStyle, int penWidth);
  // Filled dot of radius r pixels.
  void DrawPoint(double x, double y, Colour colour, double r);
  // Skipped (pen still moved to the start) when |px(x2)| + |py(y2)| >= 10000; pen width 1 after.
  void DrawLine(double x1, double y1, double x2, double y2, Colour penColour, int penStyle,
                int penWidth);
  // Open chain through the points in order; stops at the shorter of X and Y.
  void DrawPolyline(std::span<const double> X, std::span<const double> Y, Colour penColour,
                    int penWidth);

  // Refreshes the panel, if any.
  void Refresh();

 private:
  // Single-precision scale and offset of each axis, from the panel's client size when made.
  struct Scale {
    float sx;
    float ox;
    float sy;
    float oy;
    double X(double x) const { return sx * x + ox; }
    double Y(double y) const { return sy * y + oy; }
  };

  // A panel and two non-empty ranges of non-zero width.
  bool HasMapping() const;
  // False when HasMapping() is.
  bool MakeScale(Scale& s) const;
  // DrawLine with the scale made once for a whole chain (the panel's size does not change
  // during one drawing call).
  void DrawLine(const Scale& s, double x1, double y1, double x2, double y2, Colour penColour,
                int penStyle, int penWidth);
};

}  // namespace ordavex
