#include "run/landmark_description.h"

#include <cmath>
#include <limits>

namespace ordavex {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

LandmarkRecord RecordStep(const LandmarkRun& run, const LandmarkStepFacts& facts) {
  const LandmarkStep& step = facts.step;
  LandmarkRecord r;
  r.k = step.k;
  r.t = step.t;
  r.estimated = step.estimated;
  r.restarted = step.restarted;
  r.estimate = step.estimate;
  r.truth = facts.truth;
  r.contained = facts.contained;
  r.paving = step.paving;
  r.windowOutliers = facts.windowOutliers;
  r.overQ = facts.overQ;
  r.newBegin = step.newBegin;
  r.windowEnd = step.windowEnd;
  r.window = facts.window;
  for (const box& b : run.Estimator().KeptBoxes()) {
    if (r.kept.size() == kMostKeptBoxes) {
      ++r.keptLeftOut;
      continue;
    }
    if (b.Size() >= 2 && !IsEmpty(b)) {
      r.kept.push_back({b[1].inf, b[1].sup, b[2].inf, b[2].sup});
    }
  }
  return r;
}

RunDescription DescribeLandmarkRun(const std::string& title, const LandmarkScenario& scenario,
                                   const std::vector<LandmarkRecord>& records, int q) {
  RunDescription d;
  d.title = title;
  d.model = "landmarks";
  d.measurementName = "bearing";
  d.measurementUnit = "rad";
  d.windowColumns = {"range", "bearing"};
  d.outlierName = "outside by the truth";
  AddComponents(d, {{"x", "x", "m"}, {"y", "y", "m"}, {"heading", "θ", "rad"}});
  for (const LandmarkScenario::KnownLandmark& l : scenario.landmarks) {
    d.landmarks.push_back({l.x, l.y, std::to_string(l.id)});
  }
  // Each measurement's latest verdict and whether the truth puts it outside its bounds.
  const std::size_t count = scenario.measurements.size();
  std::vector<std::optional<bool>> rejected(count);
  std::vector<std::optional<bool>> outside(count);
  std::vector<int> joined(count, 0);
  d.scenes.resize(records.size());
  for (std::size_t row = 0; row < records.size(); ++row) {
    const LandmarkRecord& r = records[row];
    d.steps.push_back(r.k);
    d.times.push_back(r.t);
    d.confidence.push_back(kNaN);
    const bool shown = r.estimated && r.estimate.Size() >= 3 && !IsEmpty(r.estimate);
    const double truth[3] = {r.truth ? r.truth->x : kNaN, r.truth ? r.truth->y : kNaN,
                             r.truth ? r.truth->theta : kNaN};
    for (int i = 0; i < 3; ++i) {
      StateComponent& c = d.components[static_cast<std::size_t>(i)];
      c.lo.push_back(shown ? r.estimate[i + 1].inf : kNaN);
      c.hi.push_back(shown ? r.estimate[i + 1].sup : kNaN);
      c.truth.push_back(truth[i]);
    }
    for (std::size_t i = r.newBegin; i < r.windowEnd && i < count; ++i) {
      joined[i] = r.k;
    }
    d.tolerated.push_back(q);
    d.windowFlagged.push_back(r.estimated ? r.windowOutliers : kNaN);
    int rejectedHere = 0;
    StepScene& scene = d.scenes[row];
    scene.paving = r.kept;
    const double cx = shown ? (r.estimate[1].inf + r.estimate[1].sup) / 2.0 : kNaN;
    const double cy = shown ? (r.estimate[2].inf + r.estimate[2].sup) / 2.0 : kNaN;
    const double ct = shown ? (r.estimate[3].inf + r.estimate[3].sup) / 2.0 : kNaN;
    for (const WindowMeasurement& w : r.window) {
      if (w.index >= count) {
        continue;
      }
      const LandmarkScenario::Measurement& m = scenario.measurements[w.index];
      outside[w.index] = w.outlier;
      WindowRow row2;
      row2.step = joined[w.index];
      row2.label = std::to_string(m.landmark);
      row2.values = {m.range, m.bearing};
      row2.outlier = w.outlier;
      if (shown) {
        row2.rejected = w.rejected;
        rejected[w.index] = w.rejected;
        rejectedHere += w.rejected ? 1 : 0;
        // What the measurement says from the estimate's centre: as far as its range, along the
        // centre's heading turned by its bearing; it ends near its landmark when it agrees.
        scene.rays.push_back({cx, cy, cx + m.range * std::cos(ct + m.bearing),
                              cy + m.range * std::sin(ct + m.bearing), w.rejected});
      }
      scene.window.push_back(std::move(row2));
    }
    d.windowRejected.push_back(shown ? rejectedHere : kNaN);
    scene.summary = r.estimated
                        ? "paving: " + std::to_string(r.paving.contractions) + " contractions, " +
                              std::to_string(r.paving.bisections) + " bisections, " +
                              std::to_string(r.paving.kept) + " kept boxes"
                        : "paving: did not run";
    if (r.keptLeftOut > 0) {
      scene.summary += " (" + std::to_string(r.keptLeftOut) + " not drawn)";
    }
    scene.summary += !shown        ? "; no estimate"
                     : !r.truth    ? "; the truth unknown"
                     : r.contained ? "; the truth inside"
                                   : "; the truth outside";
    if (r.restarted) {
      scene.summary += "; restarted from the prior box";
    }
    if (r.overQ) {
      scene.summary += "; more than q outliers in the window";
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (joined[i] == 0) {
      continue;
    }
    MeasurementMark mark;
    mark.step = joined[i];
    mark.value = scenario.measurements[i].bearing;
    mark.label = std::to_string(scenario.measurements[i].landmark);
    mark.flagged = outside[i].value_or(false);
    mark.rejected = rejected[i];
    d.measurements.push_back(mark);
  }
  return d;
}

}  // namespace ordavex
