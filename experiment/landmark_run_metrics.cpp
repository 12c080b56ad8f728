#include "experiment/landmark_run_metrics.h"

#include <cmath>
#include <exception>
#include <new>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "generator/landmark_generator.h"
#include "interval/box.h"
#include "observer/input_error.h"
#include "observer/paving_bounds.h"
#include "run/landmark_baseline_outputs.h"

namespace ordavex {

namespace {

std::string Cell(long value) {
  return std::to_string(value);
}
std::string Cell(double value) {
  return ExactNumber(value);
}
template <typename T>
std::string Cell(const std::optional<T>& value) {
  return value ? Cell(*value) : std::string();
}

// A filter's score where it scored a step; empty cells where it never did.
template <typename T>
std::optional<T> Scored(const FilterScore& score, T value) {
  return score.steps > 0 ? std::optional<T>(value) : std::nullopt;
}

// The metrics as (column, cell) pairs, in the order of the columns.
std::vector<std::pair<std::string, std::string>> MetricCells(const LandmarkRunMetrics& m) {
  const LandmarkSummary& s = m.estimate;
  std::vector<std::pair<std::string, std::string>> cells{
      {"steps", Cell(long{s.steps})},
      {"estimated", Cell(long{s.estimated})},
      {"evaluated", Cell(long{s.evaluated})},
      {"contained", Cell(long{s.contained})},
      {"over_q_windows", Cell(long{s.overQWindows})},
      {"guarantee_steps", Cell(long{s.guaranteeSteps})},
      {"guarantee_contained", Cell(long{s.guaranteeContained})},
      {"first_lost", s.firstLost ? Cell(long{*s.firstLost}) : ""},
      {"emptied", s.emptied ? Cell(long{*s.emptied}) : ""},
      {"restarts", Cell(static_cast<long>(s.restarts.size()))},
  };
  const char* names[3] = {"x", "y", "theta"};
  for (std::size_t i = 0; i < 3; ++i) {
    cells.emplace_back(std::string("mean_width_") + names[i],
                       s.meanWidth ? Cell((*s.meanWidth)[i]) : "");
  }
  const RejectionCounts& r = s.rejection;
  cells.emplace_back("rejection_tp", Cell(r.tp));
  cells.emplace_back("rejection_fp", Cell(r.fp));
  cells.emplace_back("rejection_fn", Cell(r.fn));
  cells.emplace_back("rejection_tn", Cell(r.tn));
  cells.emplace_back("rejection_precision", Cell(r.precision));
  cells.emplace_back("rejection_recall", Cell(r.recall));
  cells.emplace_back("measurements", Cell(s.measurements));
  cells.emplace_back("outliers", Cell(s.outliers));
  cells.emplace_back("unknown_truth", Cell(s.unknownTruth));
  cells.emplace_back("mean_error_bound", Cell(m.meanErrorBound));
  for (const auto& [name, f, skipped] :
       {std::tuple{"ekf", &m.ekf, m.ekfSkipped}, {"gated_ekf", &m.gatedEkf, m.gatedEkfSkipped}}) {
    const std::string prefix = std::string(name) + "_";
    cells.emplace_back(prefix + "mean_error", Cell(Scored(*f, f->meanError)));
    cells.emplace_back(prefix + "max_error", Cell(Scored(*f, f->maxError)));
    cells.emplace_back(prefix + "mean_heading_error", Cell(Scored(*f, f->meanHeadingError)));
    cells.emplace_back(prefix + "inside_3sigma", Cell(Scored(*f, f->inside3Sigma)));
    cells.emplace_back(prefix + "heading_inside_3sigma", Cell(Scored(*f, f->headingInside3Sigma)));
    cells.emplace_back(prefix + "skipped", Cell(static_cast<long>(skipped)));
  }
  return cells;
}

const LandmarkCampaignRun& RunOf(const LandmarkCampaignPlan& plan, std::size_t index) {
  if (index >= plan.runs.size()) {
    throw std::out_of_range("landmark campaign: no run " + std::to_string(index));
  }
  return plan.runs[index];
}

}  // namespace

LandmarkRunMetrics EvaluateLandmarkRun(const LandmarkScenario& scenario,
                                       const LandmarkSettings& settings, Arithmetic arithmetic,
                                       const std::atomic<bool>* stop) {
  LandmarkRun run(scenario, settings, 1, arithmetic);
  const auto groups = LandmarkOutputGroups(run);
  double boundSum = 0.0;
  std::vector<std::string> cells;
  while (run.HasNextStep()) {
    if (StopSet(stop)) {
      throw StepInterrupted();
    }
    const LandmarkStepFacts& facts = run.NextStep();
    cells.clear();
    for (const auto& g : groups) {
      g->Step(run, facts, cells);
    }
    const box& e = facts.step.estimate;
    if (facts.step.estimated && !IsEmpty(e)) {
      boundSum += 0.5 * std::hypot(Width(e[1]), Width(e[2]));
    }
  }
  LandmarkRunMetrics metrics;
  for (const auto& g : groups) {
    if (const auto* estimate = dynamic_cast<const EstimateOutputs*>(g.get())) {
      metrics.estimate = estimate->Summary();
    } else if (const auto* ekf = dynamic_cast<const EkfOutputs*>(g.get())) {
      (ekf->Gated() ? metrics.gatedEkf : metrics.ekf) = ekf->Score();
      (ekf->Gated() ? metrics.gatedEkfSkipped : metrics.ekfSkipped) = ekf->Skipped();
    }
  }
  if (metrics.estimate.estimated > 0) {
    metrics.meanErrorBound = boundSum / metrics.estimate.estimated;
  }
  return metrics;
}

std::string DescribeLandmarkRun(const LandmarkCampaignPlan& plan, const LandmarkCampaignRun& run) {
  std::string text = "(";
  for (std::size_t i = 0; i < plan.parameters.size() && i < run.values.size(); ++i) {
    text += plan.parameters[i] + " " + run.values[i] + ", ";
  }
  if (plan.fromFiles) {
    text += "scenario " + plan.scenarios[run.scenario].path + ")";
  } else {
    text += "seed " + std::to_string(run.seed) + ")";
  }
  return text;
}

std::vector<std::string> LandmarkRunColumns(const LandmarkCampaignPlan& plan) {
  std::vector<std::string> columns = plan.ParameterColumns();
  for (const auto& cell : MetricCells(LandmarkRunMetrics{})) {
    columns.push_back(cell.first);
  }
  return columns;
}

std::string FormatLandmarkRunRow(const LandmarkCampaignPlan& plan, const LandmarkCampaignRun& run,
                                 const LandmarkRunMetrics& metrics) {
  std::string row = FormatLandmarkRunParameters(plan, run);
  for (const auto& cell : MetricCells(metrics)) {
    row += ',';
    row += cell.second;
  }
  return row;
}

std::string LandmarkRunRow(const LandmarkCampaignPlan& plan, std::size_t index,
                           const LandmarkSettings& base, const std::atomic<bool>* stop) {
  const LandmarkCampaignRun& run = RunOf(plan, index);
  const LandmarkSettings settings = LandmarkRunSettings(plan, run, base);
  const auto failed = [&](const std::string& why) {
    return CampaignError("the run " + DescribeLandmarkRun(plan, run) + ": " + why);
  };
  try {
    LandmarkScenario scenario;
    if (plan.fromFiles) {
      scenario = ReadLandmarkScenario(plan.scenarios[run.scenario].path);
    } else {
      scenario = SimulateLandmarks(LandmarkRunGeneratorOptions(plan, run, base)).scenario;
    }
    return FormatLandmarkRunRow(plan, run,
                                EvaluateLandmarkRun(scenario, settings, plan.arithmetic, stop));
  } catch (const StepInterrupted&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw failed("out of memory");
  } catch (const InputError& e) {
    throw failed(e.what());
  } catch (const std::invalid_argument& e) {
    throw failed(e.what());
  } catch (const std::runtime_error& e) {
    // The generator's: a robot that would leave the arena, landmarks never in view.
    throw failed(e.what());
  }
}

std::optional<std::string> CheckLandmarkRunRow(const LandmarkCampaignPlan& plan, std::size_t index,
                                               const std::string& row) {
  const std::string expected = FormatLandmarkRunParameters(plan, RunOf(plan, index));
  if (row.compare(0, expected.size(), expected) != 0 ||
      (row.size() > expected.size() && row[expected.size()] != ',')) {
    return "the row's parameters are not those of run " + std::to_string(index) + " (" + expected +
           ")";
  }
  return std::nullopt;
}

SummaryLayout LandmarkSummaryLayout(const LandmarkCampaignPlan& plan) {
  SummaryLayout l;
  l.columns = LandmarkRunColumns(plan);
  l.parameterCount = plan.parameters.size();
  l.metrics = {
      ShareMetric("containment", "contained", "estimated"),
      ShareMetric("guarantee_containment", "guarantee_contained", "guarantee_steps"),
      {"guarantee_held",
       [](const RowView& row) -> std::optional<double> {
         const auto steps = row["guarantee_steps"];
         const auto contained = row["guarantee_contained"];
         if (!steps || !contained) {
           return std::nullopt;
         }
         return *contained == *steps ? 1.0 : 0.0;
       }},
      ShareMetric("estimated_share", "estimated", "steps"),
      ColumnMetric("over_q_windows"),
      HappenedMetric("lost", "first_lost", "estimated"),
      HappenedMetric("emptied", "emptied", "estimated"),
      ColumnMetric("restarts"),
  };
  for (const char* column :
       {"mean_width_x", "mean_width_y", "mean_width_theta", "rejection_precision",
        "rejection_recall", "mean_error_bound", "ekf_mean_error", "ekf_max_error",
        "ekf_inside_3sigma", "gated_ekf_mean_error", "gated_ekf_max_error",
        "gated_ekf_inside_3sigma"}) {
    l.metrics.push_back(ColumnMetric(column));
  }
  l.table = {{"contained %", "containment", 100.0},
             {"guarantee %", "guarantee_containment", 100.0},
             {"held %", "guarantee_held", 100.0},
             {"width x", "mean_width_x", 1.0},
             {"width y", "mean_width_y", 1.0},
             {"width theta", "mean_width_theta", 1.0},
             {"EKF error", "ekf_mean_error", 1.0},
             {"EKF 3sigma %", "ekf_inside_3sigma", 100.0},
             {"gated EKF error", "gated_ekf_mean_error", 1.0},
             {"gated 3sigma %", "gated_ekf_inside_3sigma", 100.0}};
  return l;
}

}  // namespace ordavex
