#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <sstream>
#include <string>

#include "observer/input_error.h"
#include "run/trace_file.h"

namespace ordavex {
namespace {

TEST(TraceFileTest, ReferenceTraceGivesItsFourComponentsTruthAndBk) {
  std::istringstream in(
      "k,t,bk,x_inf,x_sup,y_inf,y_sup,heading_inf,heading_sup,speed_inf,speed_sup,truth_x,"
      "truth_y,contains\n"
      "1,0.1,0.5,,,,,,,,,1,2,\n"
      "2,0.2,0.25,0.5,1.5,1,3,-0.1,0.1,0.9,1.1,1,2,1\r\n");
  const RunDescription d = ReadTraceFile(in, "t.csv");
  EXPECT_EQ(d.title, "t.csv");
  ASSERT_EQ(d.Size(), 2);
  ASSERT_EQ(d.components.size(), 4U);
  EXPECT_EQ(d.components[2].name, "heading");
  EXPECT_TRUE(std::isnan(d.components[0].lo[0]));
  EXPECT_EQ(d.components[1].hi[1], 3.0);
  EXPECT_EQ(d.components[0].truth[1], 1.0);
  EXPECT_TRUE(std::isnan(d.components[2].truth[1]));
  EXPECT_EQ(d.confidence[1], 0.25);
  EXPECT_EQ(d.RowOf(2), 1);
}

TEST(TraceFileTest, LandmarkTraceGivesThetaWithItsTruth) {
  std::istringstream in(
      "k,t,x_inf,x_sup,y_inf,y_sup,theta_inf,theta_sup,truth_x,truth_y,truth_theta,contains,"
      "restarted\n3,1.5,0,1,0,1,E,E,0.5,0.5,0.2,0,0\n");
  const RunDescription d = ReadTraceFile(in, "l.csv");
  EXPECT_EQ(d.model, "landmarks");
  ASSERT_EQ(d.components.size(), 3U);
  EXPECT_TRUE(std::isnan(d.components[2].lo[0]));
  EXPECT_EQ(d.components[2].truth[0], 0.2);
  EXPECT_TRUE(std::isnan(d.confidence[0]));
}

struct BadTrace {
  const char* name;
  const char* text;
  const char* message;
};

void PrintTo(const BadTrace& c, std::ostream* os) {
  *os << c.name;
}

class BadTraceTest : public ::testing::TestWithParam<BadTrace> {};

TEST_P(BadTraceTest, IsRefusedWithTheFileAndLine) {
  std::istringstream in(GetParam().text);
  try {
    ReadTraceFile(in, "bad.csv");
    FAIL() << "read";
  } catch (const InputError& e) {
    EXPECT_THAT(e.what(), ::testing::HasSubstr(GetParam().message));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Trace, BadTraceTest,
    ::testing::Values(BadTrace{"Empty", "", "bad.csv:1: the trace file is empty"},
                      BadTrace{"NoBounds", "k,t,bk\n1,0.1,1\n",
                               "bad.csv:1: not a trace: the header has no column x_inf"},
                      BadTrace{"ShortRow", "k,t,x_inf,x_sup,y_inf,y_sup\n1,0.1,0,1\n",
                               "bad.csv:2: 4 cells where the header has 6"},
                      BadTrace{"Word",
                               "k,t,x_inf,x_sup,y_inf,y_sup\n1,0.1,0,1,0,1\n2,soon,0,1,0,1\n",
                               "bad.csv:3: t is not a number: \"soon\""},
                      BadTrace{"Infinite", "k,t,x_inf,x_sup,y_inf,y_sup\n1,0.1,-inf,1,0,1\n",
                               "bad.csv:2: x_inf is not a number"},
                      BadTrace{"FractionalStep", "k,t,x_inf,x_sup,y_inf,y_sup\n1.5,0.1,0,1,0,1\n",
                               "bad.csv:2: k is not a step number: \"1.5\""},
                      BadTrace{"NegativeStep", "k,t,x_inf,x_sup,y_inf,y_sup\n-1,0.1,0,1,0,1\n",
                               "bad.csv:2: k is not a step number"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(TraceFileTest, MissingFileIsNamed) {
  EXPECT_THROW(
      {
        try {
          ReadTraceFile("no/such/trace.csv");
        } catch (const InputError& e) {
          EXPECT_THAT(e.what(), ::testing::HasSubstr("no/such/trace.csv"));
          throw;
        }
      },
      InputError);
}

}  // namespace
}  // namespace ordavex
