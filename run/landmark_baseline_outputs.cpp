#include "run/landmark_baseline_outputs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "run/step_detail.h"

namespace ordavex {

namespace {

std::string Share(double share) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f%%", 100.0 * share);
  return text;
}

std::string Metres(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g m", value);
  return text;
}

}  // namespace

EkfOutputs::EkfOutputs(const LandmarkRun& run, bool gated, std::string name)
    : ekf_(run.Scenario(), run.Settings(), gated), gated_(gated), name_(std::move(name)) {}

std::vector<std::string> EkfOutputs::Columns() const {
  std::vector<std::string> columns;
  for (const char* column :
       {"x", "y", "theta", "sd_x", "sd_y", "sd_theta", "error", "heading_error", "inside_3sigma"}) {
    columns.push_back(name_ + "_" + column);
  }
  return columns;
}

void EkfOutputs::Step(const LandmarkRun&, const LandmarkStepFacts& f,
                      std::vector<std::string>& cells) {
  ekf_.AdvanceTo(f.step.t);
  const PoseEstimate e = ekf_.Estimate();
  cells.push_back(ShortestText(e.x));
  cells.push_back(ShortestText(e.y));
  cells.push_back(ShortestText(e.theta));
  for (int i = 0; i < 3; ++i) {
    cells.push_back(ShortestText(std::sqrt(std::max(0.0, e.Variance(i)))));
  }
  if (!f.truth) {
    cells.insert(cells.end(), 3, "");
    return;
  }
  const FilterStepScore score = ScoreStep(e, f.truth->x, f.truth->y, f.truth->theta);
  cells.push_back(ShortestText(score.error));
  cells.push_back(ShortestText(score.headingError));
  cells.push_back(score.inside3Sigma ? "1" : "0");
  // The set estimate's evaluated steps, as EstimateOutputs counts them.
  if (f.step.estimated && !IsEmpty(f.step.estimate)) {
    scorer_.Add(score);
  }
}

void EkfOutputs::Summarize(nlohmann::ordered_json& stats) const {
  const FilterScore s = Score();
  nlohmann::ordered_json j;
  j["evaluated"] = s.steps;
  const auto orNull = [&s](double value) {
    return s.steps > 0 ? nlohmann::ordered_json(value) : nlohmann::ordered_json(nullptr);
  };
  j["mean_error"] = orNull(s.meanError);
  j["max_error"] = orNull(s.maxError);
  j["mean_heading_error"] = orNull(s.meanHeadingError);
  j["inside_3sigma"] = orNull(s.inside3Sigma);
  j["heading_inside_3sigma"] = orNull(s.headingInside3Sigma);
  j["taken"] = Taken();
  j["skipped"] = Skipped();
  stats[name_] = j;
}

std::string EkfOutputs::Describe() const {
  const FilterScore s = Score();
  std::string text = gated_ ? "  gated EKF (9.21)" : "  EKF";
  if (s.steps == 0) {
    text += ": no evaluated step";
  } else {
    text += ": mean error " + Metres(s.meanError) + " (largest " + Metres(s.maxError) +
            "); the truth inside its 3 sigma ellipse at " + Share(s.inside3Sigma) + " of the " +
            std::to_string(s.steps) + " evaluated steps";
  }
  text += "; " + std::to_string(Skipped()) + " measurements skipped\n";
  return text;
}

}  // namespace ordavex
