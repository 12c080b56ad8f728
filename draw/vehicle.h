#pragma once

#include <array>

#include "draw/repere.h"
#include "interval/interval.h"

namespace ordavex {

struct Landmark {
  double x = 0.0;
  double y = 0.0;
};

// World coordinates of the 16 points of the vehicle outline at a pose, in drawing order.
struct OutlinePoints {
  std::array<double, 16> X;
  std::array<double, 16> Y;
};
OutlinePoints VehicleOutline(double x, double y, double heading);

// Vehicle outline at the pose (position = middle of the axle), then the landmark.
void DrawVehicle(Repere& frame, const Landmark& landmark, double x, double y, double heading,
                 int penWidth);
// Black disc of radius 0.1 at the landmark, pen width 5, then a refresh of the panel.
void DrawLandmark(Repere& frame, const Landmark& landmark);
// Dot of radius pixels at (t, value), then a refresh.
void PlotPoint(Repere& frame, double t, double value, Colour colour, double radius);
// Vertical segment at t from I.inf to I.sup (stored bounds, not tested for emptiness), then a
// refresh.
void PlotInterval(Repere& frame, double t, const interval& I, Colour colour);

}  // namespace ordavex
