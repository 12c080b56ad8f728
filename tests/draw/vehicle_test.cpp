/*
 * Checks the geometry of the vehicle outline and the panel calls made when vehicles, landmarks,
 * points and intervals are drawn. The outline tests compare single points with hand-computed
 * positions for a given pose. The drawing tests go through a Repere onto a RecordingPanel at ten
 * pixels per unit, with the y axis flipped, and read the recorded calls. Each drawing function
 * finishes with one refresh of the panel, even when the frame has no usable mapping and no shape
 * is drawn.
 */
#include "draw/vehicle.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include <numbers>
#include <string>
#include <vector>

#include "tests/support/recording_panel.h"

namespace ordavex {
namespace {

using ::ordavex::testing::Call;
using ::ordavex::testing::CallKind;
using ::ordavex::testing::RecordingPanel;
using ::ordavex::testing::Segment;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// --- the outline ---------------------------------------------------------------------------------

struct OutlineCase {
  std::string name;
  double x, y, heading;
  int point;  // 1-based, as in the outline table
  double X, Y;
};

inline void PrintTo(const OutlineCase& row, std::ostream* os) {
  *os << row.name;
}

class VehicleOutlinePoint : public ::testing::TestWithParam<OutlineCase> {};

// The size checks are fatal because the point number is used as an index afterwards.
// EXPECT_DOUBLE_EQ allows a few units in the last place, which the rotation needs: the sine of the
// double nearest to pi is not exactly zero.
TEST_P(VehicleOutlinePoint, LandsWhereThePoseSays) {
  const OutlineCase& c = GetParam();
  const OutlinePoints points = VehicleOutline(c.x, c.y, c.heading);
  ASSERT_EQ(points.X.size(), 16u);
  ASSERT_EQ(points.Y.size(), 16u);
  EXPECT_DOUBLE_EQ(points.X[c.point - 1], c.X);
  EXPECT_DOUBLE_EQ(points.Y[c.point - 1], c.Y);
}

constexpr double kPi = std::numbers::pi;

// A table point (u, v) lands at (x + u cos h - v sin h, y + u sin h + v cos h) for heading h. For
// the right nose point (0.8, -0.2) at (10, 5) heading pi/2, this is (10 + 0.2, 5 + 0.8) = (10.2,
// 5.8).
INSTANTIATE_TEST_SUITE_P(Poses, VehicleOutlinePoint,
                         ::testing::Values(
                             // Heading 0 at the origin: 0.2 times the outline table.
                             OutlineCase{"NoseRightAtOrigin", 0, 0, 0, 3, 0.8, -0.2},
                             OutlineCase{"NoseLeftAtOrigin", 0, 0, 0, 4, 0.8, 0.2},
                             OutlineCase{"AxleStartAtOrigin", 0, 0, 0, 13, 0, -0.6},
                             OutlineCase{"AxleEndAtOrigin", 0, 0, 0, 14, 0, 0.6},
                             OutlineCase{"RearCornerAtOrigin", 0, 0, 0, 1, -0.2, -0.4},
                             OutlineCase{"WheelEndAtOrigin", 0, 0, 0, 16, 0.2, 0.6},
                             // Heading pi/2 at (10, 5): the nose points towards +y.
                             OutlineCase{"NoseRightHeadingUp", 10, 5, kPi / 2, 3, 10.2, 5.8},
                             OutlineCase{"NoseLeftHeadingUp", 10, 5, kPi / 2, 4, 9.8, 5.8},
                             OutlineCase{"AxleStartHeadingUp", 10, 5, kPi / 2, 13, 10.6, 5.0},
                             // Heading pi: the nose points towards -x.
                             OutlineCase{"NoseRightHeadingBack", 1, 2, kPi, 3, 0.2, 2.2},
                             OutlineCase{"RearCornerHeadingBack", 1, 2, kPi, 1, 1.2, 2.4}),
                         [](const auto& row) { return row.param.name; });

// Exact equality is fair here: repeated table points go through the same arithmetic and give the
// same bits. The oblique pose keeps the points from matching merely because a term is zero.
TEST(VehicleOutline, BodyClosesAndAxleHasAZeroLengthJoint) {
  const OutlinePoints p = VehicleOutline(3, -4, 0.7);
  // Points 1 and 7 close the body; point 8 repeats point 7.
  EXPECT_EQ(p.X[0], p.X[6]);
  EXPECT_EQ(p.Y[0], p.Y[6]);
  EXPECT_EQ(p.X[6], p.X[7]);
  EXPECT_EQ(p.Y[6], p.Y[7]);
  // Points 10 and 13 are the same axle end.
  EXPECT_EQ(p.X[9], p.X[12]);
  EXPECT_EQ(p.Y[9], p.Y[12]);
}

// --- drawing on a panel -------------------------------------------------------------------------

// A 100 x 100 panel showing [0, 10] x [0, 10]: ten pixels per world unit.
class VehicleDrawing : public ::testing::Test {
 protected:
  RecordingPanel panel{100, 100};
  Repere frame{&panel, 0, 10, 0, 10};
  // The centre maps to pixel (50, 50), away from the vehicle in the first test.
  Landmark landmark{5, 5};
};

TEST_F(VehicleDrawing, OutlineIsFifteenSegmentsThenTheLandmark) {
  DrawVehicle(frame, landmark, 2, 3, 0, 2);
  const std::vector<Segment> segments = panel.Segments();
  // Sixteen points joined as one open chain make fifteen segments, the zero-length one included.
  ASSERT_EQ(segments.size(), 15u);
  // Point 1 (-0.2, -0.4) + (2, 3) = (1.8, 2.6): pixel (18, 74); point 2 (2.6, 2.6): (26, 74).
  EXPECT_EQ(segments.front(), (Segment{18, 74, 26, 74}));
  // Point 16 (0.2, 0.6) + (2, 3) = (2.2, 3.6): pixel (22, 64).
  EXPECT_EQ(segments.back().x2, 22);
  EXPECT_EQ(segments.back().y2, 64);
  // The state stored with each call is used because the landmark drawn afterwards changes the pen
  // width to 5.
  for (const Call& c : panel.Calls(CallKind::LineTo)) {
    EXPECT_EQ(c.state.penColour, kBlack);
    EXPECT_EQ(c.state.penStyle, kSolid);
    EXPECT_EQ(c.state.penWidth, 2);
  }

  // Then the landmark with pen width 5, whatever the outline's width, and one refresh at the end.
  const std::vector<Call> ellipses = panel.Calls(CallKind::Ellipse);
  ASSERT_EQ(ellipses.size(), 1u);
  EXPECT_EQ(ellipses[0].state.penWidth, 5);
  EXPECT_EQ(ellipses[0].state.penColour, kBlack);
  EXPECT_EQ(ellipses[0].state.brushColour, kBlack);
  EXPECT_EQ(panel.RefreshCount(), 1);
  EXPECT_EQ(panel.Calls().back().kind, CallKind::Refresh);
}

TEST_F(VehicleDrawing, LandmarkIsABlackDiscOfRadiusOneTenth) {
  DrawLandmark(frame, landmark);
  EXPECT_THAT(panel.Kinds(),
              ElementsAre(CallKind::SetPenColour, CallKind::SetBrushColour, CallKind::SetPenWidth,
                          CallKind::Ellipse, CallKind::Refresh));
  // (4.9, 4.9) .. (5.1, 5.1) in the world.
  EXPECT_THAT(panel.Calls(CallKind::Ellipse)[0].args, ElementsAre(49, 51, 51, 49));
  // Unlike a line, the disc does not set the width back to 1, so whatever is drawn next inherits 5
  // unless it sets its own.
  EXPECT_EQ(panel.State().penWidth, 5);
}

TEST_F(VehicleDrawing, PlotPointIsADotAtTheScenarioTime) {
  // The last argument is a radius in pixels, so it stays 1 even though a world unit covers ten
  // pixels here.
  PlotPoint(frame, 2.0, 7.5, kGrey, 1.0);
  EXPECT_THAT(panel.Kinds(), ElementsAre(CallKind::SetPenColour, CallKind::SetBrushColour,
                                         CallKind::Ellipse, CallKind::Refresh));
  // (20, 25) in pixels, radius 1 pixel.
  EXPECT_THAT(panel.Calls(CallKind::Ellipse)[0].args, ElementsAre(19, 24, 21, 26));
  EXPECT_EQ(panel.State().penColour, kGrey);
}

TEST_F(VehicleDrawing, PlotIntervalIsAVerticalSegmentAtTheScenarioTime) {
  PlotInterval(frame, 3.0, interval(2.0, 6.0), kGrey);
  // The segment runs from the lower bound to the upper one: y = 2 is row 80 and y = 6 is row 40,
  // both at column 30.
  EXPECT_THAT(panel.Segments(), ElementsAre(Segment{30, 80, 30, 40}));
  const Call line = panel.Calls(CallKind::LineTo)[0];
  EXPECT_EQ(line.state.penColour, kGrey);
  EXPECT_EQ(line.state.penStyle, kSolid);
  EXPECT_EQ(line.state.penWidth, 1);
  EXPECT_EQ(panel.Calls().back().kind, CallKind::Refresh);
  EXPECT_EQ(panel.RefreshCount(), 1);
}

TEST_F(VehicleDrawing, PlotIntervalOfAPointIsAZeroLengthSegment) {
  PlotInterval(frame, 3.0, interval(6.0), kGrey);
  // Equal bounds do not count as nothing to draw: the MoveTo and LineTo are both made, on the same
  // pixel.
  EXPECT_THAT(panel.Segments(), ElementsAre(Segment{30, 40, 30, 40}));
}

TEST_F(VehicleDrawing, FramesWithoutMappingOnlyRefresh) {
  // A frame without a panel must be safe to draw into.
  Repere none;
  DrawVehicle(none, landmark, 1, 1, 0, 1);
  PlotPoint(none, 1, 1, kGrey, 1);
  PlotInterval(none, 1, interval(0, 1), kGrey);

  // This frame has a panel, but its ranges have zero width, so shapes are suppressed while
  // refreshes still reach the panel.
  Repere degenerate(&panel, 0, 0, 0, 0);
  DrawVehicle(degenerate, landmark, 1, 1, 0, 1);
  PlotPoint(degenerate, 1, 1, kGrey, 1);
  PlotInterval(degenerate, 1, interval(0, 1), kGrey);
  EXPECT_THAT(panel.Shapes(), IsEmpty());
  // One refresh comes from each of the three calls on the degenerate frame. The frame without a
  // panel adds none, and drawing a vehicle with its landmark counts once.
  EXPECT_EQ(panel.RefreshCount(), 3);
}

}  // namespace
}  // namespace ordavex
