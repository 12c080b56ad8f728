// The shipped settings of the MRCLAM robots read with the landmark model's settings reader, with
// the values the derivation gave (docs/mrclam.md).
#include <gtest/gtest.h>

#include "landmarks/settings.h"
#include "tests/data/shipped_data.h"

namespace ordavex {
namespace {

TEST(MrclamSettings, ShippedFileReadsWithTheDerivedValues) {
  const LandmarkSettings s = ReadLandmarkSettings(testing::ShippedFile("mrclam.txt").string());
  EXPECT_EQ(s.m, 20);
  EXPECT_EQ(s.q, 5);
  EXPECT_EQ(s.bisectionLimit, 40);
  EXPECT_EQ(s.estimateAt, LandmarkSettings::EstimateAt::kMeasurement);
  EXPECT_EQ(s.lag, 0.24);
  EXPECT_EQ(s.speedError, 0.152);
  EXPECT_EQ(s.turnRateError, 0.945);
  EXPECT_TRUE(s.speedDrift.given);
  EXPECT_EQ(s.speedDrift.c, 0.149);
  EXPECT_EQ(s.speedDrift.d, 0.0277);
  EXPECT_TRUE(s.turnRateDrift.given);
  EXPECT_EQ(s.turnRateDrift.c, 0.174);
  EXPECT_EQ(s.turnRateDrift.d, 0.0624);
  EXPECT_EQ(s.rangeError.a1, 0.00569);
  EXPECT_EQ(s.rangeError.b1, 0.084);
  EXPECT_EQ(s.rangeError.a2, 0.0);
  EXPECT_EQ(s.rangeError.b2, 0.187);
  EXPECT_EQ(s.bearingError, 0.0966);
  EXPECT_EQ(s.prior, (std::array<double, 6>{-1.5, 5.5, -6.5, 6.6, -3.15, 3.15}));
  EXPECT_TRUE(s.recovery);
}

}  // namespace
}  // namespace ordavex
