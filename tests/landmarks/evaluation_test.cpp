#include "landmarks/evaluation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "interval/trigonometry.h"

namespace ordavex {
namespace {

const std::vector<LandmarkScenario::TruthPose> kTruth{
    {0.0, 0.0, 0.0, 3.0}, {0.4, 2.0, -1.0, -3.0}, {1.0, 2.0, 0.0, 0.0}, {2.0, 4.0, 0.0, 0.0}};

TEST(TruthTrack, InterpolatesLinearlyAndTheHeadingAlongTheShorterArc) {
  const TruthTrack truth(kTruth);
  const auto p = truth.At(0.1);
  ASSERT_TRUE(p);
  EXPECT_DOUBLE_EQ(p->x, 0.5);
  EXPECT_DOUBLE_EQ(p->y, -0.25);
  // From 3 to -3 the short way is through π: a quarter of 2π - 6.
  EXPECT_DOUBLE_EQ(p->theta, 3.0 + 0.25 * (TWO_PI - 6.0));
  // At a record, the record.
  EXPECT_EQ(truth.At(1.0)->y, 0.0);
  EXPECT_EQ(truth.At(2.0)->x, 4.0);
}

TEST(TruthTrack, IsUnknownOutsideTheRecordsAndAcrossAGap) {
  const TruthTrack truth(kTruth);
  EXPECT_FALSE(truth.At(-0.1));
  EXPECT_FALSE(truth.At(2.01));
  // 0.4 to 1.0 is 0.6 s apart, more than the 0.5 s gap; 1 to 2 also.
  EXPECT_FALSE(truth.At(0.7));
  EXPECT_FALSE(truth.At(1.5));
  const TruthTrack lenient(kTruth, 1.0);
  EXPECT_TRUE(lenient.At(1.5));
  EXPECT_FALSE(TruthTrack({}).At(0.0));
}

struct HoldCase {
  const char* name;
  double theta;
  double lo;
  double hi;
  bool holds;
};

class HoldsPoseTable : public ::testing::TestWithParam<HoldCase> {};

TEST_P(HoldsPoseTable, TheHeadingCountsModuloAWholeTurn) {
  box b(3);
  b[1] = interval(-1, 1);
  b[2] = interval(-1, 1);
  b[3] = interval(GetParam().lo, GetParam().hi);
  EXPECT_EQ(HoldsPose(b, {0.5, -0.5, GetParam().theta}), GetParam().holds);
}

INSTANTIATE_TEST_SUITE_P(Headings, HoldsPoseTable,
                         ::testing::Values(HoldCase{"Inside", 0.1, 0.0, 0.2, true},
                                           HoldCase{"ATurnAbove", 0.1 + TWO_PI, 0.0, 0.2, true},
                                           HoldCase{"TwoTurnsBelow", 0.1 - 2 * TWO_PI, 0.0, 0.2,
                                                    true},
                                           HoldCase{"AcrossPi", -3.1, 3.0, 3.3, true},
                                           HoldCase{"Outside", 0.3, 0.0, 0.2, false},
                                           HoldCase{"AtTheUpperBound", 0.2, 0.0, 0.2, true},
                                           HoldCase{"WiderThanATurn", 5.0, -10.0, -3.0, true}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(HoldsPose, NeedsXAndYInsideAndAnEstimate) {
  box b(3);
  b[1] = interval(0, 1);
  b[2] = interval(0, 1);
  b[3] = interval(-4, 4);
  EXPECT_TRUE(HoldsPose(b, {0.5, 0.5, 0}));
  EXPECT_FALSE(HoldsPose(b, {1.5, 0.5, 0}));
  EXPECT_FALSE(HoldsPose(b, {0.5, -0.1, 0}));
  EXPECT_FALSE(HoldsPose(box(), {0.5, 0.5, 0}));
}

TEST(IsOutlier, ComparesTheTruthWithTheRangeAndBearingBounds) {
  LandmarkSettings s;
  s.rangeError = {0.1, 0.1, 0.2, 0.0};
  s.bearingError = 0.05;
  // The landmark at (3, 4) from the origin, heading 0: range 5, bearing atan2(4, 3).
  const Pose p{0, 0, 0};
  const double b = std::atan2(4.0, 3.0);
  EXPECT_FALSE(IsOutlier({0, 1, 5.0, b}, 3, 4, p, s));
  // True range 5 within [r - 0.1 - 0.1 r, r + 0.2]: r from 4.8 to about 5.64 holds it.
  EXPECT_FALSE(IsOutlier({0, 1, 4.81, b}, 3, 4, p, s));
  EXPECT_TRUE(IsOutlier({0, 1, 4.79, b}, 3, 4, p, s));
  EXPECT_FALSE(IsOutlier({0, 1, 5.6, b}, 3, 4, p, s));
  EXPECT_TRUE(IsOutlier({0, 1, 5.7, b}, 3, 4, p, s));
  EXPECT_TRUE(IsOutlier({0, 1, 5.0, b + 0.06}, 3, 4, p, s));
  // The bearing modulo 2π.
  EXPECT_FALSE(IsOutlier({0, 1, 5.0, b - TWO_PI + 0.04}, 3, 4, p, s));
  EXPECT_FALSE(IsOutlier({0, 1, 5.0, b - 1.0}, 3, 4, {0, 0, 1.0 + 2 * TWO_PI}, s));
}

}  // namespace
}  // namespace ordavex
