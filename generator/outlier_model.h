#pragma once

#include <array>
#include <random>
#include <string>
#include <string_view>

#include "generator/generator.h"

namespace ordavex {

// What an outlier bearing is, in a burst of outliers (GeneratorOptions::outlierModel):
//  uniform:        anywhere on the circle, uniform in (-pi, pi];
//  near:           just outside the bearing's error bound: the true bearing off by
//                  kNearOutlierSpan times the bound (uniform in that span, either sign), where a
//                  chi-square gate hardly sees it;
//  biased:         the measured bearing, noise and all, shifted by one offset for the whole burst,
//                  of kBiasedOutlierSpan times the bound (uniform, either sign, drawn when the
//                  burst starts): a sensor off its calibration for a while;
//  wrong-landmark: the bearing, with its noise, of another landmark (WrongLandmark): a
//                  misassociated sighting.
inline constexpr std::array<std::string_view, 4> kOutlierModels{"uniform", "near", "biased",
                                                                "wrong-landmark"};
inline constexpr std::array<double, 2> kNearOutlierSpan{1.05, 1.5};
// At least twice the bound, so that the noise (at most 0.99 of it) cannot bring it back inside.
inline constexpr std::array<double, 2> kBiasedOutlierSpan{2.0, 4.0};

// The landmark that a wrong-landmark outlier sees: `landmark` mirrored through the window's
// centre (10, 5), or, when that lies within 2 of it, the landmark moved 4 along x.
PlanePoint WrongLandmark(PlanePoint landmark);

// Whether `model` is one of kOutlierModels.
bool IsOutlierModel(std::string_view model);

// Draws the outlier bearings of one scenario.
class OutlierDraw {
 public:
  OutlierDraw(std::string_view model, PlanePoint landmark);

  // The outlier bearing of a record in a burst, in (-pi, pi]: `burstStart` for the first record
  // of a burst, `bearingError` the noise drawn for the record. The uniform model takes one number
  // from `engine`, near two, biased two at a burst's start and none after, wrong-landmark none.
  double Next(std::mt19937_64& engine, bool burstStart, const ScenarioRecord& record,
              double bearingError);

 private:
  enum class Model { kUniform, kNear, kBiased, kWrongLandmark };
  Model model_ = Model::kUniform;
  PlanePoint landmark_;
  PlanePoint wrong_;
  double offset_ = 0.0;
};

// The comment line of a scenario file that says what the outliers are; empty for uniform, whose
// files say it already.
std::string DescribeOutlierModel(std::string_view model, PlanePoint landmark);

}  // namespace ordavex
