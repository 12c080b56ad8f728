#include "window/analysis_plots.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ordavex {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// At most this many of a run's boxes in the scene; more would hide everything.
constexpr std::size_t kSceneBoxes = 400;

const QColor kEstimate(31, 119, 180);
const QColor kTruth(0, 0, 0);
const QColor kFilter(230, 120, 0);
// The filters' colours, in their order.
QColor FilterColour(std::size_t i) {
  static const QColor colours[] = {kFilter, QColor(200, 60, 150), QColor(140, 86, 75)};
  return colours[i % 3];
}
const QColor kCompare(44, 160, 44);
const QColor kRejected(214, 39, 40);
const QColor kFlagged(148, 60, 189);
const QColor kUnjudged(150, 150, 150);

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

PlotStyle Style(const QColor& colour, double width = 1.5, Qt::PenStyle line = Qt::SolidLine) {
  PlotStyle s;
  s.colour = colour;
  s.width = width;
  s.line = line;
  return s;
}

PlotSeries Line(const QString& name, const std::vector<double>& x, std::vector<double> y,
                PlotStyle style) {
  PlotSeries s;
  s.kind = PlotSeries::Kind::kLine;
  s.name = name;
  s.style = style;
  s.x = x;
  s.y = std::move(y);
  return s;
}

PlotSeries Band(const QString& name, const std::vector<double>& x, const std::vector<double>& lo,
                const std::vector<double>& hi, PlotStyle style) {
  PlotSeries s;
  s.kind = PlotSeries::Kind::kBand;
  s.name = name;
  s.style = style;
  s.x = x;
  s.y = lo;
  s.y2 = hi;
  return s;
}

PlotSeries Markers(const QString& name, MarkerShape shape, const QColor& colour, double size) {
  PlotSeries s;
  s.kind = PlotSeries::Kind::kMarkers;
  s.name = name;
  s.style = Style(colour);
  s.style.marker = shape;
  s.style.markerSize = size;
  return s;
}

const StateComponent* Component(const RunDescription& run, std::size_t i) {
  return i < run.components.size() ? &run.components[i] : nullptr;
}

// The component of `run` with this name; none when it has none.
const StateComponent* Named(const RunDescription& run, const std::string& name) {
  for (const StateComponent& c : run.components) {
    if (c.name == name) {
      return &c;
    }
  }
  return nullptr;
}

std::vector<double> Widths(const StateComponent& c) {
  std::vector<double> w(c.lo.size());
  for (std::size_t i = 0; i < w.size(); ++i) {
    w[i] = c.hi[i] - c.lo[i];
  }
  return w;
}

double Centre(const StateComponent& c, std::size_t i) {
  return (c.lo[i] + c.hi[i]) / 2.0;
}

// The distance from the box centre to the truth, and the largest the box allows (its half
// diagonal), per row.
void PositionErrors(const RunDescription& run, std::vector<double>& error,
                    std::vector<double>& bound) {
  const StateComponent* x = Component(run, 0);
  const StateComponent* y = Component(run, 1);
  error.assign(run.steps.size(), kNaN);
  bound.assign(run.steps.size(), kNaN);
  if (x == nullptr || y == nullptr) {
    return;
  }
  for (std::size_t i = 0; i < error.size(); ++i) {
    error[i] = std::hypot(Centre(*x, i) - x->truth[i], Centre(*y, i) - y->truth[i]);
    bound[i] = std::hypot((x->hi[i] - x->lo[i]) / 2.0, (y->hi[i] - y->lo[i]) / 2.0);
  }
}

// The 3σ radius of a filter's position: three times the root of the covariance's larger
// eigenvalue.
double ThreeSigmaRadius(double pxx, double pxy, double pyy) {
  const double mean = (pxx + pyy) / 2.0;
  const double spread = std::hypot((pxx - pyy) / 2.0, pxy);
  return 3.0 * std::sqrt(std::max(mean + spread, 0.0));
}

void AddComponentSeries(std::vector<PlotSeries>& series, const RunDescription& run,
                        const StateComponent& c, const QString& label, const QColor& colour,
                        bool outline) {
  PlotStyle band = Style(colour, 1.2, outline ? Qt::DashLine : Qt::SolidLine);
  if (outline) {
    band.fill = QColor(0, 0, 0, 0);
  }
  series.push_back(Band(label, run.times, c.lo, c.hi, band));
}

