#include "experiment/summary.h"

#include <boost/math/distributions/students_t.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>

#include "experiment/campaign.h"
#include "experiment/csv_cells.h"
#include "experiment/run_metrics.h"
#include "experiment/statistics.h"

namespace ordavex {

namespace {

std::string Short(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.3g", value);
  return buffer;
}

// Columns a text takes on a terminal: its UTF-8 code points (the ± sign is two bytes).
std::size_t Columns(const std::string& text) {
  std::size_t columns = 0;
  for (unsigned char c : text) {
    columns += (c & 0xC0) != 0x80 ? 1 : 0;
  }
  return columns;
}

std::string Padded(const std::string& text, std::size_t width) {
  const std::size_t columns = Columns(text);
  return std::string(width > columns ? width - columns : 0, ' ') + text;
}

}  // namespace

RowView::RowView(const std::string& row, const std::vector<std::string>& columns)
    : cells_(CsvCells(row)) {
  for (std::size_t i = 0; i < columns.size() && i < cells_.size(); ++i) {
    index_[columns[i]] = i;
  }
}

std::optional<double> RowView::operator[](const std::string& column) const {
  const auto found = index_.find(column);
  return found == index_.end() ? std::nullopt : CsvNumber(cells_[found->second]);
}

SummaryLayout::Metric ColumnMetric(const std::string& column) {
  return {column, [column](const RowView& row) { return row[column]; }};
}

SummaryLayout::Metric ShareMetric(const std::string& name, const std::string& part,
                                  const std::string& whole) {
  return {name, [part, whole](const RowView& row) -> std::optional<double> {
            const auto p = row[part];
            const auto w = row[whole];
            if (!p || !w || !(*w > 0.0)) {
              return std::nullopt;
            }
            return *p / *w;
          }};
}

SummaryLayout::Metric HappenedMetric(const std::string& name, const std::string& column,
                                     const std::string& present) {
  return {name, [column, present](const RowView& row) -> std::optional<double> {
            if (!row[present]) {
              return std::nullopt;
            }
            return row[column] ? 1.0 : 0.0;
          }};
}

const SummaryLayout& ReferenceSummaryLayout() {
  static const SummaryLayout layout = [] {
    SummaryLayout l;
    l.columns = RunColumns();
    l.parameterCount = 8;  // shape to bisection_limit; the seed is not one
    l.metrics = {ShareMetric("containment", "contained", "estimated"),
                 ShareMetric("guarantee_containment", "guarantee_contained", "guarantee_steps"),
                 ShareMetric("estimated_share", "estimated", "steps"),
                 ColumnMetric("over_q_windows"),
                 HappenedMetric("lost", "first_lost", "estimated"),
                 HappenedMetric("emptied", "emptied", "estimated")};
    for (const std::string& column : RunMetricColumns()) {
      l.metrics.push_back(ColumnMetric(column));
    }
    l.table = {{"contained %", "containment", 100.0},
               {"guarantee %", "guarantee_containment", 100.0},
               {"lost %", "lost", 100.0},
               {"set error", "centre_error_mean", 1.0},
               {"EKF error", "ekf_mean_error", 1.0},
               {"gated EKF error", "gated_ekf_mean_error", 1.0},
               {"Huber EKF error", "huber_ekf_mean_error", 1.0},
               {"PF error", "pf_mean_error", 1.0}};
    return l;
  }();
  return layout;
}

MeanEstimate Estimate(const std::vector<double>& values) {
  MeanEstimate estimate;
  estimate.n = static_cast<int>(values.size());
  if (values.empty()) {
    return estimate;
  }
  double sum = 0.0;
  for (double v : values) {
    sum += v;
  }
  const double n = static_cast<double>(values.size());
  estimate.mean = sum / n;
  if (values.size() >= 2) {
    double squares = 0.0;
    for (double v : values) {
      squares += (v - estimate.mean) * (v - estimate.mean);
    }
    const boost::math::students_t t(n - 1.0);
    estimate.ci95 = boost::math::quantile(t, 0.975) * std::sqrt(squares / (n - 1.0)) / std::sqrt(n);
  }
  return estimate;
}

const std::vector<std::string>& RunMetricColumns() {
  static const std::vector<std::string> columns = [] {
    std::vector<std::string> names{"mean_width_x",     "mean_width_y",        "mean_width_heading",
                                   "mean_width_speed", "rejection_precision", "rejection_recall",
                                   "mean_error_bound", "scored_steps",        "centre_error_mean",
                                   "centre_error_max", "inside_share",        "heading_inside",
                                   "speed_inside",     "recovery_mean",       "lost_episodes"};
    for (const char* filter : {"ekf", "gated_ekf", "huber_ekf", "pf"}) {
      for (const char* metric :
           {"_mean_error", "_max_error", "_inside_3sigma", "_heading_inside_3sigma",
            "_speed_inside_3sigma", "_mean_area", "_recovery_mean", "_lost_episodes"}) {
        std::string name = filter;
        name += metric;
        names.push_back(std::move(name));
      }
    }
    return names;
  }();
  return columns;
}

const std::vector<std::string>& SummaryMetrics() {
  static const std::vector<std::string> metrics = [] {
    std::vector<std::string> names;
    for (const auto& metric : ReferenceSummaryLayout().metrics) {
      names.push_back(metric.name);
    }
    return names;
  }();
  return metrics;
}

bool IsShareMetric(const std::string& metric) {
  const auto endsWith = [&metric](const std::string& end) {
    return metric.size() >= end.size() &&
           metric.compare(metric.size() - end.size(), end.size(), end) == 0;
  };
  return metric == "containment" || metric == "guarantee_containment" ||
         metric == "guarantee_held" ||
         metric == "estimated_share" || metric == "lost" || metric == "emptied" ||
         metric.rfind("rejection_", 0) == 0 || endsWith("inside") || endsWith("inside_share") ||
         endsWith("_inside_3sigma");
}

std::vector<SummaryRow> Summarize(const std::vector<std::optional<std::string>>& rows,
                                  const SummaryLayout& layout) {
  struct Group {
    std::vector<std::string> parameters;
    int runs = 0;
    std::vector<std::vector<double>> values;
  };
  std::vector<Group> groups;
  std::map<std::vector<std::string>, std::size_t> byParameters;
  const std::size_t metricCount = layout.metrics.size();
  for (const auto& row : rows) {
    if (!row) {
      continue;
    }
    const RowView view(*row, layout.columns);
    const auto& cells = view.Cells();
    std::vector<std::string> parameters(
        cells.begin(),
        cells.begin() + static_cast<std::ptrdiff_t>(std::min(layout.parameterCount, cells.size())));
    auto [found, added] = byParameters.try_emplace(parameters, groups.size());
    if (added) {
      groups.push_back({parameters, 0, std::vector<std::vector<double>>(metricCount)});
    }
    Group& group = groups[found->second];
    ++group.runs;
    for (std::size_t i = 0; i < metricCount; ++i) {
      if (const auto value = layout.metrics[i].of(view)) {
        group.values[i].push_back(*value);
      }
    }
  }
  std::vector<SummaryRow> summary;
  for (const Group& group : groups) {
    SummaryRow row{group.parameters, group.runs, {}};
    for (std::size_t i = 0; i < group.values.size(); ++i) {
      MeanEstimate estimate = Estimate(group.values[i]);
      if (IsShareMetric(layout.metrics[i].name)) {
        estimate.share = WilsonInterval(estimate.mean, estimate.n);
      }
      row.metrics.push_back(estimate);
    }
    summary.push_back(std::move(row));
  }
  return summary;
}

std::string SummaryCsv(const std::vector<SummaryRow>& summary, const SummaryLayout& layout) {
  std::string text;
  for (std::size_t i = 0; i < layout.parameterCount; ++i) {
    text += layout.columns[i] + ",";
  }
  text += "runs";
  for (const auto& metric : layout.metrics) {
    for (const char* end : IsShareMetric(metric.name)
                               ? std::vector<const char*>{"_mean", "_lo", "_hi", "_n"}
                               : std::vector<const char*>{"_mean", "_ci95", "_n"}) {
      text += ',';
      text += metric.name;
      text += end;
    }
  }
  text += '\n';
  for (const SummaryRow& row : summary) {
    for (const std::string& p : row.parameters) {
      text += p + ",";
    }
    text += std::to_string(row.runs);
    for (std::size_t i = 0; i < row.metrics.size(); ++i) {
      const MeanEstimate& m = row.metrics[i];
      text += ",";
      if (m.n > 0) {
        text += ExactNumber(m.mean);
      }
      text += ",";
      if (IsShareMetric(layout.metrics[i].name)) {
        if (m.share) {
          text += ExactNumber((*m.share)[0]);
          text += ',';
          text += ExactNumber((*m.share)[1]);
        } else {
          text += ",";
        }
      } else if (m.ci95) {
        text += ExactNumber(*m.ci95);
      }
      text += ',';
      text += std::to_string(m.n);
    }
    text += '\n';
  }
  return text;
}

std::string SummaryTable(const std::vector<SummaryRow>& summary, std::size_t maxRows,
                         const SummaryLayout& layout) {
  if (summary.empty()) {
    return "no finished run\n";
  }
  // The parameters that take more than one value; the first one when none does.
  std::vector<std::size_t> varying;
  for (std::size_t p = 0; p < layout.parameterCount; ++p) {
    for (const SummaryRow& row : summary) {
      if (row.parameters.size() > p && row.parameters[p] != summary.front().parameters[p]) {
        varying.push_back(p);
        break;
      }
    }
  }
  if (varying.empty()) {
    varying.push_back(0);
  }
  const auto metricIndex = [&layout](const std::string& name) {
    std::size_t i = 0;
    while (i < layout.metrics.size() && layout.metrics[i].name != name) {
      ++i;
    }
    return i;
  };
  std::vector<std::vector<std::string>> table;
  std::vector<std::string> header;
  for (std::size_t p : varying) {
    header.push_back(layout.columns[p]);
  }
  header.push_back("runs");
  for (const SummaryLayout::Shown& s : layout.table) {
    header.push_back(s.title);
  }
  table.push_back(header);
  for (std::size_t r = 0; r < summary.size() && r < maxRows; ++r) {
    const SummaryRow& row = summary[r];
    std::vector<std::string> line;
    for (std::size_t p : varying) {
      line.push_back(row.parameters[p]);
    }
    line.push_back(std::to_string(row.runs));
    for (const SummaryLayout::Shown& s : layout.table) {
      const MeanEstimate& m = row.metrics[metricIndex(s.metric)];
      std::string cell = m.n == 0 ? "-" : Short(s.scale * m.mean);
      if (m.share) {
        cell += " [";
        cell += Short(s.scale * (*m.share)[0]);
        cell += ", ";
        cell += Short(s.scale * (*m.share)[1]);
        cell += ']';
      } else if (m.ci95) {
        cell += " \u00b1 " + Short(s.scale * *m.ci95);
      }
      line.push_back(cell);
    }
    table.push_back(line);
  }
  std::vector<std::size_t> widths(header.size(), 0);
  for (const auto& line : table) {
    for (std::size_t c = 0; c < line.size(); ++c) {
      widths[c] = std::max(widths[c], Columns(line[c]));
    }
  }
  std::string text;
  for (const auto& line : table) {
    for (std::size_t c = 0; c < line.size(); ++c) {
      text += (c == 0 ? "" : "  ") + Padded(line[c], widths[c]);
    }
    text += '\n';
  }
  if (summary.size() > maxRows) {
    text +=
        "... " + std::to_string(summary.size() - maxRows) + " more combinations in summary.csv\n";
  }
  return text;
}

}  // namespace ordavex
