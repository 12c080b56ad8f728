#include "run/reference_description.h"

#include <cmath>
#include <limits>

namespace ordavex {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double At(const std::vector<double>& v, int k) {
  return k >= 0 && static_cast<std::size_t>(k) < v.size() ? v[static_cast<std::size_t>(k)] : kNaN;
}

}  // namespace

RunDescription DescribeReferenceRun(const std::string& title, const ScenarioData& data,
                                    const std::vector<StepEntry>& entries, int q) {
  RunDescription d;
  d.title = title;
  d.model = "reference";
  d.measurementName = "bearing";
  d.measurementUnit = "rad";
  const char* const names[4][3] = {
      {"x", "x", "m"}, {"y", "y", "m"}, {"heading", "θ", "rad"}, {"speed", "v", "m/s"}};
  for (const auto& n : names) {
    StateComponent c;
    c.name = n[0];
    c.symbol = n[1];
    c.unit = n[2];
    d.components.push_back(std::move(c));
  }
  d.landmarks.push_back({data.xLandmark, data.yLandmark, "landmark"});
  FilterRun filter;
  filter.name = "reference filter";
  // The measurements by step: the latest estimate whose window held one gives its verdict.
  std::vector<std::optional<bool>> verdicts(entries.size() + 1);
  for (const StepEntry& e : entries) {
    const StepFacts& f = e.facts;
    d.steps.push_back(f.k);
    d.times.push_back(e.t);
    d.confidence.push_back(e.bk);
    const double truth[4] = {f.truthX, f.truthY, At(data.trueHeading, f.k),
                             At(data.trueSpeed, f.k)};
    for (int i = 0; i < 4; ++i) {
      StateComponent& c = d.components[static_cast<std::size_t>(i)];
      const bool shown = f.estimated && f.estimate.Size() >= 4 && !f.estimate[i + 1].isEmpty;
      c.lo.push_back(shown ? f.estimate[i + 1].inf : kNaN);
      c.hi.push_back(shown ? f.estimate[i + 1].sup : kNaN);
      c.truth.push_back(truth[i]);
    }
    d.tolerated.push_back(q);
    d.windowFlagged.push_back(f.ran ? f.windowOutliers : kNaN);
    int rejected = 0;
    for (const BearingVerdict& b : f.bearings) {
      rejected += b.rejected ? 1 : 0;
      if (b.step >= 0 && static_cast<std::size_t>(b.step) < verdicts.size()) {
        verdicts[static_cast<std::size_t>(b.step)] = b.rejected;
      }
    }
    d.windowRejected.push_back(f.estimated ? rejected : kNaN);
    // The file's filter: its position and the 3σ ellipse's root [[a, b], [b, c]], so that the
    // covariance is its square over 9.
    const double a = At(data.ellipseA, f.k);
    const double b = At(data.ellipseB, f.k);
    const double cc = At(data.ellipseC, f.k);
    filter.x.push_back(At(data.refX, f.k));
    filter.y.push_back(At(data.refY, f.k));
    filter.pxx.push_back((a * a + b * b) / 9.0);
    filter.pxy.push_back((a * b + b * cc) / 9.0);
    filter.pyy.push_back((b * b + cc * cc) / 9.0);
  }
  d.filters.push_back(std::move(filter));
  for (std::size_t row = 0; row < entries.size(); ++row) {
    const int k = d.steps[row];
    MeasurementMark m;
    m.step = k;
    m.value = At(data.bearing, k);
    m.flagged = At(data.outlierFlag, k) != 0.0 && !std::isnan(At(data.outlierFlag, k));
    m.rejected = static_cast<std::size_t>(k) < verdicts.size()
                     ? verdicts[static_cast<std::size_t>(k)]
                     : std::nullopt;
    d.measurements.push_back(m);
  }
  // The scene of each step: a ray for each bearing of its window, from the centre of the estimate
  // of the step it was taken at (the truth where that step has none) along the bearing.
  d.scenes.resize(entries.size());
  const auto centre = [&d](std::size_t component, std::size_t row) {
    const StateComponent& c = d.components[component];
    return (c.lo[row] + c.hi[row]) / 2.0;
  };
  for (std::size_t row = 0; row < entries.size(); ++row) {
    for (const BearingVerdict& b : entries[row].facts.bearings) {
      const std::optional<int> at = d.RowOf(b.step);
      if (!at) {
        continue;
      }
      const auto r = static_cast<std::size_t>(*at);
      double x = centre(0, r);
      double y = centre(1, r);
      double heading = centre(2, r);
      if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(heading)) {
        x = d.components[0].truth[r];
        y = d.components[1].truth[r];
        heading = d.components[2].truth[r];
      }
      const double length = std::hypot(data.xLandmark - x, data.yLandmark - y);
      MeasurementRay ray;
      ray.x0 = x;
      ray.y0 = y;
      ray.x1 = x + length * std::cos(heading + b.value);
      ray.y1 = y + length * std::sin(heading + b.value);
      ray.rejected = b.rejected;
      d.scenes[row].rays.push_back(ray);
    }
  }
  return d;
}

}  // namespace ordavex
