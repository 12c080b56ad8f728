#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace ordavex {

// Mean and 95 % confidence interval of a metric over the seeds of one parameter combination:
// the half-width from Student's t with n - 1 degrees of freedom (unset for n < 2).
// A share (IsShareMetric) gets the Wilson interval over its n runs instead (statistics.h).
struct MeanEstimate {
  int n = 0;
  double mean = 0.0;
  std::optional<double> ci95;
  std::optional<std::array<double, 2>> share;
};
MeanEstimate Estimate(const std::vector<double>& values);

// One row of the summary: a parameter combination (the run row's first eight cells), its runs,
// and per metric the estimate over the runs where the metric exists.
struct SummaryRow {
  std::vector<std::string> parameters;
  int runs = 0;
  std::vector<MeanEstimate> metrics;
};

// What the summary reports per run, derived from the row: shares rather than counts where a
// count means nothing without its total.
const std::vector<std::string>& SummaryMetrics();
// The metrics of SummaryMetrics() taken from a column of runs.csv as they stand.
const std::vector<std::string>& RunMetricColumns();
// Whether a metric is a share in [0, 1] (of steps or of runs): its interval is Wilson's.
bool IsShareMetric(const std::string& metric);

// Groups the finished rows of runs.csv (columns as RunColumns) by parameter combination, in run
// order of each combination's first run.
std::vector<SummaryRow> Summarize(const std::vector<std::optional<std::string>>& rows);

// summary.csv: the parameters, runs, then for every metric <metric>_mean, the interval
// (<metric>_lo and <metric>_hi for a share, <metric>_ci95 the half-width otherwise) and <metric>_n,
// the runs behind it.
std::string SummaryCsv(const std::vector<SummaryRow>& summary);
// The table on the terminal: the parameters that vary, the runs, and the main metrics as
// "mean ± half-width".
std::string SummaryTable(const std::vector<SummaryRow>& summary, std::size_t maxRows = 40);

}  // namespace ordavex
