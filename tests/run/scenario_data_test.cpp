#include <cmath>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "observer/input_error.h"
#include "run/scenario_data.h"
#include "tests/support/fixtures.h"
#include "tests/support/scratch_dir.h"

namespace ordavex {
namespace {

using ::testing::HasSubstr;
using testing::ScratchDir;

std::string Record(double base) {
  std::string text;
  for (int l = 1; l <= 16; ++l) {
    text += std::to_string(base + l) + "\n";
  }
  return text;
}

TEST(ScenarioFile, ReadsRecordsIntoTheirSeriesAcrossComments) {
  ScratchDir dir;
  std::string r0 = Record(0);
  // A comment between two value lines of a record, by its first and by its second character.
  r0.insert(r0.find("3.000000\n"), "% first\nx% second\n");
  dir.Write("d.txt", "% header\n0.1 10 5 trailing\n" + r0 + Record(100) + "  %third\n");
  EXPECT_THROW(ReadScenarioFile("d.txt"), InputError);  // "  %third" is a value line

  dir.Write("d.txt", "% header\n0.1 10 5 trailing\n" + r0 + Record(100));
  const ScenarioData d = ReadScenarioFile("d.txt");
  EXPECT_EQ(d.dt, 0.1);
  EXPECT_EQ(d.xLandmark, 10);
  EXPECT_EQ(d.yLandmark, 5);
  ASSERT_EQ(d.recordCount, 2);
  const std::vector<const std::vector<double>*> series = {
      &d.time,        &d.u1,       &d.u2,          &d.posX,      &d.posY, &d.heading,
      &d.speed,       &d.bearing,  &d.trueHeading, &d.trueSpeed, &d.refX, &d.refY,
      &d.outlierFlag, &d.ellipseA, &d.ellipseB,    &d.ellipseC};
  for (std::size_t l = 0; l < series.size(); ++l) {
    ASSERT_EQ(series[l]->size(), 2u);
    EXPECT_EQ((*series[l])[0], static_cast<double>(l + 1)) << "line " << l + 1;
    EXPECT_EQ((*series[l])[1], static_cast<double>(100 + l + 1)) << "line " << l + 1;
  }
}

TEST(ScenarioFile, FirstLineAloneGivesNoRecords) {
  ScratchDir dir;
  dir.Write("d.txt", "0.1 10 5\n");
  const ScenarioData d = ReadScenarioFile("d.txt");
  EXPECT_EQ(d.recordCount, 0);
  EXPECT_TRUE(d.posX.empty() && d.ellipseC.empty());
}

TEST(ScenarioFile, ReadsNumbersAsTheCLibraryDoes) {
  ScratchDir dir;
  dir.Write("d.txt", "0x1p-3 0x10 -1e-400\n" + Record(0));
  const ScenarioData d = ReadScenarioFile("d.txt");
  EXPECT_EQ(d.dt, 0.125);
  EXPECT_EQ(d.xLandmark, 16);
  EXPECT_EQ(d.yLandmark, 0);
  EXPECT_TRUE(std::signbit(d.yLandmark));
  EXPECT_EQ(d.recordCount, 1);
}

struct BadScenario {
  std::string name;
  std::string text;  // empty: no file
  std::string message;
};

inline void PrintTo(const BadScenario& row, std::ostream* os) {
  *os << row.name;
}

class BadScenarioTable : public ::testing::TestWithParam<BadScenario> {};

TEST_P(BadScenarioTable, NamesTheFileTheLineAndTheFault) {
  ScratchDir dir;
  const BadScenario& c = GetParam();
  if (!c.text.empty()) {
    dir.Write("data1.txt", c.text);
  }
  try {
    ReadScenarioFile("data1.txt");
    FAIL() << "accepted";
  } catch (const InputError& e) {
    EXPECT_THAT(e.what(), HasSubstr(c.message));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadScenarioTable,
    ::testing::Values(
        BadScenario{"Missing", "", "data1.txt: cannot open the scenario file"},
        BadScenario{"OnlyComments", "% nothing\n", "data1.txt: the file is empty"},
        BadScenario{"ShortFirstLine", "0.1 10\n",
                    "data1.txt:1: the first line must hold three "
                    "numbers (dt, xLandmark, yLandmark); yLandmark "
                    "is missing"},
        BadScenario{"ValueLineWithoutNumber", "0.1 10 5\n1\n2\nthree\n",
                    "data1.txt:4: expected a number (record 0, u2), found \"three\""},
        BadScenario{"EmptyValueLine", "0.1 10 5\n1\n\n",
                    "data1.txt:3: expected a number (record "
                    "0, u1)"},
        BadScenario{"NotFinite", "0.1 10 5\n1\n2\n3\nnan\n",
                    "data1.txt:5: record 0, posX is not "
                    "a finite number"},
        BadScenario{"EndsInsideARecord", "0.1 10 5\n" + Record(0) + "1\n2\n3\n",
                    "data1.txt:20: the file ends inside record 1, after 3 of its 16 lines"},
        BadScenario{"InfiniteDt", "inf 10 5\n", "data1.txt:1: dt is not a finite number"},
        BadScenario{"OverflowInTheFirstLineKeepsItsSign", "0.1 -1e400 5\n",
                    "data1.txt:1: xLandmark is not a finite number (-infinity)"},
        BadScenario{"OverflowInARecordKeepsItsSign", "0.1 10 5\n1\n2\n-1e999\n",
                    "data1.txt:4: record 0, u2 is not a finite number (-infinity): \"-1e999\""}),
    [](const auto& row) { return row.param.name; });

}  // namespace
}  // namespace ordavex
