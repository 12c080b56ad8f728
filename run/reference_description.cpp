#include "run/reference_description.h"

#include <cmath>
#include <limits>

#include "generator/generator.h"

namespace ordavex {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double At(const std::vector<double>& v, int k) {
  return k >= 0 && static_cast<std::size_t>(k) < v.size() ? v[static_cast<std::size_t>(k)] : kNaN;
}

FilterRun FromTrack(const std::string& name, const FilterTrack& track) {
  FilterRun f;
  f.name = name;
  for (const FilterPosition& p : track.positions) {
    f.x.push_back(p.x);
    f.y.push_back(p.y);
    f.pxx.push_back(p.covariance[0]);
    f.pxy.push_back(p.covariance[1]);
    f.pyy.push_back(p.covariance[2]);
  }
  return f;
}

}  // namespace

std::vector<FilterRun> ReferenceFilters(const ScenarioData& data) {
  std::vector<FilterRun> filters;
  const auto records = static_cast<std::size_t>(std::max(data.recordCount, 0));
  if (records == 0 || data.posX.size() < records || data.trueHeading.size() < records) {
    return filters;
  }
  std::vector<FilterRecord> measured(records);
  for (std::size_t r = 0; r < records; ++r) {
    measured[r] = {data.u1[r], data.u2[r], data.heading[r], data.speed[r], data.bearing[r]};
  }
  const std::array<double, 4> first{data.posX[0], data.posY[0], data.trueHeading[0],
                                    data.trueSpeed[0]};
  const double sigma = GeneratorOptions{}.initialPositionSigma;
  const PlanePoint landmark{data.xLandmark, data.yLandmark};
  filters.push_back(
      FromTrack("EKF", RunReferenceFilter(data.dt, landmark, first, sigma, measured, false)));
  filters.push_back(
      FromTrack("gated EKF", RunReferenceFilter(data.dt, landmark, first, sigma, measured, true)));
  // The file's filter: its position and the 3σ ellipse's root [[a, b], [b, c]], so that the
  // covariance is its square over 9.
  const bool same = [&] {
    for (const FilterRun& f : filters) {
      if (f.x == data.refX && f.y == data.refY) {
        return true;
      }
    }
    return false;
  }();
  if (!same) {
    FilterRun file;
    file.name = "scenario's filter";
    for (std::size_t r = 0; r < records; ++r) {
      const double a = data.ellipseA[r];
      const double b = data.ellipseB[r];
      const double c = data.ellipseC[r];
      file.x.push_back(data.refX[r]);
      file.y.push_back(data.refY[r]);
      file.pxx.push_back((a * a + b * b) / 9.0);
      file.pxy.push_back((a * b + b * c) / 9.0);
      file.pyy.push_back((b * b + c * c) / 9.0);
    }
    filters.push_back(std::move(file));
  }
  return filters;
}

RunDescription DescribeReferenceRun(const std::string& title, const ScenarioData& data,
                                    const std::vector<StepEntry>& entries, int q,
                                    const std::vector<FilterRun>& filters) {
  RunDescription d;
  d.title = title;
  d.model = "reference";
  d.measurementName = "bearing";
  d.measurementUnit = "rad";
  d.windowColumns = {"bearing"};
  AddComponents(d,
                {{"x", "x", "m"}, {"y", "y", "m"}, {"heading", "θ", "rad"}, {"speed", "v", "m/s"}});
  d.landmarks.push_back({data.xLandmark, data.yLandmark, "landmark"});
  for (const FilterRun& f : filters) {
    FilterRun shown;
    shown.name = f.name;
    d.filters.push_back(std::move(shown));
  }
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
    for (std::size_t i = 0; i < filters.size(); ++i) {
      const FilterRun& from = filters[i];
      FilterRun& to = d.filters[i];
      to.x.push_back(At(from.x, f.k));
      to.y.push_back(At(from.y, f.k));
      to.pxx.push_back(At(from.pxx, f.k));
      to.pxy.push_back(At(from.pxy, f.k));
      to.pyy.push_back(At(from.pyy, f.k));
    }
  }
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
    const StepFacts& f = entries[row].facts;
    StepScene& scene = d.scenes[row];
    for (const BearingVerdict& b : f.bearings) {
      WindowRow w;
      w.step = b.step;
      w.values = {b.value};
      w.outlier = b.flagged;
      if (f.estimated) {
        w.rejected = b.rejected;
      }
      scene.window.push_back(std::move(w));
    }
    const PavingCounts& p = entries[row].paving;
    scene.summary = f.ran ? "paving: " + std::to_string(p.contractions) + " contractions, " +
                                std::to_string(p.bisections) + " bisections, " +
                                std::to_string(p.kept) + " kept boxes"
                          : "paving: did not run";
    scene.summary += f.estimated ? (f.contained ? "; the truth inside" : "; the truth outside")
                                 : "; no estimate";
  }
  return d;
}

}  // namespace ordavex
