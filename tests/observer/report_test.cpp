#include <gtest/gtest.h>

#include "tests/observer/estimator_fixture.h"
#include "tests/support/recording_panel.h"

namespace ordavex {
namespace {

using namespace testing;

class RecordingSink final : public ReportSink {
 public:
  std::string Text() const override { return text; }
  void SetText(const std::string& t) override {
    text = t;
    ++writes;
  }
  void Refresh() override { ++refreshes; }
  std::string text = "Memo1";
  int writes = 0;
  int refreshes = 0;
};

TEST(Report, SixLinesWithTheirSeparators) {
  observer obs(Settings(3, 1), 0.9);
  obs.alpha_bk = 0.5;
  obs.bk = 0.123456789012345678;
  obs.inlierFlagWindow = {0, 0};
  ScenarioContext ctx = Context();
  ctx.t = 0.1 + 0.2;  // 0.30000000000000004, shown with 15 digits
  RecordingSink memo;
  ctx.memo = &memo;
  obs.Report(ctx);
  EXPECT_EQ(memo.text,
            "t = 0.3 \r\n m = 3 \r\n q = 1 \r\n Number of outliers = 3 \r\n alpha_bk = 0.5 \r\n "
            "bk = 0.123456789012346 \r\n ");
  // Line 1 replaces the text; each later line is a read-append-write.
  EXPECT_EQ(memo.writes, 6);
  EXPECT_EQ(memo.refreshes, 1);
}

TEST(Report, InlierFlagsCountAgainstTheWindowLength) {
  observer obs(Settings(4, 1), 0.9);
  obs.inlierFlagWindow = {1, 1, 0};
  ScenarioContext ctx = Context();
  RecordingSink memo;
  ctx.memo = &memo;
  obs.Report(ctx);
  EXPECT_NE(memo.text.find(" Number of outliers = 2 \r\n"), std::string::npos);
  EXPECT_EQ(memo.text.rfind("t = 0 \r\n", 0), 0u);
}

TEST(Report, NegativeCountsAndLargeTimes) {
  observer obs(Settings(2, 1), 0.9);
  obs.inlierFlagWindow = {1, 1, 1};
  ScenarioContext ctx = Context();
  ctx.t = 123456.5;
  RecordingSink memo;
  ctx.memo = &memo;
  obs.Report(ctx);
  EXPECT_NE(memo.text.find("t = 123456.5 \r\n"), std::string::npos);
  EXPECT_NE(memo.text.find(" Number of outliers = -1 \r\n"), std::string::npos);
}

TEST(Report, PlotsInliersRequiredFillAndConfidenceInThisOrder) {
  observer obs(Settings(4, 1), 0.9);
  obs.inlierFlagWindow = {1, 0, 1};
  obs.bk = 0.5;
  ScenarioContext ctx = Context();
  RecordingPanel curves(801, 193);
  ctx.frames[10] = Repere(&curves, 0, 10, 0, 120);
  ctx.t = 5;
  obs.Report(ctx);
  const std::vector<Call> dots = curves.Calls(CallKind::Ellipse);
  ASSERT_EQ(dots.size(), 4u);
  const Colour colours[4] = {0x000000FF, 0x00008000, 0x00800080, kBlack};
  const double values[4] = {2, 3, 3, 50};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(dots[i].state.brushColour, colours[i]) << i;
    EXPECT_EQ(dots[i].state.penColour, colours[i]) << i;
    // A dot of radius 1 pixel around (t, value).
    const double row = ctx.frames[10].py(values[i]);
    EXPECT_EQ(dots[i].args[1], static_cast<int>(row - 1)) << i;
    EXPECT_EQ(dots[i].args[3], static_cast<int>(row + 1)) << i;
    EXPECT_EQ(dots[i].args[0], static_cast<int>(ctx.frames[10].px(5) - 1)) << i;
  }
  EXPECT_GE(curves.RefreshCount(), 1);
}

TEST(Display, KeepsOnePoseMoreThanTheWindowAndRedrawsThemAll) {
  observer obs(Settings(3, 1), 0.9);
  obs.Reset();
  ScenarioContext ctx = Context();
  RecordingPanel poses(233, 233);
  ctx.frames[2] = Repere(&poses, -5, 25, -10, 20);
  for (int call = 1; call <= 6; ++call) {
    poses.ClearLog();
    obs.Display(ctx, call, 2.0 * call, 0.1 * call);
    const std::size_t kept = static_cast<std::size_t>(std::min(call, 4));
    EXPECT_EQ(obs.xTrack.size(), kept);
    // A white clear, then the landmark, then every pose with its own landmark.
    ASSERT_FALSE(poses.Calls(CallKind::Rectangle).empty());
    const Call clear = poses.Calls(CallKind::Rectangle)[0];
    EXPECT_EQ(clear.args, (std::vector<std::int64_t>{0, 0, 233, 233}));
    EXPECT_EQ(clear.state.brushColour, kWhite);
    EXPECT_EQ(poses.Count(CallKind::Ellipse), 1 + kept);
    EXPECT_EQ(poses.Count(CallKind::LineTo), 15 * kept);
  }
  EXPECT_EQ(obs.xTrack.front(), 3.0);
  EXPECT_EQ(obs.headingTrack.back(), 0.1 * 6);
}

}  // namespace
}  // namespace ordavex
