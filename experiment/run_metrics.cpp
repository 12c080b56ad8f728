#include "experiment/run_metrics.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "interval/box.h"
#include "observer/paving.h"
#include "run/headless_replay.h"

namespace ordavex {

namespace {

// The set estimate's side of the metrics, step by step.
class EstimateRecorder {
 public:
  EstimateRecorder(const ScenarioData& data, int m, int q) : data_(data), m_(m), q_(q) {}

  void Step(int k, const StepOutcome& outcome) {
    const auto r = static_cast<std::size_t>(k);
    ++metrics_.steps;
    // The flags of the last m steps.
    const bool flagged = data_.outlierFlag[r] != 0.0;
    window_.push_back(flagged);
    flaggedInWindow_ += flagged ? 1 : 0;
    if (window_.size() > static_cast<std::size_t>(m_)) {
      flaggedInWindow_ -= window_.front() ? 1 : 0;
      window_.pop_front();
    }
    if (flaggedInWindow_ > q_) {
      ++metrics_.overQWindows;
      guaranteeHolds_ = false;
    }
    if (!outcome.paved) {
      return;
    }
    const box& e = outcome.estimate;
    if (IsEmpty(e)) {
      if (!metrics_.emptied) {
        metrics_.emptied = k;
      }
      return;
    }
    const double tx = data_.posX[r];
    const double ty = data_.posY[r];
    const bool contains = e[1].inf <= tx && tx <= e[1].sup && e[2].inf <= ty && ty <= e[2].sup;
    ++metrics_.estimated;
    metrics_.contained += contains ? 1 : 0;
    if (!contains && !metrics_.firstLost) {
      metrics_.firstLost = k;
    }
    if (guaranteeHolds_) {
      ++metrics_.guaranteeSteps;
      metrics_.guaranteeContained += contains ? 1 : 0;
    }
    for (int i = 1; i <= 4; ++i) {
      widthSums_[static_cast<std::size_t>(i - 1)] += Width(e[i]);
    }
    boundSum_ += 0.5 * std::hypot(Width(e[1]), Width(e[2]));
  }

  RunMetrics Finish() {
    if (metrics_.estimated > 0) {
      const auto n = static_cast<double>(metrics_.estimated);
      std::array<double, 4> widths{};
      for (std::size_t i = 0; i < 4; ++i) {
        widths[i] = widthSums_[i] / n;
      }
      metrics_.meanWidth = widths;
      metrics_.meanErrorBound = boundSum_ / n;
    }
    return metrics_;
  }

 private:
  const ScenarioData& data_;
  int m_;
  int q_;
  std::deque<bool> window_;
  int flaggedInWindow_ = 0;
  bool guaranteeHolds_ = true;
  std::array<double, 4> widthSums_{};
  double boundSum_ = 0.0;
  RunMetrics metrics_;
};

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

RunMetrics EvaluateRun(const RunParameters& run, const ObserverSettings& base) {
  const SimulatedScenario scenario = SimulateScenario(ScenarioOptions(run));
  const ScenarioData data = ScenarioDataOf(scenario);
  const ObserverSettings settings = RunSettings(run, base);
  EstimateRecorder recorder(data, settings.m, settings.q);
  Paver paver(1);
  ReplayHeadless(data, settings, paver,
                 [&recorder](int k, const StepOutcome& outcome, const observer&) {
                   recorder.Step(k, outcome);
                 });
  RunMetrics metrics = recorder.Finish();
  metrics.ekf = MeasureFilter(scenario, scenario.ekf, metrics.steps);
  metrics.gatedEkf = MeasureFilter(scenario, scenario.gatedEkf, metrics.steps);
  metrics.gatedSkipped = scenario.gatedEkf.skippedBearings;
  return metrics;
}

const std::vector<std::string>& RunColumns() {
  static const std::vector<std::string> columns{
      "shape",
      "steps",
      "outlier_rate",
      "burst_length",
      "noise",
      "m",
      "q",
      "bisection_limit",
      "seed",
      "estimated",
      "contained",
      "over_q_windows",
      "guarantee_steps",
      "guarantee_contained",
      "first_lost",
      "emptied",
      "mean_width_x",
      "mean_width_y",
      "mean_width_heading",
      "mean_width_speed",
      "mean_error_bound",
      "ekf_mean_error",
      "ekf_max_error",
      "ekf_inside_3sigma",
      "gated_ekf_mean_error",
      "gated_ekf_max_error",
      "gated_ekf_inside_3sigma",
      "gated_ekf_skipped",
  };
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

std::string FormatRunRow(const RunParameters& run, const RunMetrics& metrics) {
  std::vector<std::string> cells{FormatRunParameters(run),     Cell(metrics.estimated),
                                 Cell(metrics.contained),      Cell(metrics.overQWindows),
                                 Cell(metrics.guaranteeSteps), Cell(metrics.guaranteeContained),
                                 Cell(metrics.firstLost),      Cell(metrics.emptied)};
  for (std::size_t i = 0; i < 4; ++i) {
    cells.push_back(metrics.meanWidth ? Cell((*metrics.meanWidth)[i]) : std::string());
  }
  cells.push_back(Cell(metrics.meanErrorBound));
  for (const FilterMetrics* f : {&metrics.ekf, &metrics.gatedEkf}) {
    cells.push_back(Cell(f->meanError));
    cells.push_back(Cell(f->maxError));
    cells.push_back(Cell(f->inside3Sigma));
  }
  cells.push_back(Cell(metrics.gatedSkipped));
  std::string row;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    row += (i == 0 ? "" : ",") + cells[i];
  }
  return row;
}

}  // namespace ordavex
