#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "landmarks/scenario.h"
#include "observer/input_error.h"

namespace ordavex {
namespace {

using ::testing::HasSubstr;

LandmarkScenario Read(const std::string& text) {
  std::istringstream in(text);
  return ReadLandmarkScenario(in, "run.txt");
}

const std::string kHeader = "ordavex landmark scenario 1\n";

// Two landmarks, a few commands, a frame of two measurements, the truth; kinds interleaved.
const std::string kSmall = kHeader +
                           "# a comment\n"
                           "\n"
                           "landmark 3 1.5 -2\n"
                           "   # an indented comment\n"
                           "landmark 7\t4 5e-1\n"
                           "command 0 0.2 0\n"
                           "truth 0 0 0 0\n"
                           "measurement 0.5 3 2.5 -0.75\n"
                           "measurement 0.5 7 4.25 0.125\n"
                           "command 1 0.3 -0.1\n"
                           "truth 1 0.2 0 0\n"
                           "measurement 1.25 7 4 0.5\n";

TEST(LandmarkScenarioFile, ReadsEveryKindOfRecordInFileOrder) {
  const LandmarkScenario s = Read(kSmall);
  ASSERT_EQ(s.landmarks.size(), 2u);
  EXPECT_EQ(s.landmarks[0].id, 3);
  EXPECT_EQ(s.landmarks[0].x, 1.5);
  EXPECT_EQ(s.landmarks[0].y, -2);
  EXPECT_EQ(s.landmarks[1].id, 7);
  EXPECT_EQ(s.landmarks[1].y, 0.5);
  ASSERT_EQ(s.commands.size(), 2u);
  EXPECT_EQ(s.commands[1].t, 1);
  EXPECT_EQ(s.commands[1].v, 0.3);
  EXPECT_EQ(s.commands[1].omega, -0.1);
  ASSERT_EQ(s.measurements.size(), 3u);
  EXPECT_EQ(s.measurements[0].landmark, 3);
  EXPECT_EQ(s.measurements[0].range, 2.5);
  EXPECT_EQ(s.measurements[0].bearing, -0.75);
  EXPECT_EQ(s.measurements[1].t, 0.5);
  EXPECT_EQ(s.measurements[2].landmark, 7);
  ASSERT_EQ(s.truth.size(), 2u);
  EXPECT_EQ(s.truth[1].x, 0.2);
  EXPECT_FALSE(CheckLandmarkScenario(s));
}

TEST(LandmarkScenarioFile, AcceptsAByteOrderMarkAndCarriageReturns) {
  std::string text = "\xEF\xBB\xBF" + kSmall;
  std::string crlf;
  for (char c : text) {
    if (c == '\n') {
      crlf += '\r';
    }
    crlf += c;
  }
  const LandmarkScenario s = Read(crlf);
  EXPECT_EQ(s.measurements.size(), 3u);
  EXPECT_EQ(s.measurements[2].bearing, 0.5);
}

TEST(LandmarkScenarioFile, WritingAndReadingGivesTheSameScenario) {
  LandmarkScenario s = Read(kSmall);
  // Values whose shortest decimal form has many digits, an exponent, a negative zero.
  s.commands[0].v = 0.1 + 0.2;
  s.measurements[1].bearing = -0.0;
  s.truth[0].theta = 1e-300;
  std::ostringstream out;
  WriteLandmarkScenario(out, s);
  const LandmarkScenario back = Read(out.str());
  ASSERT_EQ(back.commands.size(), s.commands.size());
  EXPECT_EQ(back.commands[0].v, 0.1 + 0.2);
  EXPECT_TRUE(std::signbit(back.measurements[1].bearing));
  EXPECT_EQ(back.truth[0].theta, 1e-300);
  ASSERT_EQ(back.measurements.size(), s.measurements.size());
  for (std::size_t i = 0; i < s.measurements.size(); ++i) {
    EXPECT_EQ(back.measurements[i].t, s.measurements[i].t);
    EXPECT_EQ(back.measurements[i].landmark, s.measurements[i].landmark);
    EXPECT_EQ(back.measurements[i].range, s.measurements[i].range);
  }
  // Written again, byte for byte the same.
  std::ostringstream again;
  WriteLandmarkScenario(again, back);
  EXPECT_EQ(again.str(), out.str());
}

TEST(LandmarkScenarioFile, ScenariosMadeInMemoryAreCheckedByTheSameRules) {
  LandmarkScenario s = Read(kSmall);
  s.commands.push_back({0.5, 0, 0});
  EXPECT_EQ(CheckLandmarkScenario(s).value_or(""),
            "command 2: command: time goes backwards (0.5 after 1)");
  std::ostringstream out;
  EXPECT_THROW(WriteLandmarkScenario(out, s), InputError);
  EXPECT_TRUE(out.str().empty());
  s = Read(kSmall);
  s.measurements[0].landmark = 9;
  EXPECT_EQ(CheckLandmarkScenario(s).value_or(""), "measurement 0: unknown landmark 9");
  s = Read(kSmall);
  s.measurements.clear();
  EXPECT_EQ(CheckLandmarkScenario(s).value_or(""), "no measurement");
  s = Read(kSmall);
  s.measurements[0].t = -1;
  EXPECT_EQ(CheckLandmarkScenario(s).value_or(""),
            "measurement 0: measurement at -1 before the first command (at 0)");
}

TEST(LandmarkScenarioFile, TellsTheFormatByItsFirstLine) {
  EXPECT_TRUE(StartsAsLandmarkScenario("ordavex landmark scenario 1"));
  EXPECT_TRUE(StartsAsLandmarkScenario("\xEF\xBB\xBFordavex landmark scenario 2"));
  EXPECT_FALSE(StartsAsLandmarkScenario("0.1 10 5"));
  EXPECT_FALSE(StartsAsLandmarkScenario("ordavex landmark settings 1"));
}

struct BadScenario {
  std::string name;
  std::string text;
  std::string message;
};

void PrintTo(const BadScenario& row, std::ostream* os) {
  *os << row.name;
}

class BadLandmarkScenario : public ::testing::TestWithParam<BadScenario> {};

TEST_P(BadLandmarkScenario, NamesTheFileTheLineAndTheFault) {
  try {
    Read(GetParam().text);
    FAIL() << "accepted";
  } catch (const InputError& e) {
    EXPECT_EQ(std::string(e.what()), GetParam().message);
  }
}

const std::string kMap = kHeader + "landmark 1 0 0\ncommand 0 0 0\n";
const std::string kOneMeasurement = "measurement 1 1 2 0\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, BadLandmarkScenario,
    ::testing::Values(
        BadScenario{"Empty", "",
                    "run.txt: the file is empty; a landmark scenario starts with the line "
                    "\"ordavex landmark scenario 1\""},
        BadScenario{"ReferenceScenario", "0.1 10 5\n",
                    "run.txt:1: not a landmark scenario file: the first line is \"0.1 10 5\", not "
                    "\"ordavex landmark scenario 1\""},
        BadScenario{"LaterVersion", "ordavex landmark scenario 2\n",
                    "run.txt:1: version 2 is not supported (this program reads 1)"},
        BadScenario{"TrailingBlankOnTheFirstLine", "ordavex landmark scenario 1 \n",
                    "run.txt:1: not a landmark scenario file: the first line is \"ordavex "
                    "landmark scenario 1 \", not \"ordavex landmark scenario 1\""},
        BadScenario{"UnknownKind", kMap + "foo 1 2\n", "run.txt:4: unknown record kind \"foo\""},
        BadScenario{"MissingValue", kMap + "measurement 1 1 2\n",
                    "run.txt:4: measurement: missing value (bearing)"},
        BadScenario{"ValueAfterTheLast", kMap + "command 1 0 0 # slow\n",
                    "run.txt:4: command: unexpected \"#\" after the last value"},
        BadScenario{"NotANumber", kMap + "measurement 1 1 abc 0\n",
                    "run.txt:4: measurement: range: not a number \"abc\""},
        BadScenario{"InfinityIsNotANumber", kMap + "command 1 inf 0\n",
                    "run.txt:4: command: v: not a number \"inf\""},
        BadScenario{"HexadecimalIsNotDecimal", kMap + "command 1 0x10 0\n",
                    "run.txt:4: command: v: not a number \"0x10\""},
        BadScenario{"CommaDecimalPoint", kMap + "command 1 0,5 0\n",
                    "run.txt:4: command: v: not a number \"0,5\""},
        BadScenario{"Overflow", kMap + "command 1 -1e999 0\n", "run.txt:4: command: v: not finite"},
        BadScenario{"TooFast", kMap + "command 1 2e4 0\n",
                    "run.txt:4: command: v: out of range (at most 10000 in magnitude, is 20000)"},
        BadScenario{"LandmarkIdNotAnInteger", kHeader + "landmark 1.5 0 0\n",
                    "run.txt:2: landmark: id: not an integer \"1.5\""},
        BadScenario{"LandmarkIdBeyondInt", kHeader + "landmark 2147483648 0 0\n",
                    "run.txt:2: landmark: id: \"2147483648\" lies outside the integer range"},
        BadScenario{"NegativeLandmarkId", kHeader + "landmark -4 0 0\n",
                    "run.txt:2: landmark: id must be from 0 to 2147483647, is -4"},
        BadScenario{"DuplicateLandmark", kMap + "landmark 1 5 5\n",
                    "run.txt:4: duplicate landmark 1"},
        BadScenario{"UnknownLandmark", kMap + "measurement 1 17 2 0\n",
                    "run.txt:4: unknown landmark 17"},
        BadScenario{"LandmarkDeclaredAfterItsMeasurement",
                    kHeader + "command 0 0 0\nmeasurement 1 2 2 0\nlandmark 2 0 0\n",
                    "run.txt:3: unknown landmark 2"},
        BadScenario{"CommandTimeGoesBackwards", kMap + "command 13 0 0\ncommand 12.5 0 0\n",
                    "run.txt:5: command: time goes backwards (12.5 after 13)"},
        BadScenario{"CommandTimeRepeats", kMap + "command 0 1 0\n",
                    "run.txt:4: command: time does not increase (0 again)"},
        BadScenario{"MeasurementTimeGoesBackwards",
                    kMap + "measurement 2 1 2 0\nmeasurement 1 1 2 0\n",
                    "run.txt:5: measurement: time goes backwards (1 after 2)"},
        BadScenario{"TruthTimeRepeats", kMap + kOneMeasurement + "truth 1 0 0 0\ntruth 1 0 0 0\n",
                    "run.txt:6: truth: time does not increase (1 again)"},
        BadScenario{"RangeNotPositive", kMap + "measurement 1 1 -0.2 0\n",
                    "run.txt:4: measurement: range must be positive (is -0.2)"},
        BadScenario{"ZeroRange", kMap + "measurement 1 1 0 0\n",
                    "run.txt:4: measurement: range must be positive (is 0)"},
        BadScenario{"MeasurementBeforeTheFirstCommand",
                    kHeader + "landmark 1 0 0\nmeasurement 0.4 1 2 0\ncommand 1 0 0\n",
                    "run.txt:3: measurement at 0.4 before the first command (at 1)"},
        BadScenario{"NoCommand", kHeader + "landmark 1 0 0\n\nmeasurement 0.4 1 2 0\n",
                    "run.txt:4: measurement at 0.4, but there is no command"},
        BadScenario{"NoMeasurement", kMap + "truth 0 0 0 0\n", "run.txt: no measurement"},
        BadScenario{"LineTooLong", kMap + "# " + std::string(2000, 'x') + "\n",
                    "run.txt:4: the line is longer than 1024 characters"},
        BadScenario{"NoLineEndAtAll", kMap + std::string(100000, '1'),
                    "run.txt:4: the line is longer than 1024 characters"}),
    [](const auto& row) { return row.param.name; });

}  // namespace
}  // namespace ordavex
