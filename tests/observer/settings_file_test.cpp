#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "observer/observer.h"
#include "observer/settings_file.h"
#include "tests/support/scratch_dir.h"

namespace {

using ordavex::SettingsValueProblem;
using ordavex::SettingsValueTexts;
using ordavex::WithSettingsValues;
using ::testing::ElementsAre;

struct RewriteCase {
  const char* name;
  std::string text;
  std::vector<std::string> values;
  std::string expected;
};

void PrintTo(const RewriteCase& c, std::ostream* os) {
  *os << c.name;
}

class SettingsRewrite : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(SettingsRewrite, ReplacesTheValueLinesInPlaceAndKeepsEverythingElse) {
  const RewriteCase& c = GetParam();
  EXPECT_EQ(WithSettingsValues(c.text, c.values), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    SettingsFile, SettingsRewrite,
    ::testing::Values(
        RewriteCase{"Empty", "", {"1", "2"}, "1\n2\n"},
        RewriteCase{"CommentsStayWhereTheyAre",
                    "% head\n3\n% between\n 1 % old note\n%% tail\n",
                    {"4", "2"},
                    "% head\n4\n% between\n2\n%% tail\n"},
        // The loader's comment rule: "%" as the first or second character.
        RewriteCase{"SecondCharacterComment", " % not a value\n5\n", {"6"}, " % not a value\n6\n"},
        RewriteCase{"CrLfLineEndsKept", "% c\r\n1\r\n2\r\n", {"7", "8"}, "% c\r\n7\r\n8\r\n"},
        RewriteCase{"LaterValueLinesKept", "1\n2\n3\n", {"9"}, "9\n2\n3\n"},
        RewriteCase{"EmptyLineIsAValueLine", "% c\n\n1\n", {"5", "6"}, "% c\n5\n6\n"},
        RewriteCase{"MissingValuesAppended", "% c\n1", {"2", "3", "4"}, "% c\n2\n3\n4\n"},
        RewriteCase{
            "AppendedWithTheFilesLineEnd", "% c\r\n1\r\n", {"2", "3"}, "% c\r\n2\r\n3\r\n"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(SettingsFile, ValueTextsAreTheLinesTheLoaderReads) {
  EXPECT_THAT(SettingsValueTexts("% a\n 3 % m\n%b\n\n2\r\n4\n", 4),
              ElementsAre(" 3 % m", "", "2", "4"));
  EXPECT_THAT(SettingsValueTexts("% only comments\n1\n", 3), ElementsAre("1", "", ""));
}

TEST(SettingsFile, ShippedSettingsWrittenWithTheirOwnValuesStayByteForByte) {
  const std::string text = ordavex::testing::ScratchDir::Read(
      std::filesystem::path(ORDAVEX_SOURCE_DIR) / "data" / "observer.txt");
  const std::size_t count = ordavex::ObserverSettingNames().size();
  EXPECT_EQ(WithSettingsValues(text, SettingsValueTexts(text, count)), text);
}

TEST(SettingsFile, RewrittenTextReadsBackWithTheNewValues) {
  const std::string text = ordavex::testing::ScratchDir::Read(
      std::filesystem::path(ORDAVEX_SOURCE_DIR) / "data" / "observer.txt");
  std::vector<std::string> values = SettingsValueTexts(text, 12);
  values[1] = "7";
  values[4] = "-0.125";
  std::istringstream in(WithSettingsValues(text, values));
  const ordavex::ObserverSettings s = ordavex::ReadObserverSettings(in, "observer.txt");
  EXPECT_EQ(s.q, 7);
  EXPECT_EQ(s.initialBounds[0], -0.125);
  EXPECT_EQ(s.m, 20);
}

TEST(SettingsFile, ValuesThatWouldNotStayOneValueLineAreNamed) {
  EXPECT_EQ(SettingsValueProblem("3"), "");
  EXPECT_EQ(SettingsValueProblem(""), "");
  EXPECT_NE(SettingsValueProblem("%3"), "");
  EXPECT_NE(SettingsValueProblem("3%"), "");
  EXPECT_EQ(SettingsValueProblem("3 %"), "");
  EXPECT_NE(SettingsValueProblem("3\n4"), "");
  EXPECT_THROW(WithSettingsValues("1\n", {"3\n4"}), std::invalid_argument);
}

}  // namespace
