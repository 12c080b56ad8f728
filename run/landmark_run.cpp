#include "run/landmark_run.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "run/landmark_baseline_outputs.h"
#include "run/step_detail.h"

namespace ordavex {

LandmarkRun::LandmarkRun(const LandmarkScenario& scenario, const LandmarkSettings& settings,
                         int threads, Arithmetic arithmetic)
    : estimator_(scenario, settings, threads, arithmetic), truth_(scenario.truth) {
  byId_ = scenario.landmarks;
  std::sort(byId_.begin(), byId_.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
}

const LandmarkScenario::KnownLandmark& LandmarkRun::LandmarkOf(int id) const {
  const auto at = std::lower_bound(byId_.begin(), byId_.end(), id,
                                   [](const auto& l, int value) { return l.id < value; });
  if (at == byId_.end() || at->id != id) {
    throw std::logic_error("landmark run: no landmark " + std::to_string(id));
  }
  return *at;
}

const LandmarkStepFacts& LandmarkRun::NextStep() {
  const LandmarkStep& step = estimator_.NextStep();
  LandmarkStepFacts& f = facts_;
  f.step = step;
  f.truth = truth_.At(step.t);
  const bool estimate = !IsEmpty(step.estimate);
  f.contained = estimate && f.truth && HoldsPose(step.estimate, *f.truth);
  const std::vector<bool> rejected = estimate ? estimator_.Rejected() : std::vector<bool>();
  f.window.clear();
  f.windowOutliers = 0;
  const auto& ms = Scenario().measurements;
  for (std::size_t i = step.windowBegin; i < step.windowEnd; ++i) {
    WindowMeasurement w;
    w.index = i;
    if (const auto pose = truth_.At(ms[i].t)) {
      const auto& l = LandmarkOf(ms[i].landmark);
      w.outlier = IsOutlier(ms[i], l.x, l.y, *pose, Settings());
      f.windowOutliers += *w.outlier ? 1 : 0;
    }
    w.rejected = !rejected.empty() && rejected[i - step.windowBegin];
    f.window.push_back(w);
  }
  f.overQ = f.windowOutliers > Settings().q;
  return f;
}

std::vector<std::unique_ptr<LandmarkOutputGroup>> LandmarkOutputGroups(const LandmarkRun& run) {
  std::vector<std::unique_ptr<LandmarkOutputGroup>> groups;
  groups.push_back(std::make_unique<EstimateOutputs>());
  groups.push_back(std::make_unique<EkfOutputs>(run, false, "ekf"));
  groups.push_back(std::make_unique<EkfOutputs>(run, true, "gated_ekf"));
  return groups;
}

std::vector<std::string> EstimateOutputs::Columns() const {
  return {"x_inf",   "x_sup",   "y_inf",       "y_sup",    "theta_inf", "theta_sup",
          "truth_x", "truth_y", "truth_theta", "contains", "restarted"};
}

void EstimateOutputs::Step(const LandmarkRun&, const LandmarkStepFacts& f,
                           std::vector<std::string>& cells) {
  const LandmarkStep& step = f.step;
  LandmarkSummary& s = sum_;
  ++s.steps;
  overQSeen_ = overQSeen_ || f.overQ;
  s.overQWindows += f.overQ ? 1 : 0;
  if (step.restarted) {
    s.restarts.push_back(step.k);
  }
  const bool estimate = step.estimated && !IsEmpty(step.estimate);
  if (step.estimated && !estimate && !s.emptied) {
    s.emptied = step.k;
  }
  estimatedSeen_ = estimatedSeen_ || step.estimated;
  if (!step.estimated && estimatedSeen_ && !s.emptied) {
    s.emptied = step.k;
  }
  if (estimate) {
    ++s.estimated;
    for (int i = 1; i <= 3; ++i) {
      widthSum_[static_cast<std::size_t>(i - 1)] += Width(step.estimate[i]);
    }
    if (f.truth) {
      ++s.evaluated;
      s.contained += f.contained ? 1 : 0;
      if (!f.contained && !s.firstLost) {
        s.firstLost = step.k;
      }
      if (!overQSeen_) {
        ++s.guaranteeSteps;
        s.guaranteeContained += f.contained ? 1 : 0;
      }
    }
    for (const WindowMeasurement& w : f.window) {
      if (w.outlier) {
        s.rejection.Add(*w.outlier, w.rejected);
      }
    }
  }
  for (const WindowMeasurement& w : f.window) {
    if (w.index >= counted_) {
      ++s.measurements;
      s.outliers += w.outlier && *w.outlier ? 1 : 0;
      s.unknownTruth += w.outlier ? 0 : 1;
    }
  }
  counted_ = std::max(counted_, step.windowEnd);

  for (int i = 1; i <= 3; ++i) {
    if (estimate) {
      cells.push_back(ShortestText(step.estimate[i].inf));
      cells.push_back(ShortestText(step.estimate[i].sup));
    } else {
      cells.insert(cells.end(), 2, "");
    }
  }
  if (f.truth) {
    cells.push_back(ShortestText(f.truth->x));
    cells.push_back(ShortestText(f.truth->y));
    cells.push_back(ShortestText(f.truth->theta));
  } else {
    cells.insert(cells.end(), 3, "");
  }
  cells.push_back(estimate && f.truth ? (f.contained ? "1" : "0") : "");
  cells.push_back(step.restarted ? "1" : "0");
}

LandmarkSummary EstimateOutputs::Summary() const {
  LandmarkSummary s = sum_;
  s.meanWidth = MeanWidths(widthSum_, s.estimated);
  s.rejection = s.rejection.WithRatios();
  return s;
}

void EstimateOutputs::Summarize(nlohmann::ordered_json& j) const {
  const LandmarkSummary s = Summary();
  j["steps"] = s.steps;
  j["estimated"] = s.estimated;
  j["evaluated"] = s.evaluated;
  j["contained"] = s.contained;
  j["over_q_windows"] = s.overQWindows;
  j["guarantee_steps"] = s.guaranteeSteps;
  j["guarantee_contained"] = s.guaranteeContained;
  j["first_lost"] = OrNull(s.firstLost);
  j["emptied"] = OrNull(s.emptied);
  j["restarts"] = s.restarts;
  nlohmann::ordered_json width;
  const char* names[3] = {"x", "y", "theta"};
  for (std::size_t i = 0; i < 3; ++i) {
    width[names[i]] =
        s.meanWidth ? nlohmann::ordered_json((*s.meanWidth)[i]) : nlohmann::ordered_json(nullptr);
  }
  j["mean_width"] = width;
  j["rejection"] = ToJson(s.rejection);
  j["measurements"] = s.measurements;
  j["outliers"] = s.outliers;
  j["unknown_truth"] = s.unknownTruth;
}

std::string EstimateOutputs::Describe() const {
  const LandmarkSummary s = Summary();
  std::string text = "  windows with more than q outliers: " + std::to_string(s.overQWindows) +
                     "; before the first: " + std::to_string(s.guaranteeContained) + " of " +
                     std::to_string(s.guaranteeSteps) + " evaluated steps hold the truth\n";
  text += "  truth first lost: " + StepOrNever(s.firstLost) +
          "; estimate first empty: " + StepOrNever(s.emptied) +
          "; restarts: " + std::to_string(s.restarts.size());
  if (!s.restarts.empty()) {
    text += " (steps";
    constexpr std::size_t kShown = 10;
    for (std::size_t i = 0; i < s.restarts.size() && i < kShown; ++i) {
      text += (i == 0 ? " " : ", ") + std::to_string(s.restarts[i]);
    }
    text += s.restarts.size() > kShown ? ", ...)" : ")";
  }
  text += "\n";
  const RejectionCounts& c = s.rejection;
  text += "  rejected measurements: " + std::to_string(c.tp) + " outliers, " +
          std::to_string(c.fp) + " inliers; accepted: " + std::to_string(c.fn) + " outliers, " +
          std::to_string(c.tn) + " inliers; precision " + RatioText(c.precision) + ", recall " +
          RatioText(c.recall) + "\n";
  return text;
}

std::string LandmarkDetailRow(const LandmarkStepFacts& f) {
  const LandmarkStep& s = f.step;
  std::string row = std::to_string(s.k) + ',' + ShortestText(s.t) + ',' +
                    std::to_string(s.windowBegin) + ',' + std::to_string(s.windowEnd) + ',' +
                    std::to_string(s.windowEnd - s.newBegin) + ',' + (s.estimated ? '1' : '0') +
                    ',' + (s.restarted ? '1' : '0');
  if (s.estimated) {
    int rejected = 0;
    for (const WindowMeasurement& w : f.window) {
      rejected += w.rejected ? 1 : 0;
    }
    row += ',' + std::to_string(s.startBoxes) + ',' + std::to_string(s.paving.contractions) + ',' +
           std::to_string(s.paving.bisections) + ',' + std::to_string(s.paving.kept) + ',' +
           std::to_string(rejected);
  } else {
    row += ",,,,,";
  }
  row += ',' + std::to_string(f.windowOutliers);
  return row;
}

}  // namespace ordavex
