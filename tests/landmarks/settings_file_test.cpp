#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "landmarks/settings.h"
#include "observer/input_error.h"

namespace ordavex {
namespace {

LandmarkSettings Read(const std::string& text) {
  std::istringstream in(text);
  return ReadLandmarkSettings(in, "s.txt");
}

const std::string kHeader = "ordavex landmark settings 1\n";
// The required keys only.
const std::string kRequired =
    "m 20\n"
    "q 4\n"
    "bisection-limit 40\n"
    "speed-error 0.05\n"
    "turn-rate-error 0.31\n"
    "range-error 0.05 0.02 0.06 0.03\n"
    "bearing-error 0.05\n"
    "prior -2 6 -6 4 -3.2 3.2\n";

TEST(LandmarkSettingsFile, ReadsTheRequiredKeysAndGivesTheOptionalOnesTheirDefaults) {
  const LandmarkSettings s = Read(kHeader + kRequired);
  EXPECT_EQ(s.m, 20);
  EXPECT_EQ(s.q, 4);
  EXPECT_EQ(s.bisectionLimit, 40);
  EXPECT_EQ(s.speedError, 0.05);
  EXPECT_EQ(s.turnRateError, 0.31);
  EXPECT_EQ(s.rangeError.a1, 0.05);
  EXPECT_EQ(s.rangeError.b1, 0.02);
  EXPECT_EQ(s.rangeError.a2, 0.06);
  EXPECT_EQ(s.rangeError.b2, 0.03);
  EXPECT_EQ(s.bearingError, 0.05);
  EXPECT_EQ(s.prior[0], -2);
  EXPECT_EQ(s.prior[5], 3.2);
  EXPECT_EQ(s.estimateAt, LandmarkSettings::EstimateAt::kMeasurement);
  EXPECT_EQ(s.lag, 0);
  EXPECT_FALSE(s.speedDrift.given);
  EXPECT_FALSE(s.turnRateDrift.given);
  EXPECT_TRUE(s.recovery);
  EXPECT_EQ(s.startBoxes, 1);
  EXPECT_EQ(s.predictFrom, 1);
  EXPECT_EQ(s.bisectionHeadingScale, 1.0);
}

TEST(LandmarkSettingsFile, ReadsEveryOptionalKeyInAnyOrder) {
  const LandmarkSettings s = Read(kHeader +
                                  "recovery off\n"
                                  "# drift bounds\n"
                                  "turn-rate-drift 0.03 0.02\n"
                                  "speed-drift none\n"
                                  "estimate-at rate 2.5\n"
                                  "lag 0.25\n"
                                  "start-boxes 16\n"
                                  "bisection-heading-scale 2.5\n"
                                  "predict-from 30\n" +
                                  kRequired);
  EXPECT_FALSE(s.recovery);
  EXPECT_TRUE(s.turnRateDrift.given);
  EXPECT_EQ(s.turnRateDrift.c, 0.03);
  EXPECT_EQ(s.turnRateDrift.d, 0.02);
  EXPECT_FALSE(s.speedDrift.given);
  EXPECT_EQ(s.estimateAt, LandmarkSettings::EstimateAt::kRate);
  EXPECT_EQ(s.rate, 2.5);
  EXPECT_EQ(s.lag, 0.25);
  EXPECT_EQ(s.startBoxes, 16);
  EXPECT_EQ(s.predictFrom, 30);
  EXPECT_EQ(s.bisectionHeadingScale, 2.5);
}

TEST(LandmarkSettingsFile, WritingAndReadingGivesTheSameSettings) {
  LandmarkSettings s = Read(kHeader +
                            "speed-drift 0.02 0.01\nturn-rate-drift 0.1 0.02 0.01 0.3 0.05 0.1\n"
                            "estimate-at rate 3\n" +
                            kRequired);
  ASSERT_EQ(s.turnRateDrift.further.size(), 2U);
  EXPECT_EQ(s.turnRateDrift.further[0].c, 0.01);
  EXPECT_EQ(s.turnRateDrift.further[0].d, 0.3);
  EXPECT_EQ(s.turnRateDrift.further[1].c, 0.05);
  EXPECT_EQ(s.turnRateDrift.further[1].d, 0.1);
  EXPECT_TRUE(s.speedDrift.further.empty());
  s.lag = 0.1 + 0.2;
  std::ostringstream out;
  WriteLandmarkSettings(out, s);
  const LandmarkSettings back = Read(out.str());
  EXPECT_EQ(back.lag, 0.1 + 0.2);
  EXPECT_EQ(back.speedDrift.c, 0.02);
  EXPECT_EQ(back.speedDrift.d, 0.01);
  ASSERT_EQ(back.turnRateDrift.Lines().size(), 3U);
  EXPECT_EQ(back.turnRateDrift.Lines()[2].c, 0.05);
  EXPECT_EQ(back.turnRateDrift.Lines()[2].d, 0.1);
  EXPECT_EQ(back.rate, 3);
  EXPECT_EQ(back.prior, s.prior);
  std::ostringstream again;
  WriteLandmarkSettings(again, back);
  EXPECT_EQ(again.str(), out.str());
}

TEST(LandmarkSettingsFile, SettingsMadeInMemoryAreCheckedByTheSameRules) {
  LandmarkSettings s = Read(kHeader + kRequired);
  EXPECT_FALSE(CheckLandmarkSettings(s));
  s.q = 20;
  ASSERT_TRUE(CheckLandmarkSettings(s));
  EXPECT_EQ(CheckLandmarkSettings(s)->key, "q");
  EXPECT_EQ(CheckLandmarkSettings(s)->message, "must be less than m (20), is 20");
  s.q = 4;
  s.prior[2] = 7;
  EXPECT_EQ(CheckLandmarkSettings(s)->key, "prior");
  std::ostringstream out;
  EXPECT_THROW(WriteLandmarkSettings(out, s), InputError);
  EXPECT_TRUE(out.str().empty());
}

struct BadSettings {
  std::string name;
  std::string text;
  std::string message;
};

void PrintTo(const BadSettings& row, std::ostream* os) {
  *os << row.name;
}

class BadLandmarkSettings : public ::testing::TestWithParam<BadSettings> {};

TEST_P(BadLandmarkSettings, NamesTheFileTheLineTheKeyAndTheFault) {
  try {
    Read(GetParam().text);
    FAIL() << "accepted";
  } catch (const InputError& e) {
    EXPECT_EQ(std::string(e.what()), GetParam().message);
  }
}

// The required keys with one line replaced (the key's line is 1 + its place in kRequired).
std::string With(const std::string& key, const std::string& line) {
  std::istringstream in(kRequired);
  std::string out = kHeader;
  std::string l;
  while (std::getline(in, l)) {
    out += (l.compare(0, key.size() + 1, key + " ") == 0 ? line : l) + "\n";
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadLandmarkSettings,
    ::testing::Values(
        BadSettings{"Empty", "",
                    "s.txt: the file is empty; a landmark settings starts with the line \"ordavex "
                    "landmark settings 1\""},
        BadSettings{"ScenarioHeader", "ordavex landmark scenario 1\n",
                    "s.txt:1: not a landmark settings file: the first line is \"ordavex landmark "
                    "scenario 1\", not \"ordavex landmark settings 1\""},
        BadSettings{"LaterVersion", "ordavex landmark settings 3\n",
                    "s.txt:1: version 3 is not supported (this program reads 1)"},
        BadSettings{"UnknownKey", kHeader + kRequired + "window 3\n",
                    "s.txt:10: \"window\": unknown key"},
        BadSettings{"RepeatedKey", kHeader + kRequired + "m 21\n",
                    "s.txt:10: m: repeated (first on line 2)"},
        BadSettings{"MissingRequiredKey", kHeader + "m 3\nq 1\n",
                    "s.txt: bisection-limit is missing"},
        BadSettings{"MissingValue", With("m", "m"), "s.txt:2: m: missing value"},
        BadSettings{"ExtraValue", kHeader + kRequired + "lag 0 1\n",
                    "s.txt:10: lag: unexpected \"1\" after the last value"},
        BadSettings{"NotAnInteger", With("m", "m 20.0"), "s.txt:2: m: not an integer \"20.0\""},
        BadSettings{"NotANumber", With("bearing-error", "bearing-error x"),
                    "s.txt:8: bearing-error: not a number \"x\""},
        BadSettings{"WindowOfZero", With("m", "m 0"), "s.txt:2: m: must be at least 1, is 0"},
        BadSettings{"WindowTooLarge", With("m", "m 10001"),
                    "s.txt:2: m: must be at most 10000, is 10001"},
        BadSettings{"NegativeQ", With("q", "q -1"), "s.txt:3: q: must not be negative, is -1"},
        BadSettings{"QNotBelowM", With("q", "q 20"), "s.txt:3: q: must be less than m (20), is 20"},
        BadSettings{"HugeBudget", With("bisection-limit", "bisection-limit 1000001"),
                    "s.txt:4: bisection-limit: must be at most 1000000, is 1000001"},
        BadSettings{"NegativeBound", With("speed-error", "speed-error -0.1"),
                    "s.txt:5: speed-error: must not be negative, is -0.1"},
        BadSettings{"NonFiniteBound", With("turn-rate-error", "turn-rate-error 1e400"),
                    "s.txt:6: turn-rate-error: must be finite"},
        BadSettings{"NegativeRangeTerm", With("range-error", "range-error 0.1 -0.02 0 0"),
                    "s.txt:7: range-error: b1 must not be negative, is -0.02"},
        BadSettings{"ShortRangeError", With("range-error", "range-error 0.1 0.02 0"),
                    "s.txt:7: range-error: missing value (b2)"},
        BadSettings{"PriorUpsideDown", With("prior", "prior -2 6 4 -6 -3 3"),
                    "s.txt:9: prior: y lower bound 4 is above its upper bound -6"},
        BadSettings{"PriorTooManyTurns", With("prior", "prior -2 6 -6 4 0 700"),
                    "s.txt:9: prior: the theta range must be at most 100 turns wide, is 700 rad"},
        BadSettings{"PriorFarAway", With("prior", "prior -2 2e9 -6 4 0 1"),
                    "s.txt:9: prior: x bounds must lie within 1e+09 of 0"},
        BadSettings{"EstimateAtWhat", kHeader + "estimate-at step\n",
                    "s.txt:2: estimate-at: expected measurement or rate, found \"step\""},
        BadSettings{"RateOfZero", kHeader + "estimate-at rate 0\n",
                    "s.txt:2: estimate-at: the rate must be positive, is 0"},
        BadSettings{"RateTooHigh", kHeader + "estimate-at rate 5000\n",
                    "s.txt:2: estimate-at: the rate must be at most 1000, is 5000"},
        BadSettings{"LagTooLong", kHeader + "lag 2000\n",
                    "s.txt:2: lag: must be at most 1000, is 2000"},
        BadSettings{"DriftNoneWithAValue", kHeader + "speed-drift none 3\n",
                    "s.txt:2: speed-drift: unexpected \"3\" after the last value"},
        BadSettings{"SecondDriftLineMissingRate", kHeader + "speed-drift 0.1 0.2 0.3\n",
                    "s.txt:2: speed-drift: missing value (d2)"},
        BadSettings{"FiveDriftLines",
                    kHeader + "turn-rate-drift 0.1 0.1 0.2 0.2 0.3 0.3 0.4 0.4 0.5 0.5\n",
                    "s.txt:2: turn-rate-drift: unexpected \"0.5\" after the last value"},
        BadSettings{"ThirdDriftLineNegative",
                    kHeader + "turn-rate-drift 0.1 0.1 0.2 0.2 -0.3 0.3\n",
                    "s.txt:2: turn-rate-drift: c3 must not be negative, is -0.3"},
        BadSettings{"SecondDriftLineNotANumber", kHeader + "speed-drift 0.1 0.1 0.2 x\n",
                    "s.txt:2: speed-drift: d2: not a number \"x\""},
        BadSettings{"DriftMissingRate", kHeader + "speed-drift 0.1\n",
                    "s.txt:2: speed-drift: missing value (d)"},
        BadSettings{"RecoveryYes", kHeader + "recovery yes\n",
                    "s.txt:2: recovery: expected on or off, found \"yes\""},
        BadSettings{"NoStartBox", kHeader + "start-boxes 0\n",
                    "s.txt:2: start-boxes: must be at least 1, is 0"},
        BadSettings{"TooManyStartBoxes", kHeader + "start-boxes 5000\n",
                    "s.txt:2: start-boxes: must be at most 4096, is 5000"},
        BadSettings{"NoPastEstimate", kHeader + "predict-from 0\n",
                    "s.txt:2: predict-from: must be at least 1, is 0"},
        BadSettings{"TooManyPastEstimates", kHeader + "predict-from 1001\n",
                    "s.txt:2: predict-from: must be at most 1000, is 1001"},
        BadSettings{"PastEstimatesNotAnInteger", kHeader + "predict-from 2.5\n",
                    "s.txt:2: predict-from: not an integer \"2.5\""},
        BadSettings{"HeadingScaleZero", kHeader + "bisection-heading-scale 0\n",
                    "s.txt:2: bisection-heading-scale: must be positive, is 0"},
        BadSettings{"HeadingScaleNegative", kHeader + "bisection-heading-scale -1\n",
                    "s.txt:2: bisection-heading-scale: must not be negative, is -1"},
        BadSettings{"HeadingScaleHuge", kHeader + "bisection-heading-scale 1e5\n",
                    "s.txt:2: bisection-heading-scale: must be at most 10000, is 1e+05"},
        BadSettings{"HeadingScaleTwice",
                    kHeader + "bisection-heading-scale 2\nbisection-heading-scale 3\n",
                    "s.txt:3: bisection-heading-scale: repeated (first on line 2)"}),
    [](const auto& row) { return row.param.name; });

}  // namespace
}  // namespace ordavex
