#include <gtest/gtest.h>

#include <cmath>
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

TEST_P(ScanDoubleTable, ReadsLikeTheScanningFormat) {
  const ScanCase& c = GetParam();
  double v = -1;
  EXPECT_EQ(ScanDouble(c.text, v), c.ok);
  if (c.ok) {
    EXPECT_EQ(v, c.value);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScanDoubleTable,
    ::testing::Values(ScanCase{"Plain", "0.1", true, 0.1},
                      ScanCase{"LeadingSpaceAndTrailingText", "  \t-2.5e1 metres", true, -25.0},
                      ScanCase{"PlusSign", "+3", true, 3.0}, ScanCase{"Empty", "", false, 0},
                      ScanCase{"Word", "abc", false, 0}, ScanCase{"DoubleSign", "+-1", false, 0},
                      ScanCase{"CommaIsNotADecimalPoint", "1,5", true, 1.0}),
    [](const auto& row) { return row.param.name; });

TEST(ScanDouble, NonFiniteTextParsesAsNonFinite) {
  double v = 0;
  ASSERT_TRUE(ScanDouble("inf", v));
  EXPECT_TRUE(std::isinf(v));
  ASSERT_TRUE(ScanDouble("nan", v));
  EXPECT_TRUE(std::isnan(v));
  ASSERT_TRUE(ScanDouble("1e999", v));
  EXPECT_TRUE(std::isinf(v));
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
