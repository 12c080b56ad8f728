/*
 * Checks how a Repere maps world coordinates to panel pixels and which canvas calls its drawing
 * operations make. A test builds a frame over a RecordingPanel, draws through the frame, then
 * reads back the panel's call log, segments or settings. The frame works through a pointer to the
 * panel, so the panel is declared first and must outlive it. Larger groups are table-driven: a row
 * holds the input and the expected result, and its name becomes part of the test's name. Canvas
 * settings persist from one operation to the next, so the order of draws matters to the expected
 * values.
 */
#include "draw/repere.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/recording_panel.h"

namespace ordavex {
namespace {

using Points = std::vector<double>;

using ::ordavex::testing::Call;
using ::ordavex::testing::CallKind;
using ::ordavex::testing::CanvasState;
using ::ordavex::testing::RecordingPanel;
using ::ordavex::testing::Segment;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Box components are indexed from 1, so a two-dimensional box is filled at X[1] and X[2], never at
// 0.
box Box2(interval x, interval y) {
  box X(2);
  X[1] = x;
  X[2] = y;
  return X;
}

// A 100 x 100 panel showing [0, 100] x [0, 100]: px(x) = x and py(y) = 100 - y exactly.
class IdentityFrame : public ::testing::Test {
 protected:
  // Members are constructed in declaration order, so the panel exists before the frame receives
  // its address, and it is destroyed after the frame.
  RecordingPanel panel{100, 100};
  Repere frame{&panel, 0, 100, 0, 100};
};

// --- construction -------------------------------------------------------------------------------

struct RangeCase {
  // Becomes the suffix of the generated test name, so it has to be unique within its table and
  // made of letters and digits.
  std::string name;
  double xmin, xmax, ymin, ymax;
  double xinf, xsup, yinf, ysup;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failure
// messages; without it the struct would be dumped as raw bytes.
inline void PrintTo(const RangeCase& row, std::ostream* os) {
  *os << row.name;
}

class RepereConstruction : public ::testing::TestWithParam<RangeCase> {};

// The bounds are compared exactly because ordering and widening are expected to introduce no
// rounding. Checking isEmpty first matters, since the bounds of an empty interval would say
// nothing.
TEST_P(RepereConstruction, OrdersBoundsAndWidensDegenerateRanges) {
  const RangeCase& c = GetParam();
  RecordingPanel panel;
  const Repere frame(&panel, c.xmin, c.xmax, c.ymin, c.ymax);
  EXPECT_EQ(frame.image, &panel);
  EXPECT_FALSE(frame.xRange.isEmpty);
  EXPECT_FALSE(frame.yRange.isEmpty);
  EXPECT_EQ(frame.xRange.inf, c.xinf);
  EXPECT_EQ(frame.xRange.sup, c.xsup);
  EXPECT_EQ(frame.yRange.inf, c.yinf);
  EXPECT_EQ(frame.yRange.sup, c.ysup);
}

// The degenerate rows fit doubling one bound and then ordering the pair: 3, 3 becomes [3, 6],
// while -2, -2 becomes [-4, -2]. Zero doubled is still zero, so that range keeps zero width and
// the frame has no usable scale.
INSTANTIATE_TEST_SUITE_P(
    Ranges, RepereConstruction,
    ::testing::Values(RangeCase{"Ordinary", -5, 25, -10, 20, -5, 25, -10, 20},
                      RangeCase{"DegeneratePositiveX", 3, 3, -1, 1, 3, 6, -1, 1},
                      RangeCase{"DegenerateNegativeX", -2, -2, 0, 1, -4, -2, 0, 1},
                      RangeCase{"DegenerateY", 0, 1, 7, 7, 0, 1, 7, 14},
                      RangeCase{"DegenerateZeroStaysZero", 0, 0, 0, 0, 0, 0, 0, 0},
                      RangeCase{"ReversedX", 5, -5, 0, 10, -5, 5, 0, 10},
                      RangeCase{"ReversedY", 0, 1, 10, -10, 0, 1, -10, 10}),
    [](const auto& row) { return row.param.name; });

// A plain TEST can share this name with the parameterised suite because the latter is registered
// with its prefix, as Ranges/RepereConstruction.
TEST(RepereConstruction, DefaultHasEmptyRangesAndNoPanel) {
  const Repere frame;
  EXPECT_TRUE(frame.xRange.isEmpty);
  EXPECT_TRUE(frame.yRange.isEmpty);
  EXPECT_EQ(frame.image, nullptr);
}

// --- mapping ------------------------------------------------------------------------------------

TEST(RepereMapping, ScaleAndOffsetAreSinglePrecision) {
  // 321 pixels over 30 world units is 10.7 pixels per unit, a value that binary floating point
  // cannot hold exactly. That makes the single-precision rounding visible in the results.
  RecordingPanel panel(321, 321);
  const Repere frame(&panel, -5, 25, -10, 20);
  // The offsets come out exact; the scale is 10.7 rounded to float, slightly below 10.7.
  EXPECT_EQ(frame.px(0), 53.5);
  EXPECT_EQ(frame.py(0), 214.0);
  EXPECT_EQ(frame.px(1) - frame.px(0), static_cast<double>(10.7f));
  EXPECT_EQ(frame.py(0) - frame.py(1), static_cast<double>(10.7f));
  // 53.5 + 25 * 10.7f is about 320.999995, so the right edge stays just below 321 and truncates to
  // column 320.
  EXPECT_LT(frame.px(25), 321.0);
  EXPECT_GT(frame.px(25), 320.99);
  EXPECT_LT(frame.py(-10), 321.0);
  // The range's edges land on the panel's edges only up to the float scale's rounding.
  EXPECT_NEAR(frame.px(-5), 0.0, 1e-5);
  // The leftover is about 1e-6 of a pixel. Requiring it to be nonzero pins the float scale: a
  // change to double would move edge pixels.
  EXPECT_NE(frame.px(-5), 0.0);
  EXPECT_NEAR(frame.py(20), 0.0, 1e-5);
}

// The start maps to (53.5, 214) and becomes (53, 214). The end lies a hair below (321, 321), so
// truncation gives 320 where rounding would give 321.
TEST(RepereMapping, WorldPointsLandOnTruncatedPixels) {
  RecordingPanel panel(321, 321);
  Repere frame(&panel, -5, 25, -10, 20);
  frame.DrawLine(0, 0, 25, -10, kBlack, kSolid, 1);
  EXPECT_THAT(panel.Segments(), ElementsAre(Segment{53, 214, 320, 320}));
}

TEST(RepereMapping, FollowsTheCurrentClientSize) {
  RecordingPanel panel(100, 50);
  const Repere frame(&panel, 0, 10, 0, 10);
  EXPECT_EQ(frame.px(10), 100.0);
  EXPECT_EQ(frame.py(0), 50.0);
  // The panel is resized after the frame was built, and the same const frame then answers with the
  // new size: column 100 becomes 200. The scale therefore cannot be fixed at construction.
  panel.SetClientSize(200, 80);
  EXPECT_EQ(frame.px(10), 200.0);
  EXPECT_EQ(frame.py(0), 80.0);
}

// --- frames without a usable mapping -------------------------------------------------------------

void DrawEverything(Repere& frame) {
  // These arguments all describe drawable shapes with non-empty boxes and enough points, so an
  // empty call log can be put down to the frame and not to the shapes.
  frame.DrawBox(Box2(interval(1, 2), interval(1, 2)), kSilver, kGrey, kSolid, 1);
  frame.DrawDisc(1, 1, 0.5, kBlack, kBlack, 5);
  frame.DrawEllipse(1, 1, 1, 0, 1, kBlack, kSolid, 1);
  frame.DrawPoint(1, 1, kBlack, 1.0);
  frame.DrawLine(0, 0, 1, 1, kBlack, kSolid, 1);
  frame.DrawPolyline(Points{0, 1, 2}, Points{0, 1, 0}, kBlack, 1);
}

// With a null image there is no log to inspect. The test passes if every call returns without
// touching a panel and the mapping answers NaN.
TEST(RepereWithoutMapping, DefaultFrameDrawsNothingAndIsSafe) {
  Repere frame;
  DrawEverything(frame);
  frame.Clear();
  frame.Refresh();
  EXPECT_TRUE(std::isnan(frame.px(0)));
  EXPECT_TRUE(std::isnan(frame.py(0)));
}

TEST(RepereWithoutMapping, ZeroWidthRangeDrawsNothingButClearsAndRefreshes) {
  RecordingPanel panel(40, 30);
  Repere frame(&panel, 0, 0, 0, 0);
  DrawEverything(frame);
  // The whole log is empty, not just the shapes: without a mapping the operations must leave pen
  // and brush settings alone too.
  EXPECT_THAT(panel.Calls(), IsEmpty());
  EXPECT_TRUE(std::isnan(frame.px(0)));

  // Clearing and refreshing need the panel but no world range, so they still work here. The
  // rectangle covers the client size, 40 by 30.
  frame.Clear();
  frame.Refresh();
  ASSERT_EQ(panel.Count(CallKind::Rectangle), 1u);
  EXPECT_THAT(panel.Calls(CallKind::Rectangle)[0].args, ElementsAre(0, 0, 40, 30));
  EXPECT_EQ(panel.RefreshCount(), 1);
}

TEST(RepereWithoutMapping, PanelWithEmptyRangesDrawsNothing) {
  RecordingPanel panel;
  Repere frame;
  // Attaching a panel to a default frame leaves both ranges empty, which separates the check on
  // the ranges from the check on the null panel.
  frame.image = &panel;
  DrawEverything(frame);
  EXPECT_THAT(panel.Calls(), IsEmpty());
}

// --- the canvas calls of each operation ----------------------------------------------------------

struct CallExpectation {
  CallKind kind;
  // One integer type holds colours, styles, widths and coordinates alike, so a single comparison
  // serves every kind of call.
  std::vector<std::int64_t> args;
};

struct OperationCase {
  std::string name;
  // Storing the operation as a function lets one test body run calls with different signatures.
  std::function<void(Repere&)> draw;
  std::vector<CallExpectation> calls;
};

inline void PrintTo(const OperationCase& row, std::ostream* os) {
  *os << row.name;
}

class RepereOperationCalls : public ::testing::TestWithParam<OperationCase> {};

TEST_P(RepereOperationCalls, MakeExactlyTheTabledCallsInOrder) {
  RecordingPanel panel(100, 100);
  Repere frame(&panel, 0, 100, 0, 100);
  GetParam().draw(frame);
  const std::vector<Call>& calls = panel.Calls();
  // A fatal assertion is needed here: the loop indexes the expected list by the length of the
  // recorded one and would run past its end if they differed.
  ASSERT_EQ(calls.size(), GetParam().calls.size());
  for (std::size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "call " << i);
    EXPECT_EQ(calls[i].kind, GetParam().calls[i].kind);
    EXPECT_THAT(calls[i].args, ElementsAreArray(GetParam().calls[i].args));
  }
}

// In this frame a world point (x, y) lands at (x, 100 - y). The disc's radius is in world units:
// 50 - 2.5 and 50 + 2.5 truncate to 47 and 52, with the rows in reverse order. The point is offset
// in pixels: its column is 50.25 and its row 49.75, so adding and subtracting 1.5 gives 48 to 51
// both ways.
INSTANTIATE_TEST_SUITE_P(
    Operations, RepereOperationCalls,
    ::testing::Values(
        OperationCase{"Clear",
                      [](Repere& f) { f.Clear(); },
                      {{CallKind::SetBrushColour, {kWhite}},
                       {CallKind::SetPenColour, {kWhite}},
                       {CallKind::Rectangle, {0, 0, 100, 100}}}},
        OperationCase{"DrawBox",
                      [](Repere& f) {
                        // The right edge is extended by one pixel and the top edge is raised by
                        // one: 20.5 + 1 truncates to 21, and 100 - 40.5 - 1 = 58.5 truncates to
                        // 58. The other two edges are truncated as they are, to 10 and 69.
                        f.DrawBox(Box2(interval(10.5, 20.5), interval(30.5, 40.5)), kSilver, kGrey,
                                  2, 3);
                      },
                      {{CallKind::SetPenWidth, {3}},
                       {CallKind::SetBrushStyle, {2}},
                       {CallKind::SetBrushColour, {kSilver}},
                       {CallKind::SetPenColour, {kGrey}},
                       {CallKind::Rectangle, {10, 69, 21, 58}}}},
        // The offsets go in before truncation: trunc(-0.5 + 1) = 0, trunc(0.5 - 1) = 0.
        OperationCase{"DrawBoxOffsetsBeforeTruncation",
                      [](Repere& f) {
                        // Truncating first would give 0 + 1 = 1 and 0 - 1 = -1 for the last two
                        // arguments, so this row tells the two orders apart.
                        f.DrawBox(Box2(interval(-3.5, -0.5), interval(90.25, 99.5)), kSilver, kGrey,
                                  kSolid, 1);
                      },
                      {{CallKind::SetPenWidth, {1}},
                       {CallKind::SetBrushStyle, {kSolid}},
                       {CallKind::SetBrushColour, {kSilver}},
                       {CallKind::SetPenColour, {kGrey}},
                       {CallKind::Rectangle, {-3, 9, 0, 0}}}},
        OperationCase{"DrawDisc",
                      [](Repere& f) { f.DrawDisc(50, 50, 2.5, kSilver, kGrey, 4); },
                      {{CallKind::SetPenColour, {kGrey}},
                       {CallKind::SetBrushColour, {kSilver}},
                       {CallKind::SetPenWidth, {4}},
                       {CallKind::Ellipse, {47, 52, 52, 47}}}},
        // r is in pixels, added to the unconverted position.
        OperationCase{"DrawPoint",
                      [](Repere& f) { f.DrawPoint(50.25, 50.25, kGrey, 1.5); },
                      {{CallKind::SetPenColour, {kGrey}},
                       {CallKind::SetBrushColour, {kGrey}},
                       {CallKind::Ellipse, {48, 48, 51, 51}}}},
        OperationCase{"DrawLine",
                      [](Repere& f) { f.DrawLine(10.9, 10.9, 20.5, 80.5, kGrey, 3, 2); },
                      {{CallKind::SetPenColour, {kGrey}},
                       {CallKind::SetPenStyle, {3}},
                       {CallKind::SetPenWidth, {2}},
                       {CallKind::MoveTo, {10, 89}},
                       {CallKind::LineTo, {20, 19}},
                       {CallKind::SetPenWidth, {1}}}},
        // |px| + |py| = 9900 + 100: 10000 pixels away, skipped; the pen still moves.
        OperationCase{"DrawLineSkipsFarEnd",
                      [](Repere& f) { f.DrawLine(1, 99, 9900, 0, kGrey, 2, 4); },
                      {{CallKind::SetPenColour, {kGrey}},
                       {CallKind::SetPenStyle, {2}},
                       {CallKind::SetPenWidth, {4}},
                       {CallKind::MoveTo, {1, 1}},
                       {CallKind::SetPenWidth, {1}}}},
        OperationCase{"DrawLineJustBelowTheLimit",
                      [](Repere& f) { f.DrawLine(1, 99, 9899.5, 0, kGrey, kSolid, 1); },
                      {{CallKind::SetPenColour, {kGrey}},
                       {CallKind::SetPenStyle, {kSolid}},
                       {CallKind::SetPenWidth, {1}},
                       {CallKind::MoveTo, {1, 1}},
                       {CallKind::LineTo, {9899, 100}},
                       {CallKind::SetPenWidth, {1}}}},
        // Only the end point is tested.
        OperationCase{"DrawLineFromFarStart",
                      [](Repere& f) { f.DrawLine(50000, 50, 50, 50, kGrey, kSolid, 1); },
                      {{CallKind::SetPenColour, {kGrey}},
                       {CallKind::SetPenStyle, {kSolid}},
                       {CallKind::SetPenWidth, {1}},
                       {CallKind::MoveTo, {50000, 50}},
                       {CallKind::LineTo, {50, 50}},
                       {CallKind::SetPenWidth, {1}}}},
        OperationCase{"DrawPolylineOfOnePoint",
                      [](Repere& f) { f.DrawPolyline(Points{5}, Points{5}, kGrey, 2); },
                      {}},
        OperationCase{"DrawPolylineOfNoPoint",
                      [](Repere& f) { f.DrawPolyline(Points{}, Points{}, kGrey, 2); },
                      {}}),
    [](const auto& row) { return row.param.name; });

// --- settings that operations leave to the next one ----------------------------------------------

struct CarryCase {
  std::string name;
  // Runs on a fresh panel to leave settings behind; its own calls are then dropped from the log.
  std::function<void(Repere&)> before;
  std::function<void(Repere&)> draw;
  // The rows list pen colour, pen width, pen style, brush colour and brush style, in that order.
  CanvasState expected;  // at the last shape call of draw; the pen position is not compared
};

inline void PrintTo(const CarryCase& row, std::ostream* os) {
  *os << row.name;
}

class RepereCarriedSettings : public ::testing::TestWithParam<CarryCase> {};

TEST_P(RepereCarriedSettings, ShapeIsDrawnWithWhatEarlierOperationsLeft) {
  RecordingPanel panel(100, 100);
  Repere frame(&panel, 0, 100, 0, 100);
  GetParam().before(frame);
  // Drops the recorded calls but keeps the canvas settings, which are what the test is about. A
  // new panel here would lose them.
  panel.ClearLog();
  GetParam().draw(frame);
  const std::vector<Call> shapes = panel.Shapes();
  // Fatal, because back() on an empty vector is undefined behaviour.
  ASSERT_FALSE(shapes.empty());
  // A copy is needed since the parameter is const. The pen position is taken from the recorded
  // call, so the comparison of whole states covers just the settings.
  CanvasState expected = GetParam().expected;
  expected.penX = shapes.back().state.penX;
  expected.penY = shapes.back().state.penY;
  EXPECT_EQ(shapes.back().state, expected);
}

// Being at namespace scope, it can be used inside the lambdas below without a capture, and so can
// serve several rows.
const box kSomeBox = Box2(interval(10, 20), interval(10, 20));

// Each expected state mixes what the last operation sets with what it leaves untouched. In the
// skipped-line row the end at column 1e6 is too far to draw, yet the width 4 set for the line has
// still gone back to 1.
INSTANTIATE_TEST_SUITE_P(
    Carry, RepereCarriedSettings,
    ::testing::Values(
        // Clear keeps the pen width (and the brush style).
        CarryCase{"ClearKeepsPenWidth",
                  [](Repere& f) { f.DrawBox(kSomeBox, kSilver, kGrey, 3, 3); },
                  [](Repere& f) { f.Clear(); },
                  {kWhite, 3, kSolid, kWhite, 3}},
        CarryCase{"DrawPointAfterWideDisc",
                  [](Repere& f) {
                    // The line leaves pen style 2 and pen width 1, then the disc raises the width
                    // to 5. The point sets just the two colours, so it is drawn with width 5 and
                    // style 2.
                    f.DrawLine(0, 0, 1, 1, kBlack, 2, 1);
                    f.DrawDisc(50, 50, 5, kSilver, kSilver, 5);
                  },
                  [](Repere& f) { f.DrawPoint(20, 20, kGrey, 1); },
                  {kGrey, 5, 2, kGrey, kSolid}},
        CarryCase{"DrawBoxKeepsPenStyle",
                  [](Repere& f) { f.DrawLine(0, 0, 1, 1, kBlack, 4, 1); },
                  [](Repere& f) { f.DrawBox(kSomeBox, kSilver, kGrey, kSolid, 2); },
                  {kGrey, 2, 4, kSilver, kSolid}},
        CarryCase{"DrawDiscKeepsBrushAndPenStyle",
                  [](Repere& f) {
                    // The box supplies brush style 6 and the line pen style 2. Neither is among
                    // the settings the disc makes, so both show up in its state.
                    f.DrawBox(kSomeBox, kSilver, kGrey, 6, 1);
                    f.DrawLine(0, 0, 1, 1, kBlack, 2, 1);
                  },
                  [](Repere& f) { f.DrawDisc(50, 50, 5, kBlack, kWhite, 3); },
                  {kWhite, 3, 2, kBlack, 6}},
        CarryCase{"DrawLineKeepsBrush",
                  [](Repere& f) { f.DrawBox(kSomeBox, kSilver, kGrey, 7, 1); },
                  [](Repere& f) { f.DrawLine(0, 0, 50, 50, kBlack, kSolid, 2); },
                  {kBlack, 2, kSolid, kSilver, 7}},
        // DrawLine resets the pen width to 1 afterwards, drawn or skipped.
        CarryCase{"PenWidthIsOneAfterDrawnLine",
                  [](Repere& f) { f.DrawLine(0, 0, 50, 50, kBlack, kSolid, 4); },
                  [](Repere& f) { f.DrawPoint(20, 20, kGrey, 1); },
                  {kGrey, 1, kSolid, kGrey, kSolid}},
        CarryCase{"PenWidthIsOneAfterSkippedLine",
                  [](Repere& f) { f.DrawLine(0, 0, 1e6, 50, kBlack, kSolid, 4); },
                  [](Repere& f) { f.DrawPoint(20, 20, kGrey, 1); },
                  {kGrey, 1, kSolid, kGrey, kSolid}}),
    [](const auto& row) { return row.param.name; });

// --- empty boxes
// -----------------------------------------------------------------------------------

struct EmptyBoxCase {
  std::string name;
  box X;
};

inline void PrintTo(const EmptyBoxCase& row, std::ostream* os) {
  *os << row.name;
}

class RepereEmptyBox : public ::testing::TestWithParam<EmptyBoxCase> {};

// The frame itself is usable, so the box alone must stop the drawing. The check comes before any
// setting is made, unlike a box with a NaN coordinate, whose settings are still expected.
TEST_P(RepereEmptyBox, DrawsNothingAndLeavesTheCanvasAlone) {
  RecordingPanel panel;
  Repere frame(&panel, 0, 10, 0, 10);
  frame.DrawBox(GetParam().X, kSilver, kGrey, kSolid, 3);
  EXPECT_THAT(panel.Calls(), IsEmpty());
  EXPECT_EQ(panel.State(), CanvasState{});
}

// One empty component is enough to suppress the box, whichever of the first two it is.
INSTANTIATE_TEST_SUITE_P(
    Boxes, RepereEmptyBox,
    ::testing::Values(EmptyBoxCase{"DimensionZero", box()},
                      EmptyBoxCase{"EmptyFirstComponent", Box2(interval(), interval(1, 2))},
                      EmptyBoxCase{"EmptySecondComponent", Box2(interval(1, 2), interval())},
                      EmptyBoxCase{"AllComponentsEmpty", box(4)},
                      // Nothing to draw vertically; the absent second component is not read.
                      EmptyBoxCase{"DimensionOne",
                                   [] {
                                     box X(1);
                                     X[1] = interval(1, 2);
                                     return X;
                                   }()}),
    [](const auto& row) { return row.param.name; });

// The extra components are far larger or smaller than the panel, so any use of them would show.
// The edges are 10, 100 - 30 = 70, 20 + 1 = 21 and 100 - 40 - 1 = 59.
TEST_F(IdentityFrame, DrawBoxUsesOnlyTheFirstTwoComponents) {
  box X(4);
  X[1] = interval(10, 20);
  X[2] = interval(30, 40);
  X[3] = interval(-1e9, 1e9);
  X[4] = interval(0.5);
  frame.DrawBox(X, kSilver, kGrey, kSolid, 1);
  ASSERT_EQ(panel.Count(CallKind::Rectangle), 1u);
  EXPECT_THAT(panel.Calls(CallKind::Rectangle)[0].args, ElementsAre(10, 70, 21, 59));
}

// --- polylines and ellipses
// ------------------------------------------------------------------------

TEST_F(IdentityFrame, PolylineIsAnOpenSolidChain) {
  // Three points give two segments that share the middle vertex, with no segment back to the first
  // point.
  frame.DrawPolyline(Points{10, 20, 30}, Points{90, 80, 90}, kGrey, 2);
  EXPECT_THAT(panel.Segments(), ElementsAre(Segment{10, 10, 20, 20}, Segment{20, 20, 30, 10}));
  // The settings are read from the state stored with each call, because by the end of the
  // operation the pen width is back at 1.
  for (const Call& c : panel.Calls(CallKind::LineTo)) {
    EXPECT_EQ(c.state.penStyle, kSolid);
    EXPECT_EQ(c.state.penWidth, 2);
    EXPECT_EQ(c.state.penColour, kGrey);
  }
  EXPECT_EQ(panel.State().penWidth, 1);
}

// Two y values pair with the first two x values, giving one segment; the surplus x values are
// ignored.
TEST_F(IdentityFrame, PolylineStopsAtTheShorterSequence) {
  frame.DrawPolyline(Points{10, 20, 30, 40}, Points{90, 80}, kGrey, 1);
  EXPECT_THAT(panel.Segments(), ElementsAre(Segment{10, 10, 20, 20}));
}

TEST_F(IdentityFrame, EllipseIsSixtyFourChainedSegmentsPastAFullTurn) {
  frame.DrawEllipse(50, 50, 40, 0, 40, kGrey, 2, 3);
  const std::vector<Segment> segments = panel.Segments();
  ASSERT_EQ(segments.size(), 64u);
  // Every segment begins with its own MoveTo, so the chain rests on equal end and start pixels
  // rather than on the pen staying in place.
  EXPECT_EQ(panel.Count(CallKind::MoveTo), 64u);
  // Starts at t = 0, the point (cx + a, cy + b).
  EXPECT_EQ(segments.front().x1, 90);
  EXPECT_EQ(segments.front().y1, 50);
  // Each segment starts where the previous one ended.
  for (std::size_t i = 1; i < segments.size(); ++i) {
    EXPECT_EQ(segments[i].x1, segments[i - 1].x2) << i;
    EXPECT_EQ(segments[i].y1, segments[i - 1].y2) << i;
  }
  // Ends near t = 6.4, beyond the start (the world y grows again, the row shrinks).
  EXPECT_LT(segments.back().y2, 50);
  // With steps of 0.1, t = 6.4 exceeds a full turn of about 6.283. The last world point is near
  // (89.7, 54.7), that is column 89 and row 45.
  EXPECT_GE(segments.back().x2, 88);
  for (const Call& c : panel.Calls(CallKind::LineTo)) {
    EXPECT_EQ(c.state.penWidth, 3);
    EXPECT_EQ(c.state.penStyle, 2);
  }
  EXPECT_EQ(panel.State().penWidth, 1);
}

TEST_F(IdentityFrame, EllipseUsesTheSymmetricMatrix) {
  // P(0) = (cx + a, cy + b), P(pi/2) is near (cx + b, cy + c).
  frame.DrawEllipse(50, 50, 10, 5, 20, kBlack, kSolid, 1);
  // The points follow x = cx + a cos t + b sin t and y = cy + b cos t + c sin t. At t = 0 this is
  // (60, 55), so row 45.
  const std::vector<Segment> segments = panel.Segments();
  ASSERT_EQ(segments.size(), 64u);
  EXPECT_EQ(segments[0].x1, 60);
  EXPECT_EQ(segments[0].y1, 45);
  // t = 1.6 (16 steps) is just past pi/2.
  EXPECT_NEAR(segments[16].x1, 55, 1);
  // At t = 1.6 the world point is about (54.7, 69.8), which truncates to column 54 and row 30. The
  // tolerance of one pixel absorbs the step beyond pi/2.
  EXPECT_NEAR(segments[16].y1, 30, 1);
}

// --- pixel coordinates out of the int range ------------------------------------------------------

struct FarCase {
  std::string name;
  double value;                 // a world x coordinate (px(x) = x in the identity frame)
  // An infinity still has a nearest limit to clamp to, while NaN has no side at all, hence the
  // optional.
  std::optional<int> expected;  // its pixel column, or none (the shape is not drawn)
};

inline void PrintTo(const FarCase& row, std::ostream* os) {
  *os << row.name;
}

class RepereFarCoordinates : public ::testing::TestWithParam<FarCase> {
 protected:
  RecordingPanel panel{100, 100};
  Repere frame{&panel, 0, 100, 0, 100};
};

TEST_P(RepereFarCoordinates, DrawBoxClampsOrSkips) {
  const FarCase& c = GetParam();
  // The box has zero width in x, so both columns come from the same value. The one-pixel extension
  // on the right vanishes in the clamp: 1e9 + 1 also ends at 1000000.
  frame.DrawBox(Box2(interval(c.value, c.value), interval(10, 20)), kSilver, kGrey, kSolid, 1);
  // The settings are made whether or not the rectangle can be drawn.
  EXPECT_EQ(panel.Count(CallKind::SetPenColour), 1u);
  if (c.expected) {
    ASSERT_EQ(panel.Count(CallKind::Rectangle), 1u);
    EXPECT_THAT(panel.Calls(CallKind::Rectangle)[0].args,
                ElementsAre(*c.expected, 90, *c.expected, 79));
  } else {
    EXPECT_EQ(panel.Count(CallKind::Rectangle), 0u);
  }
}

TEST_P(RepereFarCoordinates, DrawPointClampsOrSkips) {
  const FarCase& c = GetParam();
  // The radius of one pixel is lost in the clamp as well, so both columns are equal, yet the
  // ellipse call is still made. Rows 49 and 51 are unaffected.
  frame.DrawPoint(c.value, 50, kGrey, 1);
  EXPECT_EQ(panel.Count(CallKind::SetBrushColour), 1u);
  if (c.expected) {
    ASSERT_EQ(panel.Count(CallKind::Ellipse), 1u);
    EXPECT_THAT(panel.Calls(CallKind::Ellipse)[0].args,
                ElementsAre(*c.expected, 49, *c.expected, 51));
  } else {
    EXPECT_EQ(panel.Count(CallKind::Ellipse), 0u);
  }
}

TEST_P(RepereFarCoordinates, DrawDiscClampsOrSkips) {
  const FarCase& c = GetParam();
  // Here the value is the radius, not a position: the four sides are 50 plus or minus it. A
  // negative radius swaps the sides, and the bound on the arguments holds either way.
  frame.DrawDisc(50, 50, c.value, kBlack, kBlack, 1);
  EXPECT_EQ(panel.Count(CallKind::Ellipse), c.expected ? 1u : 0u);
  for (const Call& e : panel.Calls(CallKind::Ellipse)) {
    for (std::int64_t v : e.args) {
      EXPECT_LE(std::abs(v), 1000000);
    }
  }
}

TEST_P(RepereFarCoordinates, DrawLineFromThereClampsOrSkips) {
  const FarCase& c = GetParam();
  // Start and end share row 50, so moving the start along the line to the limit leaves its row
  // unchanged.
  frame.DrawLine(c.value, 50, 50, 50, kGrey, kSolid, 3);
  if (c.expected) {
    EXPECT_THAT(panel.Segments(), ElementsAre(Segment{*c.expected, 50, 50, 50}));
  } else {
    // No start, so no segment at all; the settings are still made.
    EXPECT_EQ(panel.Count(CallKind::MoveTo), 0u);
    EXPECT_EQ(panel.Count(CallKind::LineTo), 0u);
  }
  EXPECT_EQ(panel.State().penWidth, 1);
}

// The start is ordinary, so the MoveTo is made for every row. NaN needs its own place in the table
// because it compares false with any limit, and the end must be rejected even so.
TEST_P(RepereFarCoordinates, DrawLineToThereIsSkipped) {
  frame.DrawLine(50, 50, GetParam().value, 50, kGrey, kSolid, 1);
  EXPECT_THAT(panel.Calls(CallKind::MoveTo)[0].args, ElementsAre(50, 50));
  EXPECT_EQ(panel.Count(CallKind::LineTo), 0u);
}

// Converting a double outside the range of int is undefined behaviour in C++, so values such as
// 1e300 have to be limited before the conversion. The limit is one million pixels on either side.
INSTANTIATE_TEST_SUITE_P(Positions, RepereFarCoordinates,
                         ::testing::Values(FarCase{"BillionPositive", 1e9, 1000000},
                                           FarCase{"BillionNegative", -1e9, -1000000},
                                           FarCase{"BeyondInt", 1e300, 1000000},
                                           FarCase{"PlusInfinity", kInf, 1000000},
                                           FarCase{"MinusInfinity", -kInf, -1000000},
                                           FarCase{"NotANumber", kNaN, std::nullopt}),
                         [](const auto& row) { return row.param.name; });

TEST(RepereFarCoordinates, RowsAreClampedToo) {
  RecordingPanel panel(100, 100);
  Repere frame(&panel, 0, 100, 0, 100);
  // The y axis is flipped, so a huge positive world y ends at the negative row limit and minus
  // infinity at the positive one.
  frame.DrawLine(50, 1e12, 50, 50, kGrey, kSolid, 1);
  frame.DrawLine(50, -kInf, 50, 50, kGrey, kSolid, 1);
  EXPECT_THAT(panel.Segments(),
              ElementsAre(Segment{50, -1000000, 50, 50}, Segment{50, 1000000, 50, 50}));
}

// A segment from far outside into the panel: clamping the start's coordinates one by one would
// turn it; it must stay on the true line and reach the limit.
struct FarStartCase {
  std::string name;
  double x;
  double y;  // world start; the end is (50, 50), inside
};

inline void PrintTo(const FarStartCase& row, std::ostream* os) {
  *os << row.name;
}

class RepereFarStart : public ::testing::TestWithParam<FarStartCase> {};

// For the start (-3e6, -1e6) the pixel position is (-3000000, 1000100). Clamping each coordinate
// alone would give (-1000000, 1000000), while the point on the true line at column -1000000 is
// near row 333411.
TEST_P(RepereFarStart, SegmentKeepsItsDirection) {
  RecordingPanel panel(100, 100);
  Repere frame(&panel, 0, 100, 0, 100);
  const FarStartCase& c = GetParam();
  frame.DrawLine(c.x, c.y, 50, 50, kGrey, kSolid, 1);
  const std::vector<Segment> segments = panel.Segments();
  ASSERT_EQ(segments.size(), 1u);
  const Segment& s = segments[0];
  EXPECT_EQ(s.x2, 50);
  EXPECT_EQ(s.y2, 50);
  // Distance of the drawn start from the true line through the end and the unclamped start.
  const long double ex = frame.px(50);
  const long double ey = frame.py(50);
  const long double dx = static_cast<long double>(frame.px(c.x)) - ex;
  const long double dy = static_cast<long double>(frame.py(c.y)) - ey;
  // The cross product of the drawn and the true vector from the end, divided by the true vector's
  // length, is the perpendicular distance.
  const long double off = std::fabs(dx * (s.y1 - ey) - dy * (s.x1 - ex)) / std::hypot(dx, dy);
  // Truncation moves each coordinate by less than one pixel, so the start can be off the line by
  // less than the square root of 2, about 1.41.
  EXPECT_LE(off, 1.5L) << "start drawn at (" << s.x1 << ", " << s.y1 << ")";
  // On the same side of the end as the true start, and on the limit.
  EXPECT_GT((s.x1 - ex) * dx + (s.y1 - ey) * dy, 0);
  // The larger coordinate has to sit exactly on the limit, which rules out a start pulled further
  // in than needed.
  EXPECT_EQ(std::max(std::abs(s.x1), std::abs(s.y1)), 1000000);
}

INSTANTIATE_TEST_SUITE_P(Starts, RepereFarStart,
                         ::testing::Values(FarStartCase{"FarLeftBelow", -3e6, -1e6},
                                           FarStartCase{"FarRightAbove", 2.5e6, 4e6},
                                           FarStartCase{"FarInXOnly", 5e6, 60},
                                           FarStartCase{"FarInYOnly", 70, -8e6},
                                           FarStartCase{"BeyondTheIntRange", 1e15, 3e14},
                                           FarStartCase{"BarelyOutside", -1000000.5, 49}),
                         [](const auto& row) { return row.param.name; });

TEST(RepereFarStart, StartInsideTheLimitIsPlainTruncation) {
  RecordingPanel panel(100, 100);
  Repere frame(&panel, 0, 100, 0, 100);
  frame.DrawLine(999999.5, 30, 50, 50, kGrey, kSolid, 1);
  // The end maps to (9999, 100), and 9999 + 100 is not below 10000, so no segment follows the
  // MoveTo.
  frame.DrawLine(-7e6, 30, 9999, 0, kGrey, kSolid, 1);  // end too far: not drawn, start clamped
  EXPECT_THAT(panel.Segments(), ElementsAre(Segment{999999, 70, 50, 50}));
  // Row 70 is the start's own row: with no segment to draw, just the column is clamped. Sliding
  // along the line would have given about row 95.
  EXPECT_THAT(panel.Calls(CallKind::MoveTo)[1].args, ElementsAre(-1000000, 70));
}

// The range is neither empty nor of zero width, so it is a case apart from the frames without
// mapping. Only shapes are checked, which leaves open whether settings are made.
TEST(RepereFarCoordinates, InfiniteRangeDrawsNoShape) {
  RecordingPanel panel(100, 100);
  Repere frame(&panel, -kInf, 5, 0, 10);
  frame.DrawLine(0, 0, 1, 1, kGrey, kSolid, 1);
  frame.DrawBox(Box2(interval(0, 1), interval(0, 1)), kSilver, kGrey, kSolid, 1);
  EXPECT_THAT(panel.Shapes(), IsEmpty());
}

TEST(RepereFarCoordinates, OrdinaryCoordinatesArePlainTruncation) {
  RecordingPanel panel(100, 100);
  Repere frame(&panel, 0, 100, 0, 100);
  // Toward zero, not rounded and not floored.
  frame.DrawLine(-0.9, 100.9, 99.9, 0.1, kGrey, kSolid, 1);
  // Still inside the limit, so the column is truncated to -999999 and not moved to -1000000. In
  // the line above, flooring would turn -0.9 into -1 and rounding would turn 99.9 into 100.
  frame.DrawLine(-999999.5, 50, 50, 50, kGrey, kSolid, 1);
  EXPECT_THAT(panel.Segments(), ElementsAre(Segment{0, 0, 99, 99}, Segment{-999999, 50, 50, 50}));
}

}  // namespace
}  // namespace ordavex
