#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "experiment/campaign.h"
#include "experiment/estimator_score.h"
#include "generator/generator.h"
#include "run/run_statistics.h"
#include "run/scenario_data.h"

namespace ordavex {

// What a campaign measures of one run: the run statistics of the headless runner (--stats), and
// every estimator scored on the same steps (estimator_score.h): the set estimate (its box's
// centre as the point, the box as the bound) and the filters beside it, started as the campaign
// says (--filter-start).
struct RunMetrics {
  RunSummary statistics;
  // The first scored step: the first at which the paving ran, or m when it never did.
  int scoredFrom = 0;
  // Mean over the estimated steps of the largest distance from the box's centre to a point of
  // it in the plane: the set estimate's own bound on its position error. Unset without any.
  std::optional<double> meanErrorBound;
  EstimatorScore set;
  EstimatorScore ekf;
  EstimatorScore gatedEkf;
  EstimatorScore huberEkf;
  EstimatorScore pf;
  int gatedSkipped = 0;  // bearings the gated filter skipped
  int pfResamplings = 0;
};

// The scenario data that the file made from `scenario` reads back to, without the text: the
// file's numbers read back to the same doubles.
ScenarioData ScenarioDataOf(const SimulatedScenario& scenario);

// Generates the run's scenario in memory, replays it headless with `base` and the run's
// observer values (one paving thread, the given arithmetic) and measures it. Throws
// CampaignError naming the run when its memory runs out.
// Once `stop` is set, the step under way is abandoned: StepInterrupted.
RunMetrics EvaluateRun(const RunParameters& run, const ObserverSettings& base,
                       Arithmetic arithmetic = Arithmetic::kReference,
                       const std::atomic<bool>* stop = nullptr);

// The columns of runs.csv: the parameters named as their options (with _ for -), the seed,
// then the metrics.
const std::vector<std::string>& RunColumns();
// The first cells of a run's row: its parameters and seed.
std::string FormatRunParameters(const RunParameters& run);
// Whether a row found in a campaign's journal belongs to run `index` of `run`'s parameters: the
// message of what is wrong, or nothing.
std::optional<std::string> CheckRunRow(const RunParameters& run, std::size_t index,
                                       const std::string& row);
// One row of runs.csv, without the line end; numbers in the shortest form that reads back,
// unset values as empty cells.
std::string FormatRunRow(const RunParameters& run, const RunMetrics& metrics);

}  // namespace ordavex
