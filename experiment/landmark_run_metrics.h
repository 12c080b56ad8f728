#pragma once

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "baselines/filter_score.h"
#include "experiment/landmark_campaign.h"
#include "experiment/summary.h"
#include "interval/rounding.h"
#include "landmarks/scenario.h"
#include "landmarks/settings.h"
#include "run/landmark_run.h"

namespace ordavex {

// What a landmark campaign measures of one run: the runner's statistics of the set estimate
// (--stats), its own bound on its position error, and both EKFs scored on the same steps.
struct LandmarkRunMetrics {
  LandmarkSummary estimate;
  // Mean over the estimated steps of half the diagonal of the box's x-y face: the largest
  // distance from its centre to a point of it in the plane. Unset without any.
  std::optional<double> meanErrorBound;
  FilterScore ekf;
  FilterScore gatedEkf;
  std::size_t ekfSkipped = 0;
  std::size_t gatedEkfSkipped = 0;
};

// Runs the estimator over the scenario as `ordavex-cli run` does (one paving thread, the output
// groups of the runner) and measures it. Once `stop` is set, the run is abandoned between two
// steps: StepInterrupted. Throws InputError when the scenario and the settings do not go
// together.
LandmarkRunMetrics EvaluateLandmarkRun(const LandmarkScenario& scenario,
                                       const LandmarkSettings& settings, Arithmetic arithmetic,
                                       const std::atomic<bool>* stop = nullptr);

// The run's parameters for a message: "(shape loop, ..., seed 3)" or "(m 20, ..., scenario f)".
std::string DescribeLandmarkRun(const LandmarkCampaignPlan& plan, const LandmarkCampaignRun& run);

// The columns of a landmark campaign's runs.csv: the plan's parameter columns, then the metrics.
std::vector<std::string> LandmarkRunColumns(const LandmarkCampaignPlan& plan);
// One row of runs.csv, without the line end: the run's parameters and metrics, numbers in the
// shortest form that reads back, unset values as empty cells.
std::string FormatLandmarkRunRow(const LandmarkCampaignPlan& plan, const LandmarkCampaignRun& run,
                                 const LandmarkRunMetrics& metrics);
// Makes run `index` of the plan (its scenario generated in memory, or read from its file) and
// its row. Throws CampaignError naming the run when it cannot be made; StepInterrupted as
// EvaluateLandmarkRun.
std::string LandmarkRunRow(const LandmarkCampaignPlan& plan, std::size_t index,
                           const LandmarkSettings& base, const std::atomic<bool>* stop = nullptr);
// Whether a row found in a campaign's journal belongs to run `index`: the message of what is
// wrong, or nothing.
std::optional<std::string> CheckLandmarkRunRow(const LandmarkCampaignPlan& plan, std::size_t index,
                                               const std::string& row);

// The summary of a landmark campaign: a combination is the plan's parameters; shares rather than
// counts where a count means nothing without its total; "guarantee_held" is 1 for a run whose
// estimate held the truth at every evaluated step before its first window with more than q
// outliers, 0 for one that did not.
SummaryLayout LandmarkSummaryLayout(const LandmarkCampaignPlan& plan);

}  // namespace ordavex
