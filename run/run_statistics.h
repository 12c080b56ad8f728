#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "interval/box.h"
#include "observer/context.h"
#include "observer/observer.h"
#include "run/scenario_data.h"

namespace ordavex {

// One bearing of the window of an estimated step: its step, the recorded value, the scenario
// file's outlier flag (record line 13) and whether the step's estimate rejects it.
struct BearingVerdict {
  int step = 0;
  double value = 0.0;
  bool flagged = false;
  bool rejected = false;
};

// What the run statistics and the step inspector need of one step.
struct StepFacts {
  int k = 0;
  // The paving ran at this step (the windows were full and the state box was not empty).
  bool ran = false;
  // The paving kept something: `estimate` is the paved box.
  bool estimated = false;
  box estimate;
  // The true position (record lines 4 and 5) and whether the estimate holds it.
  double truthX = 0.0;
  double truthY = 0.0;
  bool contained = false;
  // Flagged outliers among the records of the last min(k, m) steps, and whether they exceed q.
  int windowOutliers = 0;
  bool overQ = false;
  // The m bearings of the window, oldest first, when the step has an estimate; else empty.
  std::vector<BearingVerdict> bearings;
};

// The facts of step k, right after the observer's step returned `outcome` (the observer's
// windows are still those the paving used). Computes the rejections, which costs about one
// contraction; the estimate is not changed.
StepFacts DescribeStep(const observer& obs, const ScenarioContext& ctx, const ScenarioData& data,
                       int k, const StepOutcome& outcome);

// Flagged and rejected measurements over the windows of every estimated step.
struct RejectionCounts {
  long tp = 0;  // flagged, rejected
  long fp = 0;  // not flagged, rejected
  long fn = 0;  // flagged, accepted
  long tn = 0;  // not flagged, accepted
  // tp / (tp + fp) and tp / (tp + fn); none when the denominator is 0 (set by WithRatios).
  std::optional<double> precision;
  std::optional<double> recall;

  // Counts one measurement.
  void Add(bool flagged, bool rejected) {
    ++(flagged ? (rejected ? tp : fn) : (rejected ? fp : tn));
  }
  // The counts with their precision and recall.
  RejectionCounts WithRatios() const;
};

// {tp, fp, fn, tn, precision, recall}, null where a ratio does not exist.
nlohmann::ordered_json ToJson(const RejectionCounts& counts);
// "step k", or "never".
std::string StepOrNever(const std::optional<int>& k);
// The value, or null.
template <typename T>
nlohmann::ordered_json OrNull(const std::optional<T>& v) {
  return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}
// Sums of widths divided by the count of steps; none for no step.
template <std::size_t N>
std::optional<std::array<double, N>> MeanWidths(const std::array<double, N>& sums, int count) {
  if (count <= 0) {
    return std::nullopt;
  }
  std::array<double, N> mean{};
  for (std::size_t i = 0; i < N; ++i) {
    mean[i] = sums[i] / count;
  }
  return mean;
}
// A ratio with three decimals, or "n/a".
std::string RatioText(const std::optional<double>& v);

// What a researcher asks of a whole run.
struct RunSummary {
  int steps = 0;
  int estimated = 0;
  int contained = 0;
  int overQWindows = 0;
  // Estimated steps before the first window with more than q flagged outliers, and how many of
  // them hold the truth (all of them, if the guarantee holds).
  int guaranteeSteps = 0;
  int guaranteeContained = 0;
  // The first estimated step without the truth; the first step from which the estimate is empty.
  std::optional<int> firstLost;
  std::optional<int> emptied;
  // Mean widths of x, y, heading and speed over the estimated steps; none without one.
  std::optional<std::array<double, 4>> meanWidth;
  RejectionCounts rejection;
};

// Run statistics fed step by step, in step order.
class RunStatistics {
 public:
  void Add(const StepFacts& step);
  RunSummary Summary() const;

 private:
  RunSummary sum_;
  std::array<double, 4> widthSum_{};
  bool overQSeen_ = false;
  bool ranSeen_ = false;
};

// The summary as a JSON object with the keys steps, estimated, contained, over_q_windows,
// guarantee_steps, guarantee_contained, first_lost, emptied, mean_width {x, y, heading, speed}
// and rejection {tp, fp, fn, tn, precision, recall}; null where a value does not exist.
nlohmann::ordered_json ToJson(const RunSummary& summary);

// The statistics file: how the estimator ran (arithmetic, window_noise), then the summary.
nlohmann::ordered_json StatisticsFileJson(const RunSummary& summary, Arithmetic arithmetic,
                                          bool windowNoise);

// The summary lines the headless runner prints after its first one.
std::string DescribeSummary(const RunSummary& summary);

}  // namespace ordavex
