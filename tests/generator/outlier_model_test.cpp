#include "generator/outlier_model.h"

#include <cmath>
#include <numbers>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "generator/angles.h"

namespace ordavex {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

GeneratorOptions Outliers(const std::string& model, int burst) {
  GeneratorOptions options;
  options.shape = "zigzag";
  options.steps = 600;
  options.outlierRate = 0.3;
  options.burstLength = burst;
  options.outlierModel = model;
  options.seed = 11;
  return options;
}

// The error of record k's bearing against the true bearing of `landmark`.
double BearingError(const ScenarioRecord& r, PlanePoint landmark) {
  return WrapOnce(r.measuredBearing - RelativeBearing(r.x, r.y, r.heading, landmark));
}

constexpr double kBound = MeasurementErrorBounds::bearing;

// Each model's outliers, over every flagged bearing of a scenario with bursts of three: where
// the error lies, and for the biased model that a burst keeps its offset.
TEST(OutlierModel, EachModelPutsItsOutliersWhereItSays) {
  struct Case {
    std::string model;
    double low;   // least |error| / bound of an outlier
    double high;  // largest
  };
  const double noise = 0.8;  // generate's default share of the bound
  for (const Case& c :
       {Case{"near", kNearOutlierSpan[0], kNearOutlierSpan[1]},
        Case{"biased", kBiasedOutlierSpan[0] - noise, kBiasedOutlierSpan[1] + noise}}) {
    const GeneratorOptions options = Outliers(c.model, 3);
    const SimulatedScenario s = SimulateScenario(options);
    int outliers = 0;
    double previous = 0.0;
    int runLength = 0;  // flagged records in a row: bursts of 3 may follow each other
    for (const ScenarioRecord& r : s.records) {
      const double error = BearingError(r, s.landmark);
      if (r.outlier) {
        ++outliers;
        EXPECT_GE(std::abs(error), c.low * kBound) << c.model;
        EXPECT_LE(std::abs(error), c.high * kBound) << c.model;
        if (c.model == "biased" && runLength % 3 != 0) {
          // The same offset; only the noise differs.
          EXPECT_LE(std::abs(error - previous), 2.0 * noise * kBound + 1e-12);
        }
        previous = error;
      } else {
        EXPECT_LT(std::abs(error), kBound) << c.model;
      }
      runLength = r.outlier ? runLength + 1 : 0;
    }
    EXPECT_GT(outliers, 100) << c.model;
  }
}

TEST(OutlierModel, WrongLandmarkOutliersSeeTheOtherLandmark) {
  const SimulatedScenario s = SimulateScenario(Outliers("wrong-landmark", 2));
  const PlanePoint wrong = WrongLandmark(s.landmark);
  EXPECT_GT(std::hypot(wrong.x - s.landmark.x, wrong.y - s.landmark.y), 2.0);
  int far = 0;
  for (const ScenarioRecord& r : s.records) {
    if (r.outlier) {
      EXPECT_LT(std::abs(BearingError(r, wrong)), kBound);
      far += std::abs(BearingError(r, s.landmark)) > kBound ? 1 : 0;
    }
  }
  // Seen from most of the track the two landmarks lie apart.
  EXPECT_GT(far, 100);
}

TEST(OutlierModel, WrongLandmarkMovesALandmarkAtTheCentre) {
  const PlanePoint wrong = WrongLandmark({10.0, 5.0});
  EXPECT_EQ(wrong.x, 14.0);
  EXPECT_EQ(wrong.y, 5.0);
}

// Only a model other than uniform is written into the file, so that files made before the
// choice read the same; an unknown one is refused by name.
TEST(OutlierModel, FilesNameTheModelAndUnknownOnesAreRefused) {
  for (const char* model : {"near", "biased", "wrong-landmark"}) {
    const GeneratorOptions options = Outliers(model, 1);
    EXPECT_THAT(GenerateCommandLine(options), HasSubstr(std::string("--outlier-model ") + model));
    const std::string text = GenerateScenario(options);
    EXPECT_THAT(text, HasSubstr(std::string("% outliers: ") + model));
    EXPECT_THAT(text, HasSubstr("13 outlier flag (1: the bearing is an outlier)"));
  }
  const GeneratorOptions uniform = Outliers("uniform", 1);
  EXPECT_THAT(GenerateCommandLine(uniform), Not(HasSubstr("--outlier-model")));
  EXPECT_THAT(GenerateScenario(uniform), Not(HasSubstr("% outliers:")));
  EXPECT_THAT(GenerateScenario(uniform), HasSubstr("13 outlier flag (1: the bearing is random)"));
  const auto problem = ValidateOptions(Outliers("sideways", 1));
  ASSERT_TRUE(problem.has_value());
  EXPECT_THAT(*problem, HasSubstr("unknown outlier model 'sideways'"));
}

}  // namespace
}  // namespace ordavex
