#include "run/run_statistics.h"

#include <algorithm>
#include <cstdio>

#include "observer/rejection.h"

namespace ordavex {

StepFacts DescribeStep(const observer& obs, const ScenarioContext& ctx, const ScenarioData& data,
                       int k, const StepOutcome& outcome) {
  StepFacts facts;
  facts.k = k;
  facts.ran = outcome.paved;
  facts.estimated = outcome.paved && !IsEmpty(outcome.estimate);
  const auto r = static_cast<std::size_t>(k);
  facts.truthX = data.posX[r];
  facts.truthY = data.posY[r];
  if (facts.estimated) {
    facts.estimate = outcome.estimate;
    const box& e = facts.estimate;
    facts.contained = e[1].inf <= facts.truthX && facts.truthX <= e[1].sup &&
                      e[2].inf <= facts.truthY && facts.truthY <= e[2].sup;
  }
  for (int j = std::max(1, k - obs.m + 1); j <= k; ++j) {
    facts.windowOutliers += data.outlierFlag[static_cast<std::size_t>(j)] != 0.0 ? 1 : 0;
  }
  facts.overQ = facts.windowOutliers > obs.q;
  if (facts.estimated) {
    // The windows hold the m steps up to k, oldest first.
    const std::vector<bool> rejected =
        RejectedBearings(obs, ctx.dt, ctx.landmark, outcome.estimate, ctx.arithmetic);
    for (int i = 0; i < obs.m; ++i) {
      const int step = k - obs.m + 1 + i;
      const auto s = static_cast<std::size_t>(step);
      facts.bearings.push_back({step, data.bearing[s], data.outlierFlag[s] != 0.0,
                                rejected[static_cast<std::size_t>(i)]});
    }
  }
  return facts;
}

void RunStatistics::Add(const StepFacts& step) {
  ++sum_.steps;
  overQSeen_ = overQSeen_ || step.overQ;
  sum_.overQWindows += step.overQ ? 1 : 0;
  if (!step.estimated && (step.ran || ranSeen_) && !sum_.emptied) {
    sum_.emptied = step.k;
  }
  ranSeen_ = ranSeen_ || step.ran;
  if (!step.estimated) {
    return;
  }
  ++sum_.estimated;
  sum_.contained += step.contained ? 1 : 0;
  if (!step.contained && !sum_.firstLost) {
    sum_.firstLost = step.k;
  }
  if (!overQSeen_) {
    ++sum_.guaranteeSteps;
    sum_.guaranteeContained += step.contained ? 1 : 0;
  }
  for (int i = 1; i <= 4; ++i) {
    widthSum_[static_cast<std::size_t>(i - 1)] += Width(step.estimate[i]);
  }
  for (const BearingVerdict& b : step.bearings) {
    sum_.rejection.Add(b.flagged, b.rejected);
  }
}

RejectionCounts RejectionCounts::WithRatios() const {
  RejectionCounts c = *this;
  c.precision.reset();
  c.recall.reset();
  if (tp + fp > 0) {
    c.precision = static_cast<double>(tp) / static_cast<double>(tp + fp);
  }
  if (tp + fn > 0) {
    c.recall = static_cast<double>(tp) / static_cast<double>(tp + fn);
  }
  return c;
}

RunSummary RunStatistics::Summary() const {
  RunSummary s = sum_;
  s.meanWidth = MeanWidths(widthSum_, s.estimated);
  s.rejection = s.rejection.WithRatios();
  return s;
}

std::string StepOrNever(const std::optional<int>& k) {
  return k ? "step " + std::to_string(*k) : std::string("never");
}

std::string RatioText(const std::optional<double>& v) {
  if (!v) {
    return "n/a";
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", *v);
  return text;
}

nlohmann::ordered_json ToJson(const RejectionCounts& c) {
  return {{"tp", c.tp},
          {"fp", c.fp},
          {"fn", c.fn},
          {"tn", c.tn},
          {"precision", OrNull(c.precision)},
          {"recall", OrNull(c.recall)}};
}

nlohmann::ordered_json StatisticsFileJson(const RunSummary& summary, Arithmetic arithmetic,
                                          bool windowNoise) {
  nlohmann::ordered_json json = {
      {"arithmetic", arithmetic == Arithmetic::kRigorous ? "rigorous" : "reference"},
      {"window_noise", windowNoise}};
  json.update(ToJson(summary));
  return json;
}

nlohmann::ordered_json ToJson(const RunSummary& s) {
  nlohmann::ordered_json j;
  j["steps"] = s.steps;
  j["estimated"] = s.estimated;
  j["contained"] = s.contained;
  j["over_q_windows"] = s.overQWindows;
  j["guarantee_steps"] = s.guaranteeSteps;
  j["guarantee_contained"] = s.guaranteeContained;
  j["first_lost"] = OrNull(s.firstLost);
  j["emptied"] = OrNull(s.emptied);
  nlohmann::ordered_json width;
  const char* names[4] = {"x", "y", "heading", "speed"};
  for (std::size_t i = 0; i < 4; ++i) {
    width[names[i]] =
        s.meanWidth ? nlohmann::ordered_json((*s.meanWidth)[i]) : nlohmann::ordered_json(nullptr);
  }
  j["mean_width"] = width;
  j["rejection"] = ToJson(s.rejection);
  return j;
}

std::string DescribeSummary(const RunSummary& s) {
  std::string text =
      "  windows with more than q flagged outliers: " + std::to_string(s.overQWindows) +
      "; before the first: " + std::to_string(s.guaranteeContained) + " of " +
      std::to_string(s.guaranteeSteps) + " estimated steps hold the truth\n";
  text += "  truth first lost: " + StepOrNever(s.firstLost) +
          "; estimate empty from: " + StepOrNever(s.emptied) + "\n";
  const RejectionCounts& c = s.rejection;
  text += "  rejected bearings: " + std::to_string(c.tp) + " flagged, " + std::to_string(c.fp) +
          " not flagged; accepted: " + std::to_string(c.fn) + " flagged, " + std::to_string(c.tn) +
          " not flagged; precision " + RatioText(c.precision) + ", recall " + RatioText(c.recall) +
          "\n";
  return text;
}

}  // namespace ordavex
