// The landmark scenario writer: comment lines stay short and whole, numbers read back.
#include "import/landmark_scenario_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/lines.h"

namespace ordavex {
namespace {

using testing::Lines;

TEST(LandmarkScenarioWriter, BreaksLongCommentsAndKeepsTheirText) {
  LandmarkScenarioWriter out;
  const std::string path = "/data/" + std::string(150, 'x') + "/MRCLAM_Dataset6";
  const std::string comment = "Made by: ordavex-cli import mrclam " + path +
                              " --robot 1, and a "
                              "tail of words long enough to need a line of its own after it";
  out.Comment(comment);
  out.Comment("line\nbreak\r and \x01 control");
  const std::vector<std::string> lines = Lines(out.Text());
  ASSERT_GE(lines.size(), 5U);
  EXPECT_EQ(lines[0], "ordavex landmark scenario 1");
  std::string joined;
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    ASSERT_EQ(lines[i].rfind("# ", 0), 0U) << lines[i];
    EXPECT_LE(lines[i].size(), 100U) << lines[i];
    joined += lines[i].substr(2);
  }
  // Broken at blanks (dropped at the break) or, in a word longer than a line, anywhere.
  std::string squeezed = comment;
  squeezed.erase(std::remove(squeezed.begin(), squeezed.end(), ' '), squeezed.end());
  joined.erase(std::remove(joined.begin(), joined.end(), ' '), joined.end());
  EXPECT_EQ(joined, squeezed);
  EXPECT_EQ(lines.back(), "# line?break? and ? control");
}

TEST(LandmarkScenarioWriter, WritesRecordsInTheShortestFormThatReadsBack) {
  LandmarkScenarioWriter out;
  out.Landmark(2147483647, 0.1, -4.25);
  out.Command(14.496, 0.086, -0.0);
  out.Measurement(0.1 + 0.2, 6, 1e-300, 3.141592653589793);
  out.Truth(900, 1.4127729, -3.8910776, 2.2696);
  EXPECT_EQ(out.Text(),
            "ordavex landmark scenario 1\n"
            "landmark 2147483647 0.1 -4.25\n"
            "command 14.496 0.086 -0\n"
            "measurement 0.30000000000000004 6 1e-300 3.141592653589793\n"
            "truth 900 1.4127729 -3.8910776 2.2696\n");
  EXPECT_EQ(out.Records(), 4U);
}

}  // namespace
}  // namespace ordavex
