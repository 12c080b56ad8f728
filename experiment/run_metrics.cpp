#include "experiment/run_metrics.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "generator/particle_filter.h"
#include "generator/reference_filter.h"
#include "interval/box.h"
#include "observer/paving.h"
#include "run/headless_replay.h"

namespace ordavex {

namespace {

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
  const GeneratorOptions options = ScenarioOptions(run);
  const SimulatedScenario scenario = SimulateScenario(options);
  const ScenarioData data = ScenarioDataOf(scenario);
  RunStatistics statistics;
  double boundSum = 0.0;
  // The set estimate's steps, kept until the first scored step is known.
  struct SetStep {
    int k;
    std::optional<double> error;
    std::optional<double> bound;
    bool inside;
    bool headingInside;
    bool speedInside;
  };
  std::vector<SetStep> setSteps;
  setSteps.reserve(static_cast<std::size_t>(run.steps));
  std::optional<int> firstRan;
  Paver paver(1);
  try {
    ReplayHeadless(
        data, RunSettings(run, base), paver,
        [&](int k, const StepOutcome& outcome, const observer& obs, const ScenarioContext& ctx) {
          const StepFacts facts = DescribeStep(obs, ctx, data, k, outcome);
          if (facts.ran && !firstRan) {
            firstRan = k;
          }
          SetStep step{k, std::nullopt, std::nullopt, facts.contained, false, false};
          if (facts.estimated) {
            const box& e = facts.estimate;
            const double bound = 0.5 * std::hypot(Width(e[1]), Width(e[2]));
            boundSum += bound;
            step.bound = bound;
            step.error = std::hypot(0.5 * (e[1].inf + e[1].sup) - facts.truthX,
                                    0.5 * (e[2].inf + e[2].sup) - facts.truthY);
            const auto r = static_cast<std::size_t>(k);
            step.headingInside = e[3].inf <= data.trueHeading[r] && data.trueHeading[r] <= e[3].sup;
            step.speedInside = e[4].inf <= data.trueSpeed[r] && data.trueSpeed[r] <= e[4].sup;
          }
          setSteps.push_back(step);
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
  const int last = metrics.statistics.steps;
  metrics.scoredFrom = firstRan.value_or(std::min(run.m, last));
  ScoreAccumulator set(metrics.scoredFrom, last);
  for (const SetStep& step : setSteps) {
    set.Add(step.k, step.error, step.bound, step.inside, step.headingInside, step.speedInside);
  }
  metrics.set = set.Result();

  const bool truth = run.filterStart == "truth";
  const FilterStart start = truth
                                ? TruthStart(scenario.records.front(), options.initialPositionSigma)
                                : PriorBoxStart(base.initialBounds);
  const auto score = [&](const FilterTrack& track) {
    return ScoreFilter(scenario, track, metrics.scoredFrom, last);
  };
  metrics.ekf = score(RunKalmanFilter(scenario, KalmanVariant::kEkf, start));
  const FilterTrack gated = RunKalmanFilter(scenario, KalmanVariant::kGatedEkf, start);
  metrics.gatedEkf = score(gated);
  metrics.gatedSkipped = gated.skippedBearings;
  metrics.huberEkf = score(RunKalmanFilter(scenario, KalmanVariant::kHuberEkf, start));
  ParticleFilterOptions particles;
  particles.particles = run.particles;
  particles.seed = run.seed;
  particles.priorBox = base.initialBounds;
  if (truth) {
    particles.around = start;
  }
  const FilterTrack pf = RunParticleFilter(scenario, particles);
  metrics.pf = score(pf);
  metrics.pfResamplings = pf.resamplings;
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
  const EstimatorScore& set = metrics.set;
  cells.emplace_back("scored_from", Cell(metrics.scoredFrom));
  cells.emplace_back("scored_steps", Cell(set.steps));
  cells.emplace_back("mean_error_bound", Cell(metrics.meanErrorBound));
  cells.emplace_back("centre_error_mean", Cell(set.meanError));
  cells.emplace_back("centre_error_max", Cell(set.maxError));
  cells.emplace_back("inside_share", Cell(set.inside));
  cells.emplace_back("heading_inside", Cell(set.headingInside));
  cells.emplace_back("speed_inside", Cell(set.speedInside));
  cells.emplace_back("recovery_mean", Cell(set.recoveryMean));
  cells.emplace_back("lost_episodes", Cell(set.lostEpisodes));
  const std::vector<std::pair<std::string, const EstimatorScore*>> filters{
      {"ekf", &metrics.ekf},
      {"gated_ekf", &metrics.gatedEkf},
      {"huber_ekf", &metrics.huberEkf},
      {"pf", &metrics.pf}};
  for (const auto& [name, f] : filters) {
    cells.emplace_back(name + "_mean_error", Cell(f->meanError));
    cells.emplace_back(name + "_max_error", Cell(f->maxError));
    cells.emplace_back(name + "_inside_3sigma", Cell(f->inside));
    cells.emplace_back(name + "_heading_inside_3sigma", Cell(f->headingInside));
    cells.emplace_back(name + "_speed_inside_3sigma", Cell(f->speedInside));
    cells.emplace_back(name + "_mean_area", Cell(f->meanSize));
    cells.emplace_back(name + "_recovery_mean", Cell(f->recoveryMean));
    cells.emplace_back(name + "_lost_episodes", Cell(f->lostEpisodes));
  }
  cells.emplace_back("gated_ekf_skipped", Cell(metrics.gatedSkipped));
  cells.emplace_back("pf_resamplings", Cell(metrics.pfResamplings));
  cells.emplace_back("trace_centre_error", TraceCell(set.errorTrace));
  cells.emplace_back("trace_error_bound", TraceCell(set.sizeTrace));
  for (const auto& [name, f] : filters) {
    cells.emplace_back("trace_" + name + "_error", TraceCell(f->errorTrace));
  }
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
