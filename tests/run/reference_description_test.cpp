#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "run/reference_description.h"
#include "run/scenario_data.h"

namespace ordavex {
namespace {

TEST(ReferenceFiltersTest, ShippedScenarioFilterIsRunAgainToTheBit) {
  const ScenarioData data = ReadScenarioFile(std::string(ORDAVEX_SOURCE_DIR) + "/data/data1.txt");
  const std::vector<FilterRun> filters = ReferenceFilters(data);
  ASSERT_EQ(filters.size(), 2U) << "the file's own filter is one of the two";
  EXPECT_EQ(filters[0].name, "EKF");
  EXPECT_EQ(filters[1].name, "gated EKF");
  const bool reproduced = (filters[0].x == data.refX && filters[0].y == data.refY) ||
                          (filters[1].x == data.refX && filters[1].y == data.refY);
  EXPECT_TRUE(reproduced);
  for (const FilterRun& f : filters) {
    ASSERT_EQ(f.x.size(), static_cast<std::size_t>(data.recordCount));
    EXPECT_GT(f.pxx.back(), 0.0);
  }
}

// A hand-made scenario of four records whose filter lines no EKF made.
ScenarioData HandMade() {
  ScenarioData d;
  d.dt = 0.1;
  d.xLandmark = 10.0;
  d.yLandmark = 0.0;
  d.recordCount = 4;
  for (int r = 0; r < 4; ++r) {
    d.time.push_back(0.1 * r);
    d.u1.push_back(0.0);
    d.u2.push_back(0.0);
    d.posX.push_back(0.1 * r);
    d.posY.push_back(0.0);
    d.heading.push_back(0.0);
    d.speed.push_back(1.0);
    d.bearing.push_back(0.0);
    d.trueHeading.push_back(0.0);
    d.trueSpeed.push_back(1.0);
    d.refX.push_back(5.0);
    d.refY.push_back(5.0);
    // The 3σ ellipse's root: a circle of radius 3, so a covariance of 1.
    d.ellipseA.push_back(3.0);
    d.ellipseB.push_back(0.0);
    d.ellipseC.push_back(3.0);
    d.outlierFlag.push_back(r == 2 ? 1.0 : 0.0);
  }
  return d;
}

TEST(ReferenceFiltersTest, FileFilterThatNoEkfMadeIsShownBesideThem) {
  const std::vector<FilterRun> filters = ReferenceFilters(HandMade());
  ASSERT_EQ(filters.size(), 3U);
  EXPECT_EQ(filters[2].name, "scenario's filter");
  EXPECT_EQ(filters[2].x[1], 5.0);
  EXPECT_DOUBLE_EQ(filters[2].pxx[1], 1.0);
  EXPECT_DOUBLE_EQ(filters[2].pxy[1], 0.0);
  EXPECT_TRUE(ReferenceFilters(ScenarioData{}).empty());
}

TEST(ReferenceDescriptionTest, StepsComponentsVerdictsAndRays) {
  const ScenarioData data = HandMade();
  std::vector<StepEntry> entries(2);
  for (int i = 0; i < 2; ++i) {
    StepEntry& e = entries[static_cast<std::size_t>(i)];
    e.t = 0.1 * (i + 1);
    e.bk = 0.5;
    e.facts.k = i + 1;
    e.facts.truthX = data.posX[static_cast<std::size_t>(i + 1)];
    e.facts.truthY = 0.0;
  }
  // Step 2 estimated, its window of steps 1 and 2 judging step 2's bearing an outlier.
  StepFacts& f = entries[1].facts;
  f.ran = f.estimated = true;
  f.estimate = box(4);
  f.estimate[1] = interval(0.0, 0.4);
  f.estimate[2] = interval(-0.1, 0.1);
  f.estimate[3] = interval(-0.01, 0.01);
  f.estimate[4] = interval(0.9, 1.1);
  f.windowOutliers = 1;
  f.bearings = {{1, 0.0, false, false}, {2, 0.0, true, true}};
  const RunDescription d = DescribeReferenceRun("hand", data, entries, 1, ReferenceFilters(data));
  ASSERT_EQ(d.Size(), 2);
  EXPECT_EQ(d.steps, (std::vector<int>{1, 2}));
  EXPECT_TRUE(std::isnan(d.components[0].lo[0]));
  EXPECT_EQ(d.components[0].hi[1], 0.4);
  EXPECT_EQ(d.components[2].truth[1], 0.0);
  ASSERT_EQ(d.measurements.size(), 2U);
  EXPECT_FALSE(d.measurements[0].flagged);
  EXPECT_EQ(d.measurements[0].rejected, false);
  EXPECT_TRUE(d.measurements[1].flagged);
  EXPECT_EQ(d.measurements[1].rejected, true);
  EXPECT_TRUE(std::isnan(d.windowRejected[0]));
  EXPECT_EQ(d.windowRejected[1], 1.0);
  EXPECT_EQ(d.filters.size(), 3U);
  EXPECT_EQ(d.filters[2].x[0], 5.0);
  // Step 2's rays: from step 1's truth (no estimate there) and from step 2's centre, both along
  // heading 0 + bearing 0, as far as the landmark.
  ASSERT_EQ(d.scenes[1].rays.size(), 2U);
  const MeasurementRay& second = d.scenes[1].rays[1];
  EXPECT_DOUBLE_EQ(second.x0, 0.2);
  EXPECT_DOUBLE_EQ(second.x1, 10.0);
  EXPECT_DOUBLE_EQ(second.y1, 0.0);
  EXPECT_TRUE(second.rejected);
  EXPECT_DOUBLE_EQ(d.scenes[1].rays[0].x0, 0.1);
}

}  // namespace
}  // namespace ordavex
