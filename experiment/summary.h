#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ordavex {

// Mean and 95 % confidence interval of a metric over the seeds of one parameter combination:
// the half-width from Student's t with n - 1 degrees of freedom (unset for n < 2).
struct MeanEstimate {
  int n = 0;
  double mean = 0.0;
  std::optional<double> ci95;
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

// Groups the finished rows of runs.csv (columns as RunColumns) by parameter combination, in run
// order of each combination's first run.
std::vector<SummaryRow> Summarize(const std::vector<std::optional<std::string>>& rows);

// summary.csv: the parameters, runs, then <metric>_mean and <metric>_ci95 for every metric.
std::string SummaryCsv(const std::vector<SummaryRow>& summary);
// The table on the terminal: the parameters that vary, the runs, and the main metrics as
// "mean ± half-width".
std::string SummaryTable(const std::vector<SummaryRow>& summary, std::size_t maxRows = 40);

}  // namespace ordavex
