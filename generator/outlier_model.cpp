#include "generator/outlier_model.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "generator/angles.h"
#include "generator/sampling.h"

namespace ordavex {

namespace {

double Signed(std::mt19937_64& engine, const std::array<double, 2>& span) {
  const double size = span[0] + (span[1] - span[0]) * UniformUnit(engine);
  const double sign = UniformUnit(engine) < 0.5 ? -1.0 : 1.0;
  return sign * size * MeasurementErrorBounds::bearing;
}

std::string Number(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace

PlanePoint WrongLandmark(PlanePoint landmark) {
  const PlanePoint mirrored{20.0 - landmark.x, 10.0 - landmark.y};
  if (std::hypot(mirrored.x - landmark.x, mirrored.y - landmark.y) < 2.0) {
    return {landmark.x + 4.0, landmark.y};
  }
  return mirrored;
}

bool IsOutlierModel(std::string_view model) {
  return std::find(kOutlierModels.begin(), kOutlierModels.end(), model) != kOutlierModels.end();
}

OutlierDraw::OutlierDraw(std::string_view model, PlanePoint landmark)
    : landmark_(landmark), wrong_(WrongLandmark(landmark)) {
  if (model == "near") {
    model_ = Model::kNear;
  } else if (model == "biased") {
    model_ = Model::kBiased;
  } else if (model == "wrong-landmark") {
    model_ = Model::kWrongLandmark;
  }
}

double OutlierDraw::Next(std::mt19937_64& engine, bool burstStart, const ScenarioRecord& record,
                         double bearingError) {
  switch (model_) {
    case Model::kUniform:
      break;
    case Model::kNear: {
      const double bearing = RelativeBearing(record.x, record.y, record.heading, landmark_);
      return WrapOnce(bearing + Signed(engine, kNearOutlierSpan));
    }
    case Model::kBiased: {
      if (burstStart) {
        offset_ = Signed(engine, kBiasedOutlierSpan);
      }
      const double bearing = RelativeBearing(record.x, record.y, record.heading, landmark_);
      return WrapOnce(bearing + bearingError + offset_);
    }
    case Model::kWrongLandmark:
      return WrapOnce(RelativeBearing(record.x, record.y, record.heading, wrong_) + bearingError);
  }
  return UniformAngle(engine);
}

std::string DescribeOutlierModel(std::string_view model, PlanePoint landmark) {
  const std::string bound = Number(MeasurementErrorBounds::bearing);
  if (model == "near") {
    return "% outliers: near: the true bearing off by " + Number(kNearOutlierSpan[0]) + " to " +
           Number(kNearOutlierSpan[1]) + " times its bound " + bound + ", either way\n";
  }
  if (model == "biased") {
    return "% outliers: biased: the measured bearing shifted by one offset per burst, " +
           Number(kBiasedOutlierSpan[0]) + " to " + Number(kBiasedOutlierSpan[1]) +
           " times its bound " + bound + ", either way\n";
  }
  if (model == "wrong-landmark") {
    const PlanePoint wrong = WrongLandmark(landmark);
    return "% outliers: wrong-landmark: the measured bearing of a landmark at " + Number(wrong.x) +
           " " + Number(wrong.y) + " instead\n";
  }
  return "";
}

}  // namespace ordavex