void MarkRow(Plot& plot, const RunDescription& run, std::optional<int> row) {
  plot.markX.reset();
  plot.markLabel.clear();
  if (row && *row >= 0 && *row < run.Size()) {
    plot.markX = run.times[static_cast<std::size_t>(*row)];
    plot.markLabel = QStringLiteral("k = %1").arg(run.steps[static_cast<std::size_t>(*row)]);
  }
}

QString TimeUnit() {
  return QStringLiteral("s");
}

}  // namespace

std::vector<AnalysisPlot> PlotsOf(const RunDescription& run) {
  std::vector<AnalysisPlot> plots{AnalysisPlot::kScene, AnalysisPlot::kX, AnalysisPlot::kY,
                                  AnalysisPlot::kHeading};
  if (Named(run, "speed") != nullptr) {
    plots.push_back(AnalysisPlot::kSpeed);
  }
  plots.push_back(AnalysisPlot::kWidth);
  plots.push_back(AnalysisPlot::kPositionError);
  plots.push_back(AnalysisPlot::kMeasurements);
  // The landmark model has no confidence level.
  if (run.model != "landmarks") {
    plots.push_back(AnalysisPlot::kConfidence);
  }
  plots.push_back(AnalysisPlot::kWindowCounts);
  return plots;
}

bool PlotsTime(AnalysisPlot which) {
  return which != AnalysisPlot::kScene;
}

