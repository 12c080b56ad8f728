#include "draw/vehicle.h"

#include <array>
#include <cmath>

namespace ordavex {

namespace {

// The outline in the vehicle's own units (X forward, Y to the left, origin mid-axle): the body
// with its bevelled nose (points 1-7), then the axle with a wheel at each end (points 8-16).
constexpr std::array<double, 16> kOutlineX{-1, 3, 4, 4, 3, -1, -1, -1, 0, 0, -1, 1, 0, 0, -1, 1};
constexpr std::array<double, 16> kOutlineY{-2, -2, -1, 1,  2,  2, -2, -2,
                                           -2, -3, -3, -3, -3, 3, 3,  3};
constexpr double kOutlineScale = 0.2;

constexpr double kLandmarkRadius = 0.1;
constexpr int kLandmarkPenWidth = 5;

}  // namespace

OutlinePoints VehicleOutline(double x, double y, double heading) {
  const double c = std::cos(heading);
  const double s = std::sin(heading);
  OutlinePoints points{kOutlineX, kOutlineY};
  for (std::size_t i = 0; i < points.X.size(); ++i) {
    const double X = points.X[i];
    const double Y = points.Y[i];
    points.X[i] = (c * X - s * Y) * kOutlineScale + x;
    points.Y[i] = (s * X + c * Y) * kOutlineScale + y;
  }
  return points;
}

void DrawVehicle(Repere& frame, const Landmark& landmark, double x, double y, double heading,
                 int penWidth) {
  const OutlinePoints points = VehicleOutline(x, y, heading);
  frame.DrawPolyline(std::span<const double>(points.X), std::span<const double>(points.Y), kBlack,
                     penWidth);
  DrawLandmark(frame, landmark);
}

void DrawLandmark(Repere& frame, const Landmark& landmark) {
  frame.DrawDisc(landmark.x, landmark.y, kLandmarkRadius, kBlack, kBlack, kLandmarkPenWidth);
  frame.Refresh();
}

void PlotPoint(Repere& frame, double t, double value, Colour colour, double radius) {
  frame.DrawPoint(t, value, colour, radius);
  frame.Refresh();
}

void PlotInterval(Repere& frame, double t, const interval& I, Colour colour) {
  frame.DrawLine(t, I.inf, t, I.sup, colour, kSolid, 1);
  frame.Refresh();
}

}  // namespace ordavex
