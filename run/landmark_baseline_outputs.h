#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "baselines/filter_score.h"
#include "baselines/landmark_ekf.h"
#include "run/landmark_run.h"

namespace ordavex {

// A baseline filter's output group: the range-bearing EKF, plain or gated, run on the same
// scenario and settings as the set estimate and advanced to each step's time (so that it has
// taken exactly the measurements the step's window has seen). Its trace columns, prefixed with
// its name, hold its estimate at every step and, where the truth is known, its position error,
// heading error and whether the truth lies inside its 3σ ellipse. Its statistics score it on the
// set estimate's evaluated steps (an estimate and a known truth), so that both are compared on
// the same steps.
class EkfOutputs final : public LandmarkOutputGroup {
 public:
  // `name` prefixes its columns and keys ("ekf", "gated_ekf").
  EkfOutputs(const LandmarkRun& run, bool gated, std::string name);

  std::vector<std::string> Columns() const override;
  void Step(const LandmarkRun& run, const LandmarkStepFacts& facts,
            std::vector<std::string>& cells) override;
  void Summarize(nlohmann::ordered_json& stats) const override;
  std::string Describe() const override;

  // The filter's scores over the set estimate's evaluated steps so far.
  FilterScore Score() const { return scorer_.Score(); }
  // Measurements the filter took and skipped so far.
  std::size_t Taken() const { return ekf_.Taken(); }
  std::size_t Skipped() const { return ekf_.Skipped(); }
  bool Gated() const { return gated_; }
  const std::string& Name() const { return name_; }

 private:
  LandmarkEkf ekf_;
  bool gated_;
  std::string name_;
  FilterScorer scorer_;
};

}  // namespace ordavex
