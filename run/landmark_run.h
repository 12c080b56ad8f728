#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "interval/rounding.h"
#include "landmarks/estimator.h"
#include "landmarks/evaluation.h"
#include "landmarks/scenario.h"
#include "landmarks/settings.h"
#include "run/run_statistics.h"

namespace ordavex {

// One measurement of a step's window, as the run shows it: its index in the scenario, whether the
// truth puts it outside its bounds (unknown where the truth is), and whether the step's estimate
// rejects it.
struct WindowMeasurement {
  std::size_t index = 0;
  std::optional<bool> outlier;
  bool rejected = false;
};

// What one step of a landmark run shows: the estimator's step and its evaluation.
struct LandmarkStepFacts {
  LandmarkStep step;
  // The truth at the step's time, where it is known.
  std::optional<Pose> truth;
  // The estimate holds the truth (false without an estimate or a known truth).
  bool contained = false;
  // The step's window, oldest first: the rejections are given when the step has an estimate.
  std::vector<WindowMeasurement> window;
  // Outliers by the truth in the window, and whether they exceed q.
  int windowOutliers = 0;
  bool overQ = false;
};

// A landmark run: the estimator driven step by step, each step evaluated against the scenario's
// truth. The scenario must outlive the run.
class LandmarkRun {
 public:
  LandmarkRun(const LandmarkScenario& scenario, const LandmarkSettings& settings, int threads = 1,
              Arithmetic arithmetic = Arithmetic::kReference);

  bool HasNextStep() const { return estimator_.HasNextStep(); }
  int StepCount() const { return estimator_.StepCount(); }
  const LandmarkStepFacts& NextStep();
  const LandmarkStepFacts& LastStep() const { return facts_; }

  const LandmarkEstimator& Estimator() const { return estimator_; }
  const LandmarkScenario& Scenario() const { return estimator_.Scenario(); }
  const LandmarkSettings& Settings() const { return estimator_.Settings(); }
  const TruthTrack& Truth() const { return truth_; }
  // The position of the landmark with this id.
  const LandmarkScenario::KnownLandmark& LandmarkOf(int id) const;

 private:
  LandmarkEstimator estimator_;
  TruthTrack truth_;
  std::vector<LandmarkScenario::KnownLandmark> byId_;
  LandmarkStepFacts facts_;
};

// One group of a landmark run's outputs: columns of the trace (one row per step) and keys of the
// statistics, fed every step in order. The set estimate has one; a baseline estimator run on the
// same steps adds its own in LandmarkOutputGroups, and every output follows.
class LandmarkOutputGroup {
 public:
  virtual ~LandmarkOutputGroup() = default;
  // The group's trace columns.
  virtual std::vector<std::string> Columns() const = 0;
  // Takes in one step and appends its cells (as many as Columns(); "" for an empty cell).
  virtual void Step(const LandmarkRun& run, const LandmarkStepFacts& facts,
                    std::vector<std::string>& cells) = 0;
  // Adds the group's keys to the statistics.
  virtual void Summarize(nlohmann::ordered_json& stats) const = 0;
  // The group's lines of the printed summary, each ending in a line break.
  virtual std::string Describe() const = 0;
};

// The groups of a run's outputs, in the order their columns and keys come.
std::vector<std::unique_ptr<LandmarkOutputGroup>> LandmarkOutputGroups(const LandmarkRun& run);

// The set estimate's statistics over the steps fed so far.
struct LandmarkSummary {
  int steps = 0;
  // Steps whose paving kept something, and those of them with a known truth.
  int estimated = 0;
  int evaluated = 0;
  int contained = 0;
  int overQWindows = 0;
  // Evaluated steps before the first window with more than q outliers, and those holding the
  // truth (all of them, if the promise holds).
  int guaranteeSteps = 0;
  int guaranteeContained = 0;
  std::optional<int> firstLost;
  std::optional<int> emptied;
  std::vector<int> restarts;
  // Mean widths of x, y and θ over the estimated steps.
  std::optional<std::array<double, 3>> meanWidth;
  // Window measurements of the estimated steps, flagged when the truth puts them outside their
  // bounds (those whose truth is unknown left out), and whether the estimate rejects them.
  RejectionCounts rejection;
  // The scenario's measurements taken into a window so far, those the truth puts outside their
  // bounds, and those whose truth is unknown.
  long measurements = 0;
  long outliers = 0;
  long unknownTruth = 0;
};

// The set estimate's output group, with its summary.
class EstimateOutputs final : public LandmarkOutputGroup {
 public:
  std::vector<std::string> Columns() const override;
  void Step(const LandmarkRun& run, const LandmarkStepFacts& facts,
            std::vector<std::string>& cells) override;
  void Summarize(nlohmann::ordered_json& stats) const override;
  std::string Describe() const override;
  LandmarkSummary Summary() const;

 private:
  LandmarkSummary sum_;
  std::array<double, 3> widthSum_{};
  bool overQSeen_ = false;
  bool estimatedSeen_ = false;
  std::size_t counted_ = 0;
};

// The per-step detail of a landmark run, one CSV row per step: the window, the paving's counts
// and the window's rejections and outliers.
inline constexpr const char* kLandmarkDetailHeader =
    "k,t,window_begin,window_end,new,estimated,restarted,start_boxes,contractions,bisections,kept,"
    "rejected,window_outliers";
std::string LandmarkDetailRow(const LandmarkStepFacts& facts);

}  // namespace ordavex