void FillPlot(Plot& plot, AnalysisPlot which, const RunDescription& run,
              const RunDescription* compare, std::optional<int> row) {
  std::vector<PlotSeries> series;
  plot.equalAspect = false;
  plot.markPoint.reset();
  plot.xLabel = QStringLiteral("t");
  plot.xUnit = TimeUnit();
  plot.emptyText = QStringLiteral("No step yet: start a replay");
  const QString runName = Q(run.title);
  const QString compareName = compare != nullptr ? Q(compare->title) : QString();
  const bool hasRow = row && *row >= 0 && *row < run.Size();
  const std::size_t ri = hasRow ? static_cast<std::size_t>(*row) : 0;
  switch (which) {
    case AnalysisPlot::kScene: {
      plot.title = QStringLiteral("Scene (%1)").arg(runName);
      plot.xLabel = QStringLiteral("x");
      plot.xUnit = QStringLiteral("m");
      plot.yLabel = QStringLiteral("y");
      plot.yUnit = QStringLiteral("m");
      plot.equalAspect = true;
      const StateComponent* x = Component(run, 0);
      const StateComponent* y = Component(run, 1);
      if (x != nullptr && y != nullptr) {
        PlotSeries boxes;
        boxes.kind = PlotSeries::Kind::kBoxes;
        boxes.name = QStringLiteral("estimates");
        boxes.style = Style(QColor(120, 160, 210), 0.6);
        boxes.style.fill = QColor(31, 119, 180, 25);
        const std::size_t stride = std::max<std::size_t>(1, run.steps.size() / kSceneBoxes);
        for (std::size_t i = 0; i < run.steps.size(); i += stride) {
          if (std::isfinite(x->lo[i]) && std::isfinite(y->lo[i])) {
            boxes.boxes.emplace_back(QPointF(x->lo[i], y->lo[i]), QPointF(x->hi[i], y->hi[i]));
          }
        }
        series.push_back(std::move(boxes));
        series.push_back(Line(QStringLiteral("truth"), x->truth, y->truth, Style(kTruth, 1.2)));
      }
      for (std::size_t i = 0; i < run.filters.size(); ++i) {
        const FilterRun& f = run.filters[i];
        series.push_back(Line(Q(f.name), f.x, f.y, Style(FilterColour(i), 1.0)));
      }
      if (hasRow) {
        const StepScene* scene = ri < run.scenes.size() ? &run.scenes[ri] : nullptr;
        if (scene != nullptr && !scene->paving.empty()) {
          PlotSeries paving;
          paving.kind = PlotSeries::Kind::kBoxes;
          paving.name = QStringLiteral("paving at the step");
          paving.style = Style(QColor(110, 110, 110), 0.6);
          paving.style.fill = QColor(160, 160, 160, 120);
          for (const PlaneBox& b : scene->paving) {
            paving.boxes.emplace_back(QPointF(b.xLo, b.yLo), QPointF(b.xHi, b.yHi));
          }
          series.push_back(std::move(paving));
        }
        if (x != nullptr && y != nullptr && std::isfinite(x->lo[ri])) {
          PlotSeries current;
          current.kind = PlotSeries::Kind::kBoxes;
          current.name = QStringLiteral("estimate at the step");
          current.style = Style(kEstimate, 2.0);
          current.style.fill = QColor(31, 119, 180, 50);
          current.boxes.emplace_back(QPointF(x->lo[ri], y->lo[ri]), QPointF(x->hi[ri], y->hi[ri]));
          series.push_back(std::move(current));
        }
        if (scene != nullptr) {
          PlotSeries accepted;
          accepted.kind = PlotSeries::Kind::kSegments;
          accepted.name = QStringLiteral("accepted measurements");
          accepted.style = Style(kCompare, 0.8);
          PlotSeries rejected = accepted;
          rejected.name = QStringLiteral("rejected measurements");
          rejected.style = Style(kRejected, 1.0, Qt::DashLine);
          for (const MeasurementRay& ray : scene->rays) {
            (ray.rejected ? rejected : accepted)
                .segments.emplace_back(ray.x0, ray.y0, ray.x1, ray.y1);
          }
          accepted.legend = !accepted.segments.empty();
          rejected.legend = !rejected.segments.empty();
          series.push_back(std::move(accepted));
          series.push_back(std::move(rejected));
        }
        for (std::size_t fi = 0; fi < run.filters.size(); ++fi) {
          const FilterRun& f = run.filters[fi];
          if (ri < f.x.size() && std::isfinite(f.x[ri])) {
            PlotSeries ellipse;
            ellipse.kind = PlotSeries::Kind::kEllipses;
            ellipse.name = Q(f.name) + QStringLiteral(" 3σ");
            ellipse.style = Style(FilterColour(fi), 1.5);
            // The root of 9 P, by the closed form of a 2 x 2 symmetric square root.
            const double a = 9.0 * f.pxx[ri];
            const double b = 9.0 * f.pxy[ri];
            const double c = 9.0 * f.pyy[ri];
            const double s = std::sqrt(std::max(a * c - b * b, 0.0));
            const double t = std::sqrt(std::max(a + c + 2.0 * s, 0.0));
            if (t > 0.0) {
              ellipse.ellipses.push_back({f.x[ri], f.y[ri], (a + s) / t, b / t, (c + s) / t});
            }
            series.push_back(std::move(ellipse));
          }
        }
        if (x != nullptr && y != nullptr) {
          plot.markPoint = QPointF(x->truth[ri], y->truth[ri]);
        }
      }
      if (compare != nullptr) {
        const std::optional<int> cr = hasRow ? compare->RowOf(run.steps[ri]) : std::nullopt;
        const StateComponent* cx = Component(*compare, 0);
        const StateComponent* cy = Component(*compare, 1);
        if (cr && cx != nullptr && cy != nullptr) {
          const auto i = static_cast<std::size_t>(*cr);
          if (std::isfinite(cx->lo[i]) && std::isfinite(cy->lo[i])) {
            PlotSeries other;
            other.kind = PlotSeries::Kind::kBoxes;
            other.name = compareName + QStringLiteral(" at the step");
            other.style = Style(kCompare, 1.5, Qt::DashLine);
            other.style.fill = QColor(0, 0, 0, 0);
            other.boxes.emplace_back(QPointF(cx->lo[i], cy->lo[i]), QPointF(cx->hi[i], cy->hi[i]));
            series.push_back(std::move(other));
          }
        }
      }
      PlotSeries landmarks =
          Markers(QStringLiteral("landmarks"), MarkerShape::kSquare, kTruth, 7.0);
      for (const SceneLandmark& l : run.landmarks) {
        landmarks.x.push_back(l.x);
        landmarks.y.push_back(l.y);
      }
      series.push_back(std::move(landmarks));
      plot.markX.reset();
      plot.SetSeries(std::move(series));
      return;
    }
    case AnalysisPlot::kX:
    case AnalysisPlot::kY:
    case AnalysisPlot::kHeading:
    case AnalysisPlot::kSpeed: {
      const char* name = which == AnalysisPlot::kX         ? "x"
                         : which == AnalysisPlot::kY       ? "y"
                         : which == AnalysisPlot::kHeading ? "heading"
                                                           : "speed";
      const StateComponent* c = Named(run, name);
      if (c == nullptr) {
        break;
      }
      plot.title = QStringLiteral("%1 against time").arg(Q(c->symbol));
      plot.yLabel = Q(c->symbol);
      plot.yUnit = Q(c->unit);
      if (which == AnalysisPlot::kHeading && run.model == "landmarks") {
        // The landmark model's headings are known to a turn: each interval shown in the turn
        // that puts its centre in [-π, π], the truth in the turn nearest that centre.
        StateComponent shown = *c;
        for (std::size_t i = 0; i < shown.lo.size(); ++i) {
          const double centre = (shown.lo[i] + shown.hi[i]) / 2.0;
          const double turns = std::isfinite(centre) ? std::round(centre / (2.0 * M_PI)) : 0.0;
          shown.lo[i] -= turns * 2.0 * M_PI;
          shown.hi[i] -= turns * 2.0 * M_PI;
          const double near = std::isfinite(centre) ? centre - turns * 2.0 * M_PI : 0.0;
          shown.truth[i] -= std::round((shown.truth[i] - near) / (2.0 * M_PI)) * 2.0 * M_PI;
        }
        AddComponentSeries(series, run, shown, QStringLiteral("estimate (%1)").arg(runName),
                           kEstimate, false);
        series.push_back(
            Line(QStringLiteral("truth"), run.times, shown.truth, Style(kTruth, 1.2)));
      } else {
        AddComponentSeries(series, run, *c, QStringLiteral("estimate (%1)").arg(runName),
                           kEstimate, false);
        series.push_back(Line(QStringLiteral("truth"), run.times, c->truth, Style(kTruth, 1.2)));
      }
      if (which == AnalysisPlot::kX || which == AnalysisPlot::kY) {
        for (std::size_t fi = 0; fi < run.filters.size(); ++fi) {
          const FilterRun& f = run.filters[fi];
          const QColor colour = FilterColour(fi);
          const bool onX = which == AnalysisPlot::kX;
          const std::vector<double>& v = onX ? f.x : f.y;
          const std::vector<double>& p = onX ? f.pxx : f.pyy;
          std::vector<double> lo(v.size());
          std::vector<double> hi(v.size());
          for (std::size_t i = 0; i < v.size(); ++i) {
            const double s = 3.0 * std::sqrt(std::max(p[i], 0.0));
            lo[i] = v[i] - s;
            hi[i] = v[i] + s;
          }
          series.push_back(Line(Q(f.name), run.times, v, Style(colour, 1.2)));
          series.push_back(Line(Q(f.name) + QStringLiteral(" ± 3σ"), run.times, lo,
                                Style(colour, 0.8, Qt::DashLine)));
          PlotSeries upper = Line(QString(), run.times, hi, Style(colour, 0.8, Qt::DashLine));
          upper.legend = false;
          series.push_back(std::move(upper));
        }
      }
      if (compare != nullptr) {
        if (const StateComponent* other = Named(*compare, name)) {
          AddComponentSeries(series, *compare, *other, compareName, kCompare, true);
        }
      }
      break;
    }
    case AnalysisPlot::kWidth: {
      plot.title = QStringLiteral("Width of the estimate");
      plot.yLabel = QStringLiteral("width");
      plot.yUnit = QStringLiteral("m, rad");
      const QColor colours[] = {kEstimate, QColor(23, 190, 207), QColor(140, 86, 75),
                                QColor(127, 127, 127)};
      for (std::size_t i = 0; i < run.components.size() && i < 4; ++i) {
        const StateComponent& c = run.components[i];
        series.push_back(Line(QStringLiteral("%1 (%2)").arg(Q(c.symbol), Q(c.unit)), run.times,
                              Widths(c), Style(colours[i], 1.3)));
      }
      if (compare != nullptr) {
        for (const char* name : {"x", "y"}) {
          if (const StateComponent* c = Named(*compare, name)) {
            series.push_back(Line(QStringLiteral("%1 (%2)").arg(Q(c->symbol), compareName),
                                  compare->times, Widths(*c), Style(kCompare, 1.1, Qt::DashLine)));
          }
        }
      }
      break;
    }
    case AnalysisPlot::kPositionError: {
      plot.title = QStringLiteral("Position error against the truth");
      plot.yLabel = QStringLiteral("distance");
      plot.yUnit = QStringLiteral("m");
      std::vector<double> error;
      std::vector<double> bound;
      PositionErrors(run, error, bound);
      series.push_back(Line(QStringLiteral("box centre"), run.times, error, Style(kEstimate, 1.4)));
      series.push_back(Line(QStringLiteral("box half diagonal (its bound)"), run.times, bound,
                            Style(kEstimate, 1.0, Qt::DashLine)));
      const StateComponent* x = Component(run, 0);
      const StateComponent* y = Component(run, 1);
      for (std::size_t fi = 0; fi < run.filters.size(); ++fi) {
        const FilterRun& f = run.filters[fi];
        if (x == nullptr || y == nullptr) {
          break;
        }
        std::vector<double> fe(f.x.size());
        std::vector<double> fb(f.x.size());
        for (std::size_t i = 0; i < f.x.size() && i < x->truth.size(); ++i) {
          fe[i] = std::hypot(f.x[i] - x->truth[i], f.y[i] - y->truth[i]);
          fb[i] = ThreeSigmaRadius(f.pxx[i], f.pxy[i], f.pyy[i]);
        }
        series.push_back(Line(Q(f.name), run.times, fe, Style(FilterColour(fi), 1.4)));
        series.push_back(Line(Q(f.name) + QStringLiteral(" 3σ"), run.times, fb,
                              Style(FilterColour(fi), 1.0, Qt::DashLine)));
      }
      if (compare != nullptr) {
        std::vector<double> ce;
        std::vector<double> cb;
        PositionErrors(*compare, ce, cb);
        series.push_back(Line(QStringLiteral("box centre (%1)").arg(compareName), compare->times,
                              ce, Style(kCompare, 1.2, Qt::DashLine)));
      }
      break;
    }
    case AnalysisPlot::kMeasurements: {
      plot.title = QStringLiteral("Measurements: %1").arg(Q(run.measurementName));
      plot.yLabel = Q(run.measurementName);
      plot.yUnit = Q(run.measurementUnit);
      PlotSeries accepted = Markers(QStringLiteral("accepted"), MarkerShape::kDot, kEstimate, 4.0);
      PlotSeries rejected =
          Markers(QStringLiteral("rejected"), MarkerShape::kCross, kRejected, 7.0);
      PlotSeries unjudged =
          Markers(QStringLiteral("not judged"), MarkerShape::kDot, kUnjudged, 3.0);
      PlotSeries flagged =
          Markers(run.model == "landmarks" ? QStringLiteral("outside its bounds by the truth")
                                           : QStringLiteral("flagged outlier"),
                  MarkerShape::kCircle, kFlagged, 10.0);
      for (const MeasurementMark& m : run.measurements) {
        const std::optional<int> at = run.RowOf(m.step);
        if (!at) {
          continue;
        }
        const double t = run.times[static_cast<std::size_t>(*at)];
        PlotSeries& target = !m.rejected ? unjudged : (*m.rejected ? rejected : accepted);
        target.x.push_back(t);
        target.y.push_back(m.value);
        if (m.flagged) {
          flagged.x.push_back(t);
          flagged.y.push_back(m.value);
        }
      }
      for (PlotSeries* s : {&accepted, &rejected, &unjudged, &flagged}) {
        s->legend = !s->x.empty();
        series.push_back(std::move(*s));
      }
      break;
    }
    case AnalysisPlot::kConfidence: {
      plot.title = QStringLiteral("Confidence bk");
      plot.yLabel = QStringLiteral("bk");
      plot.yUnit.clear();
      series.push_back(Line(runName, run.times, run.confidence, Style(kTruth, 1.3)));
      if (compare != nullptr) {
        series.push_back(Line(compareName, compare->times, compare->confidence,
                              Style(kCompare, 1.1, Qt::DashLine)));
      }
      break;
    }
    case AnalysisPlot::kWindowCounts: {
      plot.title = QStringLiteral("Outliers in the window");
      plot.yLabel = QStringLiteral("measurements");
      plot.yUnit.clear();
      series.push_back(Line(QStringLiteral("tolerated (q)"), run.times, run.tolerated,
                            Style(kCompare, 1.2, Qt::DashLine)));
      series.push_back(Line(QString::fromStdString(run.outlierName), run.times, run.windowFlagged,
                            Style(kFlagged, 1.3)));
      series.push_back(
          Line(QStringLiteral("rejected"), run.times, run.windowRejected, Style(kRejected, 1.3)));
      break;
    }
  }
  MarkRow(plot, run, row);
  plot.SetSeries(std::move(series));
}

}  // namespace ordavex
