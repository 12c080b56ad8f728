#include "experiment/comparisons.h"

#include <algorithm>
#include <map>

#include "experiment/campaign.h"
#include "experiment/csv_cells.h"
#include "experiment/run_metrics.h"

namespace ordavex {

namespace {

constexpr std::size_t kParameterCells = 8;  // shape to bisection_limit

std::optional<double> NumberIn(const std::vector<std::string>& cells, std::size_t index) {
  return index < cells.size() ? CsvNumber(cells[index]) : std::nullopt;
}

std::size_t ColumnIndex(const std::string& name) {
  const auto& columns = RunColumns();
  return static_cast<std::size_t>(std::find(columns.begin(), columns.end(), name) -
                                  columns.begin());
}

struct Pairing {
  std::string filter;
  std::string metric;
  std::size_t setColumn;
  std::size_t filterColumn;
  bool lowerIsBetter;
};

std::vector<Pairing> Pairings() {
  std::vector<Pairing> pairings;
  for (const char* filter : {"ekf", "gated_ekf", "huber_ekf", "pf"}) {
    const std::string f = filter;
    pairings.push_back({f, "position_error", ColumnIndex("centre_error_mean"),
                        ColumnIndex(f + "_mean_error"), true});
    pairings.push_back(
        {f, "inside_share", ColumnIndex("inside_share"), ColumnIndex(f + "_inside_3sigma"), false});
  }
  return pairings;
}

std::string Cell(const std::optional<double>& value) {
  return value ? ExactNumber(*value) : std::string();
}

}  // namespace

std::vector<Comparison> CompareEstimators(const std::vector<std::optional<std::string>>& rows) {
  const std::vector<Pairing> pairings = Pairings();
  struct Group {
    std::vector<std::string> parameters;
    std::vector<std::vector<double>> set;
    std::vector<std::vector<double>> filter;
  };
  std::vector<Group> groups;
  std::map<std::vector<std::string>, std::size_t> byParameters;
  for (const auto& row : rows) {
    if (!row) {
      continue;
    }
    const std::vector<std::string> cells = CsvCells(*row);
    std::vector<std::string> parameters(
        cells.begin(),
        cells.begin() + static_cast<std::ptrdiff_t>(std::min(kParameterCells, cells.size())));
    const auto [found, added] = byParameters.try_emplace(parameters, groups.size());
    if (added) {
      groups.push_back({parameters, std::vector<std::vector<double>>(pairings.size()),
                        std::vector<std::vector<double>>(pairings.size())});
    }
    Group& group = groups[found->second];
    for (std::size_t i = 0; i < pairings.size(); ++i) {
      const auto a = NumberIn(cells, pairings[i].setColumn);
      const auto b = NumberIn(cells, pairings[i].filterColumn);
      if (a && b) {
        group.set[i].push_back(*a);
        group.filter[i].push_back(*b);
      }
    }
  }
  std::vector<Comparison> comparisons;
  for (const Group& group : groups) {
    for (std::size_t i = 0; i < pairings.size(); ++i) {
      comparisons.push_back({group.parameters, pairings[i].filter, pairings[i].metric,
                             pairings[i].lowerIsBetter,
                             ComparePaired(group.set[i], group.filter[i])});
    }
  }
  return comparisons;
}

std::string ComparisonsCsv(const std::vector<Comparison>& comparisons) {
  std::string text;
  const auto& columns = RunColumns();
  for (std::size_t i = 0; i < kParameterCells; ++i) {
    text += columns[i];
    text += ',';
  }
  text +=
      "filter,metric,test,pairs,set_mean,filter_mean,difference_mean,difference_lo,"
      "difference_hi,t,p_value,set_better,filter_better,sign_test_p\n";
  for (const Comparison& c : comparisons) {
    for (const std::string& p : c.parameters) {
      text += p;
      text += ',';
    }
    const PairedComparison& t = c.test;
    const int setBetter = c.lowerIsBetter ? t.aBelow : t.aAbove;
    const int filterBetter = c.lowerIsBetter ? t.aAbove : t.aBelow;
    std::vector<std::string> cells{c.filter,
                                   c.metric,
                                   "paired t-test",
                                   std::to_string(t.pairs),
                                   t.pairs > 0 ? ExactNumber(t.meanA) : "",
                                   t.pairs > 0 ? ExactNumber(t.meanB) : "",
                                   t.pairs > 0 ? ExactNumber(t.meanDifference) : "",
                                   t.interval ? ExactNumber((*t.interval)[0]) : "",
                                   t.interval ? ExactNumber((*t.interval)[1]) : "",
                                   Cell(t.t),
                                   Cell(t.p),
                                   std::to_string(setBetter),
                                   std::to_string(filterBetter),
                                   ExactNumber(t.signP)};
    for (std::size_t i = 0; i < cells.size(); ++i) {
      text += cells[i];
      text += i + 1 < cells.size() ? ',' : '\n';
    }
  }
  return text;
}

}  // namespace ordavex
