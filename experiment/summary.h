#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <map>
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

// One row of the summary: a parameter combination (the run row's first cells, up to the seed),
// its runs, and per metric the estimate over the runs where the metric exists.
struct SummaryRow {
  std::vector<std::string> parameters;
  int runs = 0;
  std::vector<MeanEstimate> metrics;
};

// A run's row of runs.csv by column name.
class RowView {
 public:
  RowView(const std::string& row, const std::vector<std::string>& columns);
  // The cell as a number; nothing for an empty cell, one that is not a number or no such column.
  std::optional<double> operator[](const std::string& column) const;
  const std::vector<std::string>& Cells() const { return cells_; }

 private:
  std::vector<std::string> cells_;
  std::map<std::string, std::size_t> index_;
};

// What a campaign's summary is made of: the columns of its runs.csv, how many of the first ones
// are the parameters that make a combination (the cells after them, the seed or the scenario,
// vary within one), the metrics derived from a row, and the main ones the terminal's table shows.
struct SummaryLayout {
  struct Metric {
    std::string name;
    std::function<std::optional<double>(const RowView&)> of;
  };
  struct Shown {
    std::string title;
    std::string metric;
    double scale = 1.0;
  };
  std::vector<std::string> columns;
  std::size_t parameterCount = 0;
  std::vector<Metric> metrics;
  std::vector<Shown> table;
};

// Helpers for a layout's metrics: a column as it stands, part / whole (nothing for a whole of 0
// or less), and 1 or 0 as a column holds a value or not (nothing when `present`, a column every
// row of an evaluated run holds, is empty).
SummaryLayout::Metric ColumnMetric(const std::string& column);
SummaryLayout::Metric ShareMetric(const std::string& name, const std::string& part,
                                  const std::string& whole);
SummaryLayout::Metric HappenedMetric(const std::string& name, const std::string& column,
                                     const std::string& present);

// The reference campaign's: its runs.csv (RunColumns()), and shares rather than counts where a
// count means nothing without its total.
const SummaryLayout& ReferenceSummaryLayout();

// The names of the reference summary's metrics.
const std::vector<std::string>& SummaryMetrics();
// The metrics of SummaryMetrics() taken from a column of runs.csv as they stand.
const std::vector<std::string>& RunMetricColumns();
// Whether a metric is a share in [0, 1] (of steps or of runs): its interval is Wilson's.
bool IsShareMetric(const std::string& metric);

// Groups the finished rows of runs.csv by parameter combination, in run order of each
// combination's first run.
std::vector<SummaryRow> Summarize(const std::vector<std::optional<std::string>>& rows,
                                  const SummaryLayout& layout = ReferenceSummaryLayout());

// summary.csv: the parameters, runs, then for every metric <metric>_mean, the interval
// (<metric>_lo and <metric>_hi for a share, <metric>_ci95 the half-width otherwise) and <metric>_n,
// the runs behind it.
std::string SummaryCsv(const std::vector<SummaryRow>& summary,
                       const SummaryLayout& layout = ReferenceSummaryLayout());
// The table on the terminal: the parameters that vary, the runs, and the main metrics as
// "mean ± half-width".
std::string SummaryTable(const std::vector<SummaryRow>& summary, std::size_t maxRows = 40,
                         const SummaryLayout& layout = ReferenceSummaryLayout());

}  // namespace ordavex
