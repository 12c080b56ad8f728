#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <sstream>

#include "observer/data_line.h"

namespace ordavex {
namespace {

std::vector<std::string> ValueLines(const std::string& text) {
  std::istringstream in(text);
  DataLineReader reader(in, "f.txt");
  std::vector<std::string> lines;
  std::string line;
  while (reader.ReadDataLine(line)) {
    lines.push_back(line);
  }
  return lines;
}

TEST(DataLineReader, SkipsCommentsByFirstOrSecondCharacterOnly) {
  EXPECT_EQ(ValueLines("1\n% c\n %c\n  % value\n2\n"),
            (std::vector<std::string>{"1", "  % value", "2"}));
}

TEST(DataLineReader, EmptyLineIsAValueLineAndCarriageReturnsAreDropped) {
  EXPECT_EQ(ValueLines("1\r\n\r\n3"), (std::vector<std::string>{"1", "", "3"}));
}

TEST(DataLineReader, LongLinesAreReadWhole) {
  const std::string longLine = "1.5" + std::string(400, ' ') + "tail";
  EXPECT_EQ(ValueLines(longLine + "\n2\n"), (std::vector<std::string>{longLine, "2"}));
}

TEST(DataLineReader, CountsPhysicalLinesAndKeepsTheLastLineAtTheEnd) {
  std::istringstream in("% a\n7\n% b\n");
  DataLineReader reader(in, "s.txt");
  std::string line;
  ASSERT_TRUE(reader.ReadDataLine(line));
  EXPECT_EQ(reader.LineNumber(), 2);
  EXPECT_EQ(reader.Where("bad"), "s.txt:2: bad");
  EXPECT_FALSE(reader.ReadDataLine(line));
  EXPECT_EQ(line, "7");
}

struct ScanCase {
  std::string name;
  std::string text;
  bool ok;
  double value;
};

inline void PrintTo(const ScanCase& row, std::ostream* os) {
  *os << row.name;
}

class ScanDoubleTable : public ::testing::TestWithParam<ScanCase> {};

// Same bits: tells -0 from +0 and compares infinities.
bool SameDouble(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

TEST_P(ScanDoubleTable, ReadsLikeTheScanningFormat) {
  const ScanCase& c = GetParam();
  double v = -1;
  EXPECT_EQ(ScanDouble(c.text, v), c.ok);
  // The C library's own reading (the tests run in the "C" locale) is the reference.
  double scanned = -1;
  EXPECT_EQ(std::sscanf(c.text.c_str(), "%lf", &scanned) == 1, c.ok);
  if (c.ok) {
    EXPECT_TRUE(SameDouble(v, c.value)) << v << " read, " << c.value << " expected";
    EXPECT_TRUE(SameDouble(v, scanned)) << v << " read, " << scanned << " scanned";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScanDoubleTable,
    ::testing::Values(
        ScanCase{"Plain", "0.1", true, 0.1},
        ScanCase{"LeadingSpaceAndTrailingText", "  \t-2.5e1 metres", true, -25.0},
        ScanCase{"PlusSign", "+3", true, 3.0}, ScanCase{"Empty", "", false, 0},
        ScanCase{"Word", "abc", false, 0}, ScanCase{"DoubleSign", "+-1", false, 0},
        ScanCase{"CommaIsNotADecimalPoint", "1,5", true, 1.0},
        ScanCase{"Hexadecimal", "0x10", true, 16.0},
        ScanCase{"HexadecimalWithExponent", " -0x1.8p1", true, -3.0},
        ScanCase{"UnderflowToZero", "1e-400", true, 0.0},
        ScanCase{"UnderflowKeepsTheSign", "-1e-400", true, -0.0},
        ScanCase{"Subnormal", "4e-320", true, 4e-320},
        ScanCase{"SmallestSubnormal", "-4.9406564584124654e-324", true,
                 -std::numeric_limits<double>::denorm_min()},
        ScanCase{"OverflowToInfinity", "1e400", true, std::numeric_limits<double>::infinity()},
        ScanCase{"OverflowKeepsTheSign", "-1e400", true, -std::numeric_limits<double>::infinity()},
        ScanCase{"LargestFinite", "1.7976931348623157e308", true,
                 std::numeric_limits<double>::max()},
        ScanCase{"RoundsToNearestEven", "9007199254740993", true, 9007199254740992.0},
        ScanCase{"NegativeZero", "-0", true, -0.0}),
    [](const auto& row) { return row.param.name; });

TEST(ScanDouble, EndLiesJustPastTheNumber) {
  double v = 0;
  std::size_t end = 0;
  ASSERT_TRUE(ScanDouble(" 0x1p4 2.5", v, &end));
  EXPECT_EQ(v, 16.0);
  EXPECT_EQ(end, 6u);
  ASSERT_TRUE(ScanDouble("1e-400,", v, &end));
  EXPECT_EQ(end, 6u);
}

TEST(ScanDouble, NonFiniteTextParsesAsNonFinite) {
  double v = 0;
  ASSERT_TRUE(ScanDouble("inf", v));
  EXPECT_TRUE(std::isinf(v));
  ASSERT_TRUE(ScanDouble("nan", v));
  EXPECT_TRUE(std::isnan(v));
  ASSERT_TRUE(ScanDouble("1e999", v));
  EXPECT_TRUE(std::isinf(v));
  EXPECT_EQ(NonFiniteName(-std::numeric_limits<double>::infinity()), "-infinity");
  EXPECT_EQ(NonFiniteName(std::numeric_limits<double>::infinity()), "+infinity");
  EXPECT_EQ(NonFiniteName(std::numeric_limits<double>::quiet_NaN()), "NaN");
}

TEST(ScanInt, RangeAndMalformedInput) {
  int v = 0;
  EXPECT_EQ(ScanInt(" 42 rest", v), ScanIntResult::kOk);
  EXPECT_EQ(v, 42);
  EXPECT_EQ(ScanInt("3.9", v), ScanIntResult::kOk);
  EXPECT_EQ(v, 3);
  EXPECT_EQ(ScanInt("-7", v), ScanIntResult::kOk);
  EXPECT_EQ(v, -7);
  EXPECT_EQ(ScanInt("x1", v), ScanIntResult::kNoNumber);
  EXPECT_EQ(ScanInt("", v), ScanIntResult::kNoNumber);
  EXPECT_EQ(ScanInt("2147483648", v), ScanIntResult::kOutOfRange);
  EXPECT_EQ(ScanInt("-2147483649", v), ScanIntResult::kOutOfRange);
}

}  // namespace
}  // namespace ordavex
