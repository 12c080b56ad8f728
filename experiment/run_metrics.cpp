#include "experiment/run_metrics.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "interval/box.h"
#include "observer/paving.h"
#include "run/headless_replay.h"

namespace ordavex {

namespace {

FilterMetrics MeasureFilter(const SimulatedScenario& scenario, const FilterTrack& track,
                            int steps) {
  FilterMetrics metrics;
  double errorSum = 0.0;
  int inside = 0;
  for (int k = 1; k <= steps; ++k) {
    const auto r = static_cast<std::size_t>(k);
    const ScenarioRecord& truth = scenario.records[r];
    const FilterPosition& f = track.positions[r];
    const double dx = truth.x - f.x;
    const double dy = truth.y - f.y;
    const double error = std::hypot(dx, dy);
    errorSum += error;
    metrics.maxError = std::max(metrics.maxError, error);
    // Squared Mahalanobis distance at most 9; a degenerate covariance holds only its centre.
    const auto& p = f.covariance;
    const double det = p[0] * p[2] - p[1] * p[1];
    const bool in = det > 0.0
                        ? (p[2] * dx * dx - 2.0 * p[1] * dx * dy + p[0] * dy * dy) <= 9.0 * det
                        : (dx == 0.0 && dy == 0.0);
    inside += in ? 1 : 0;
  }
  if (steps > 0) {
    metrics.meanError = errorSum / steps;
    metrics.inside3Sigma = static_cast<double>(inside) / steps;
  }
  return metrics;
}

std::string Cell(int value) {
  return std::to_string(value);
}
std::string Cell(double value) {
  return ExactNumber(value);
}
template <typename T>
std::string Cell(const std::optional<T>& value) {
  return value ? Cell(*value) : std::string();
}

}  // namespace

ScenarioData ScenarioDataOf(const SimulatedScenario& scenario) {
  ScenarioData d;
  d.dt = scenario.dt;
  d.xLandmark = scenario.landmark.x;
  d.yLandmark = scenario.landmark.y;
  d.recordCount = static_cast<int>(scenario.records.size());
  for (auto* series :
       {&d.time, &d.u1, &d.u2, &d.posX, &d.posY, &d.heading, &d.speed, &d.bearing, &d.trueHeading,
        &d.trueSpeed, &d.refX, &d.refY, &d.outlierFlag, &d.ellipseA, &d.ellipseB, &d.ellipseC}) {
    series->reserve(scenario.records.size());
  }
  for (const ScenarioRecord& r : scenario.records) {
    d.time.push_back(r.time);
    d.u1.push_back(r.u1);
    d.u2.push_back(r.u2);
    d.posX.push_back(r.x);
    d.posY.push_back(r.y);
    d.heading.push_back(r.measuredHeading);
    d.speed.push_back(r.measuredSpeed);
    d.bearing.push_back(r.measuredBearing);
    d.trueHeading.push_back(r.heading);
    d.trueSpeed.push_back(r.speed);
    d.refX.push_back(r.refX);
    d.refY.push_back(r.refY);
    d.outlierFlag.push_back(r.outlier ? 1.0 : 0.0);
    d.ellipseA.push_back(r.ellipseA);
    d.ellipseB.push_back(r.ellipseB);
    d.ellipseC.push_back(r.ellipseC);
  }
  return d;
}

RunMetrics EvaluateRun(const RunParameters& run, const ObserverSettings& base,
                       Arithmetic arithmetic, const std::atomic<bool>* stop) {
  const SimulatedScenario scenario = SimulateScenario(ScenarioOptions(run));
  const ScenarioData data = ScenarioDataOf(scenario);
  RunStatistics statistics;
  double boundSum = 0.0;
  Paver paver(1);
  try {
    ReplayHeadless(
        data, RunSettings(run, base), paver,
        [&](int k, const StepOutcome& outcome, const observer& obs, const ScenarioContext& ctx) {
          const StepFacts facts = DescribeStep(obs, ctx, data, k, outcome);
          if (facts.estimated) {
            boundSum += 0.5 * std::hypot(Width(facts.estimate[1]), Width(facts.estimate[2]));
          }
          statistics.Add(facts);
        },
        arithmetic, stop);
  } catch (const RunError& e) {
    throw CampaignError("the run " + DescribeRun(run) + ": " + e.what());
  }
  RunMetrics metrics;
  metrics.statistics = statistics.Summary();
  if (metrics.statistics.estimated > 0) {
    metrics.meanErrorBound = boundSum / metrics.statistics.estimated;
  }
  metrics.ekf = MeasureFilter(scenario, scenario.ekf, metrics.statistics.steps);
  metrics.gatedEkf = MeasureFilter(scenario, scenario.gatedEkf, metrics.statistics.steps);
  metrics.gatedSkipped = scenario.gatedEkf.skippedBearings;
  return metrics;
}

namespace {

// The --stats object as cells: nested keys joined with _, numbers exact, null empty. The run's
// steps are left out, as the steps parameter says them already.
void Flatten(const nlohmann::ordered_json& object, const std::string& prefix,
             std::vector<std::pair<std::string, std::string>>& cells) {
  for (const auto& [key, value] : object.items()) {
    const std::string name = prefix.empty() ? key : prefix + "_" + key;
    if (name == "steps") {
      continue;
    }
    if (value.is_object()) {
      Flatten(value, name, cells);
    } else if (value.is_null()) {
      cells.emplace_back(name, "");
    } else if (value.is_number_float()) {
      cells.emplace_back(name, ExactNumber(value.get<double>()));
    } else {
      cells.emplace_back(name, value.dump());
    }
  }
}

std::vector<std::pair<std::string, std::string>> MetricCells(const RunMetrics& metrics) {
  std::vector<std::pair<std::string, std::string>> cells;
  Flatten(ToJson(metrics.statistics), "", cells);
  cells.emplace_back("mean_error_bound", Cell(metrics.meanErrorBound));
  for (const auto& [name, f] : {std::pair{"ekf", &metrics.ekf}, {"gated_ekf", &metrics.gatedEkf}}) {
    cells.emplace_back(std::string(name) + "_mean_error", Cell(f->meanError));
    cells.emplace_back(std::string(name) + "_max_error", Cell(f->maxError));
    cells.emplace_back(std::string(name) + "_inside_3sigma", Cell(f->inside3Sigma));
  }
  cells.emplace_back("gated_ekf_skipped", Cell(metrics.gatedSkipped));
  return cells;
}

}  // namespace

const std::vector<std::string>& RunColumns() {
  static const std::vector<std::string> columns = [] {
    std::vector<std::string> names{"shape", "steps", "outlier_rate",    "burst_length", "noise",
                                   "m",     "q",     "bisection_limit", "seed"};
    for (const auto& cell : MetricCells(RunMetrics{})) {
      names.push_back(cell.first);
    }
    return names;
  }();
  return columns;
}

std::string FormatRunParameters(const RunParameters& run) {
  std::string text;
  for (const std::string& cell :
       {run.shape, Cell(run.steps), Cell(run.outlierRate), Cell(run.burstLength), Cell(run.noise),
        Cell(run.m), Cell(run.q), Cell(run.bisectionLimit), std::to_string(run.seed)}) {
    text += (text.empty() ? "" : ",") + cell;
  }
  return text;
}

std::optional<std::string> CheckRunRow(const RunParameters& run, std::size_t index,
                                       const std::string& row) {
  const std::string expected = FormatRunParameters(run);
  if (row.compare(0, expected.size(), expected) != 0 ||
      (row.size() > expected.size() && row[expected.size()] != ',')) {
    return "the row's parameters are not those of run " + std::to_string(index) + " (" + expected +
           ")";
  }
  return std::nullopt;
}

std::string FormatRunRow(const RunParameters& run, const RunMetrics& metrics) {
  std::string row = FormatRunParameters(run);
  for (const auto& cell : MetricCells(metrics)) {
    row += ',';
    row += cell.second;
  }
  return row;
}

}  // namespace ordavex
