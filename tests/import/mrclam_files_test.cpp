// The readers of the MRCLAM dataset's files: times read exactly, and every fault of a line named
// with its file and line.
#include "import/mrclam_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace ordavex::mrclam {
namespace {

struct TimeCase {
  std::string name;
  std::string text;
  std::optional<Nanoseconds> value;  // nothing: refused
  std::string shown;                 // FormatTime of the value, or the fault
};

void PrintTo(const TimeCase& c, std::ostream* os) {
  *os << c.name;
}

class MrclamTime : public ::testing::TestWithParam<TimeCase> {};

TEST_P(MrclamTime, ParsesExactlyOrRefuses) {
  std::string fault;
  const std::optional<Nanoseconds> t = ParseTime(GetParam().text, fault);
  EXPECT_EQ(t, GetParam().value);
  if (t) {
    EXPECT_EQ(FormatTime(*t), GetParam().shown);
    EXPECT_EQ(fault, "");
  } else {
    EXPECT_EQ(fault, GetParam().shown);
  }
}

constexpr Nanoseconds kSecond = 1'000'000'000;
const char kNotANumber[] = "not a number";
const char kOutOfRange[] = "out of range (|t| must stay below 4e9 s)";

INSTANTIATE_TEST_SUITE_P(
    Cases, MrclamTime,
    ::testing::Values(
        TimeCase{"Zero", "0", 0, "0"}, TimeCase{"NegativeZero", "-0.000", 0, "0"},
        TimeCase{"UnixTimeInMilliseconds", "1300000175.103", 1300000175 * kSecond + 103'000'000,
                 "1300000175.103"},
        TimeCase{"Negative", "-1.5", -3 * kSecond / 2, "-1.5"},
        TimeCase{"PlusSign", "+2", 2 * kSecond, "2"},
        TimeCase{"PointFirst", ".5", kSecond / 2, "0.5"},
        TimeCase{"PointLast", "5.", 5 * kSecond, "5"},
        TimeCase{"LeadingZeros", "0007.250", 7 * kSecond + kSecond / 4, "7.25"},
        TimeCase{"Exponent", "1.5e3", 1500 * kSecond, "1500"},
        TimeCase{"NegativeExponent", "25E-2", kSecond / 4, "0.25"},
        TimeCase{"Nanosecond", "0.000000001", 1, "0.000000001"},
        TimeCase{"HalfNanosecondRoundsAway", "0.0000000005", 1, "0.000000001"},
        TimeCase{"NegativeHalfRoundsAway", "-0.0000000015", -2, "-0.000000002"},
        TimeCase{"BelowHalfRoundsDown", "0.00000000049", 0, "0"},
        TimeCase{"TinyExponent", "1e-1000000000", 0, "0"},
        TimeCase{"LargestAccepted", "3999999999.999999999", 3'999'999'999'999'999'999,
                 "3999999999.999999999"},
        TimeCase{"RoundsUpToTheLimit", "3999999999.9999999996", std::nullopt, kOutOfRange},
        TimeCase{"TooLarge", "4e9", std::nullopt, kOutOfRange},
        TimeCase{"TooNegative", "-4000000000", std::nullopt, kOutOfRange},
        TimeCase{"HugeExponent", "1e1000000000", std::nullopt, kOutOfRange},
        TimeCase{"ManyDigits", "123456789012345678901234567890", std::nullopt, kOutOfRange},
        TimeCase{"Empty", "", std::nullopt, kNotANumber},
        TimeCase{"SignOnly", "-", std::nullopt, kNotANumber},
        TimeCase{"PointOnly", ".", std::nullopt, kNotANumber},
        TimeCase{"ExponentOnly", "e5", std::nullopt, kNotANumber},
        TimeCase{"ExponentWithoutDigits", "1e", std::nullopt, kNotANumber},
        TimeCase{"ExponentSignWithoutDigits", "1e+", std::nullopt, kNotANumber},
        TimeCase{"TwoPoints", "1.2.3", std::nullopt, kNotANumber},
        TimeCase{"TwoSigns", "+-1", std::nullopt, kNotANumber},
        TimeCase{"Comma", "1,5", std::nullopt, kNotANumber},
        TimeCase{"Hexadecimal", "0x10", std::nullopt, kNotANumber},
        TimeCase{"Infinity", "inf", std::nullopt, kNotANumber},
        TimeCase{"NaN", "nan", std::nullopt, kNotANumber}),
    [](const auto& row) { return row.param.name; });

// The readers by the file they read, each reduced to "read and count the records".
using Reader = std::function<std::size_t(std::istream&, const std::string&)>;

template <typename Read>
Reader Counting(Read read) {
  return [read](std::istream& in, const std::string& name) { return read(in, name).size(); };
}

struct BadLine {
  std::string name;
  std::string file;  // the name the reader is given, which picks the reader
  std::string text;
  std::string message;
};

void PrintTo(const BadLine& c, std::ostream* os) {
  *os << c.name;
}

Reader ReaderOf(const std::string& file) {
  if (file == "Barcodes.dat") {
    return Counting(ReadBarcodes);
  }
  if (file == "Landmark_Groundtruth.dat") {
    return Counting(ReadLandmarkTruth);
  }
  if (file == "Robot1_Odometry.dat") {
    return Counting(ReadOdometry);
  }
  if (file == "Robot1_Measurement.dat") {
    return Counting(ReadMeasurements);
  }
  return Counting(ReadGroundTruth);
}

class MrclamBadLine : public ::testing::TestWithParam<BadLine> {};

TEST_P(MrclamBadLine, NamesTheFileTheLineAndTheFault) {
  std::istringstream in(GetParam().text);
  try {
    ReaderOf(GetParam().file)(in, GetParam().file);
    ADD_FAILURE() << "accepted";
  } catch (const DataError& e) {
    EXPECT_EQ(std::string(e.what()), GetParam().message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MrclamBadLine,
    ::testing::Values(
        BadLine{"TooFewFields", "Robot1_Odometry.dat", "# header\n1.0 0.1\n",
                "Robot1_Odometry.dat:2: expected 3 fields (time, forward velocity, angular "
                "velocity), found 2"},
        BadLine{"TooManyFields", "Robot1_Odometry.dat", "1.0 0.1 0.2 0.3\n",
                "Robot1_Odometry.dat:1: expected 3 fields (time, forward velocity, angular "
                "velocity), found 4"},
        BadLine{"TrailingComment", "Robot1_Groundtruth.dat", "1 2 3 4 # pose\n",
                "Robot1_Groundtruth.dat:1: expected 4 fields (time, x, y, orientation), found 6"},
        BadLine{"NotANumber", "Robot1_Odometry.dat", "1.0 0.1 0.2\n\n1.5 abc 0.2\n",
                "Robot1_Odometry.dat:3: forward velocity: not a number \"abc\""},
        BadLine{"NumberWithJunk", "Robot1_Odometry.dat", "1.0 0.1 0.2x\n",
                "Robot1_Odometry.dat:1: angular velocity: not a number \"0.2x\""},
        BadLine{"NotFinite", "Robot1_Groundtruth.dat", "1 2 inf 4\n",
                "Robot1_Groundtruth.dat:1: y: not finite \"inf\""},
        BadLine{"NaN", "Robot1_Measurement.dat", "1 63 nan 0\n",
                "Robot1_Measurement.dat:1: range: not finite \"nan\""},
        BadLine{"OutOfRange", "Robot1_Odometry.dat", "1.0 1e400 0\n",
                "Robot1_Odometry.dat:1: forward velocity: out of range \"1e400\""},
        BadLine{"BadTime", "Robot1_Measurement.dat", "1.0.0 63 1 0\n",
                "Robot1_Measurement.dat:1: time: not a number \"1.0.0\""},
        BadLine{"TimeOutOfRange", "Robot1_Measurement.dat", "1e10 63 1 0\n",
                "Robot1_Measurement.dat:1: time: out of range (|t| must stay below 4e9 s) "
                "\"1e10\""},
        BadLine{"TimeGoesBackwards", "Robot1_Odometry.dat", "13.0 0 0\n13 0 0\n12.5 0 0\n",
                "Robot1_Odometry.dat:3: time goes backwards (12.5 after 13)"},
        BadLine{"MeasurementTimeGoesBackwards", "Robot1_Measurement.dat",
                "1300000189.599 34 3.5 -0.25\n1300000189.598 56 6.75 -0.005\n",
                "Robot1_Measurement.dat:2: time goes backwards (1300000189.598 after "
                "1300000189.599)"},
        BadLine{"TruthTimeGoesBackwards", "Robot1_Groundtruth.dat", "2 0 0 0\n1 0 0 0\n",
                "Robot1_Groundtruth.dat:2: time goes backwards (1 after 2)"},
        BadLine{"BarcodeNotAnInteger", "Robot1_Measurement.dat", "1 14.5 2 0\n",
                "Robot1_Measurement.dat:1: subject barcode: not an integer \"14.5\""},
        BadLine{"NegativeBarcode", "Robot1_Measurement.dat", "1 -3 2 0\n",
                "Robot1_Measurement.dat:1: subject barcode: must be 0 or more \"-3\""},
        BadLine{"BarcodeOutOfRange", "Barcodes.dat", "1 99999999999\n",
                "Barcodes.dat:1: barcode: out of range \"99999999999\""},
        BadLine{"SubjectListedTwice", "Barcodes.dat", "1 5\n# robot 1 again\n1 6\n",
                "Barcodes.dat:3: subject 1 is listed twice (first on line 1)"},
        BadLine{"BarcodeListedTwice", "Barcodes.dat", "1 5\n2 5\n",
                "Barcodes.dat:2: barcode 5 is listed twice (first on line 1)"},
        BadLine{"LandmarkWithoutStandardDeviations", "Landmark_Groundtruth.dat", "6 1 2\n",
                "Landmark_Groundtruth.dat:1: expected 5 fields (subject, x, y, x std-dev, y "
                "std-dev), found 3"},
        BadLine{"LandmarkListedTwice", "Landmark_Groundtruth.dat", "6 1 2 0 0\n6 3 4 0 0\n",
                "Landmark_Groundtruth.dat:2: subject 6 is listed twice (first on line 1)"},
        BadLine{"BadStandardDeviation", "Landmark_Groundtruth.dat", "6 1 2 0 -\n",
                "Landmark_Groundtruth.dat:1: y std-dev: not a number \"-\""},
        BadLine{"ControlBytesShownEscaped", "Robot1_Groundtruth.dat",
                std::string("1 2 3 x\x01\x7f\n"),
                "Robot1_Groundtruth.dat:1: orientation: not a number \"x\\x01\\x7f\""},
        BadLine{"LongFieldCut", "Robot1_Groundtruth.dat", "1 2 3 " + std::string(50, '7') + "z\n",
                "Robot1_Groundtruth.dat:1: orientation: not a number \"" + std::string(40, '7') +
                    "...\""}),
    [](const auto& row) { return row.param.name; });

TEST(MrclamReaders, SkipCommentsAndBlankLinesAndTakeTabsAndCarriageReturns) {
  std::istringstream in(
      "# UTIAS Multi-Robot Cooperative Localization and Mapping Dataset\n"
      "\n"
      "   \t\n"
      "  # indented comment\n"
      "1300000187.156 \t  0.08 \t -0.4\r\n"
      "\t1300000187.186\t+0.06\t-0.0   \n"
      "1300000187.186 1e-2 0\n");
  const std::vector<OdometryRecord> odometry = ReadOdometry(in, "Robot1_Odometry.dat");
  ASSERT_EQ(odometry.size(), 3U);
  EXPECT_EQ(odometry[0].t, 1300000187156000000);
  EXPECT_EQ(odometry[0].v, 0.08);
  EXPECT_EQ(odometry[0].omega, -0.4);
  EXPECT_EQ(odometry[1].v, 0.06);
  EXPECT_TRUE(std::signbit(odometry[1].omega));
  // A repeated time is the conversion's to settle.
  EXPECT_EQ(odometry[2].t, odometry[1].t);
  EXPECT_EQ(odometry[2].v, 0.01);
}

TEST(MrclamReaders, ReadEveryFieldOfTheirRows) {
  std::istringstream barcodes("  1 \t   12\n 15 \t  34\n");
  const auto b = ReadBarcodes(barcodes, "Barcodes.dat");
  ASSERT_EQ(b.size(), 2U);
  EXPECT_EQ(b[1].subject, 15);
  EXPECT_EQ(b[1].barcode, 34);
  std::istringstream landmarks("  6 \t 0.625 \t -4.25 \t 0.00004 \t 0.00027\n");
  const auto l = ReadLandmarkTruth(landmarks, "Landmark_Groundtruth.dat");
  ASSERT_EQ(l.size(), 1U);
  EXPECT_EQ(l[0].subject, 6);
  EXPECT_EQ(l[0].x, 0.625);
  EXPECT_EQ(l[0].y, -4.25);
  std::istringstream measurements("1300000189.599 \t  34 \t  3.75 \t -0.25\n");
  const auto m = ReadMeasurements(measurements, "Robot1_Measurement.dat");
  ASSERT_EQ(m.size(), 1U);
  EXPECT_EQ(m[0].barcode, 34);
  EXPECT_EQ(m[0].range, 3.75);
  EXPECT_EQ(m[0].bearing, -0.25);
  std::istringstream truth("1300000175.103 \t 1.50000000 \t -3.75010000 \t 2.25000000\n");
  const auto g = ReadGroundTruth(truth, "Robot1_Groundtruth.dat");
  ASSERT_EQ(g.size(), 1U);
  EXPECT_EQ(g[0].t, 1300000175103000000);
  EXPECT_EQ(g[0].x, 1.5);
  EXPECT_EQ(g[0].y, -3.7501);
  EXPECT_EQ(g[0].theta, 2.25);
}

TEST(MrclamReaders, AnEmptyFileHasNoRecords) {
  std::istringstream in("# only a comment\n");
  EXPECT_TRUE(ReadMeasurements(in, "Robot1_Measurement.dat").empty());
}

}  // namespace
}  // namespace ordavex::mrclam
