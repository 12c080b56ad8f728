#include <gtest/gtest.h>

#include "tests/observer/estimator_fixture.h"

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

}  // namespace
}  // namespace ordavex
