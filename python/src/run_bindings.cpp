// run() and the stepping Observer for Python: the headless replay of the programs, with its trace,
// detail, statistics and rejections handed over as numpy arrays.

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "observer/paving.h"
#include "python/src/arrays.h"
#include "python/src/bindings.h"
#include "python/src/scenario.h"
#include "python/src/values.h"
#include "run/headless_replay.h"
#include "run/run_statistics.h"
#include "run/step_detail.h"

namespace ordavex::python {

// One row of the trace, the detail and the rejections as numpy records. A bound that does not
// exist at the step is NaN.
struct TraceRecord {
  std::int64_t k;
  double t, bk;
  double x_inf, x_sup, y_inf, y_sup, heading_inf, heading_sup, speed_inf, speed_sup;
  double truth_x, truth_y;
  // 1 or 0 when the step has an estimate; -1 when it has none.
  std::int8_t contains;
};

struct DetailRecord {
  std::int64_t k;
  bool ran;
  std::int64_t contractions, bisections, kept;
  double nx_inf, nx_sup, ny_inf, ny_sup, nh_inf, nh_sup, nv_inf, nv_sup;
  double px_inf, px_sup, py_inf, py_sup, ph_inf, ph_sup, pv_inf, pv_sup;
};

struct RejectionRecord {
  std::int64_t k;
  std::int64_t step;
  double value;
  bool flagged;
  bool rejected;
};

struct WindowRecord {
  std::int64_t step;
  double bearing_inf, bearing_sup, u1, u2;
  bool flagged;
  bool rejected;
};

namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// The four components' bounds into out[0..7]; NaN for a box that does not exist or an empty
// component.
void Bounds(const box& b, double* out) {
  for (int i = 1; i <= 4; ++i) {
    const bool known = b.Size() >= 4 && !b[i].isEmpty;
    out[2 * (i - 1)] = known ? b[i].inf : kNone;
    out[2 * (i - 1) + 1] = known ? b[i].sup : kNone;
  }
}

TraceRecord TraceOf(int k, double t, double bk, const box& estimate, double tx, double ty) {
  TraceRecord r{};
  r.k = k;
  r.t = t;
  r.bk = bk;
  Bounds(IsEmpty(estimate) ? box() : estimate, &r.x_inf);
  r.truth_x = tx;
  r.truth_y = ty;
  r.contains = IsEmpty(estimate) ? -1 : (HoldsPosition(estimate, tx, ty) ? 1 : 0);
  return r;
}

DetailRecord DetailOf(int k, const StepOutcome& outcome) {
  DetailRecord r{};
  r.k = k;
  r.ran = outcome.paved;
  r.contractions = outcome.paving.contractions;
  r.bisections = outcome.paving.bisections;
  r.kept = outcome.paving.kept;
  Bounds(outcome.paved ? outcome.narrowed : box(), &r.nx_inf);
  Bounds(outcome.predicted, &r.px_inf);
  return r;
}

Box ToBox(const box& b, Arithmetic arithmetic) {
  return Box{b, arithmetic};
}

// The runner's statistics file, and the same object as a dict.
std::string StatisticsJson(const RunSummary& summary, Arithmetic arithmetic, bool windowNoise) {
  return StatisticsFileJson(summary, arithmetic, windowNoise).dump(2) + "\n";
}

py::object StatisticsDict(const RunSummary& summary, Arithmetic arithmetic, bool windowNoise) {
  return py::module_::import("json").attr("loads")(
      StatisticsFileJson(summary, arithmetic, windowNoise).dump());
}

// The settings as the run uses them: the window carries the process noise when asked for.
ObserverSettings WithWindowNoise(const Settings& settings, bool windowNoise) {
  ObserverSettings values = settings.values;
  values.windowNoise = windowNoise;
  return values;
}

// What a whole run gives back.
struct RunResult {
  std::vector<TraceRecord> trace;
  std::vector<DetailRecord> detail;
  std::vector<RejectionRecord> rejections;
  std::string traceCsv;
  std::string detailCsv;
  RunSummary summary;
  Arithmetic arithmetic = Arithmetic::kReference;
  bool windowNoise = false;
  int threads = 1;
};

RunResult Run(const Scenario& scenario, const Settings& settings, const std::string& arithmeticName,
              int threads, bool windowNoise) {
  const Arithmetic arithmetic = ParseArithmetic(arithmeticName);
  CheckSettings(settings);
  CheckThreads(threads);
  const ObserverSettings values = WithWindowNoise(settings, windowNoise);
  RunResult result;
  result.arithmetic = arithmetic;
  result.windowNoise = windowNoise;
  const ScenarioData& data = scenario.data;
  SignalPoll poll;
  bool interrupted = false;
  {
    py::gil_scoped_release release;
    try {
      Paver paver(threads);
      result.threads = paver.ThreadsFor(values.bisectionLimit);
      const auto steps = static_cast<std::size_t>(std::max(0, data.recordCount - 3));
      result.trace.reserve(steps);
      result.detail.reserve(steps);
      // A window longer than the run never fills: no step lists its bearings.
      result.rejections.reserve(steps * std::min(steps, static_cast<std::size_t>(values.m)));
      RunStatistics statistics;
      ReplayHeadless(
          data, values, paver,
          [&](int k, const StepOutcome& outcome, const observer& obs, const ScenarioContext& ctx) {
            const auto r = static_cast<std::size_t>(k);
            const box& estimate = outcome.paved ? outcome.estimate : box();
            result.trace.push_back(TraceOf(k, ctx.t, obs.bk, estimate, data.posX[r], data.posY[r]));
            result.traceCsv +=
                TraceRow(k, ctx.t, obs.bk, estimate, data.posX[r], data.posY[r], windowNoise);
            result.traceCsv += '\n';
            result.detail.push_back(DetailOf(k, outcome));
            result.detailCsv += StepDetailRow(k, outcome);
            result.detailCsv += '\n';
            const StepFacts facts = DescribeStep(obs, ctx, data, k, outcome);
            for (const BearingVerdict& b : facts.bearings) {
              result.rejections.push_back({k, b.step, b.value, b.flagged, b.rejected});
            }
            statistics.Add(facts);
            if (poll.Raised()) {
              throw Interrupted{};
            }
          },
          arithmetic);
      result.summary = statistics.Summary();
    } catch (const Interrupted&) {
      interrupted = true;
    }
  }
  if (interrupted) {
    poll.RethrowIfRaised();
  }
  return result;
}

// The replay of run(), one step at a time.
class SteppingObserver {
 public:
  SteppingObserver(Scenario scenario, const Settings& settings, const std::string& arithmetic,
                   int threads, bool windowNoise)
      : scenario_(std::move(scenario)), settings_(settings), windowNoise_(windowNoise) {
    CheckSettings(settings_);
    CheckThreads(threads);
    paver_ = std::make_unique<Paver>(threads);
    ctx_.dt = scenario_.data.dt;
    ctx_.landmark = {scenario_.data.xLandmark, scenario_.data.yLandmark};
    // The replay's probability that a measurement is correct.
    ctx_.inlierProbability = 0.9;
    ctx_.paver = paver_.get();
    ctx_.arithmetic = ParseArithmetic(arithmetic);
    obs_ = observer(WithWindowNoise(settings_, windowNoise_), ctx_.inlierProbability);
    obs_.Reset();
  }

  int Steps() const { return std::max(0, scenario_.data.recordCount - 3); }
  bool Done() const { return k_ >= Steps(); }

  // Makes step k + 1 as ReplayHeadless does and describes it; None after the last step.
  py::object Step() {
    if (Done()) {
      return py::none();
    }
    py::dict view;
    std::vector<box> kept;
    StepOutcome outcome;
    StepFacts facts;
    bool tookMeasurements = false;
    {
      py::gil_scoped_release release;
      tookMeasurements = !IsEmpty(obs_.stateBox);
      ++k_;
      ctx_.t = ctx_.t + ctx_.dt;
      const auto r = static_cast<std::size_t>(k_);
      const StepMeasurements measured = MeasurementsOf(scenario_.data, r, ctx_.arithmetic);
      // Every flag given to the step counts the measurement as an outlier for the report.
      constexpr int kStepFlag = 0;
      outcome = obs_.Step(ctx_, scenario_.data.u1[r], scenario_.data.u2[r], measured.bearing,
                          kStepFlag, measured.heading, measured.speed);
      if (outcome.paved) {
        const auto boxes = paver_->LastKept();
        kept.assign(boxes.begin(), boxes.end());
      }
      facts = DescribeStep(obs_, ctx_, scenario_.data, k_, outcome);
      statistics_.Add(facts);
    }
    const Arithmetic a = ctx_.arithmetic;
    const auto r = static_cast<std::size_t>(k_);
    const box& estimate = outcome.paved ? outcome.estimate : box();
    view["k"] = k_;
    view["t"] = ctx_.t;
    view["bk"] = obs_.bk;
    view["ran"] = outcome.paved;
    view["estimate"] = IsEmpty(estimate) ? py::none() : py::cast(ToBox(estimate, a));
    view["narrowed"] = outcome.paved ? py::cast(ToBox(outcome.narrowed, a)) : py::none();
    view["predicted"] =
        outcome.predicted.Size() > 0 ? py::cast(ToBox(outcome.predicted, a)) : py::none();
    py::list keptBoxes;
    for (const box& b : kept) {
      keptBoxes.append(ToBox(b, a));
    }
    view["kept"] = keptBoxes;
    view["contractions"] = outcome.paving.contractions;
    view["bisections"] = outcome.paving.bisections;
    view["truth"] = py::make_tuple(scenario_.data.posX[r], scenario_.data.posY[r]);
    view["contains"] =
        IsEmpty(estimate)
            ? py::none()
            : py::cast(HoldsPosition(estimate, scenario_.data.posX[r], scenario_.data.posY[r]));
    view["window_outliers"] = facts.windowOutliers;
    view["over_q"] = facts.overQ;
    view["window"] = Window(tookMeasurements, facts);
    view["trace_row"] = TraceRow(k_, ctx_.t, obs_.bk, estimate, scenario_.data.posX[r],
                                 scenario_.data.posY[r], windowNoise_);
    return view;
  }

  // The state box after the last step (the prediction for the next one).
  Box State() const { return ToBox(obs_.stateBox, ctx_.arithmetic); }
  int K() const { return k_; }
  py::object Statistics() const {
    return StatisticsDict(statistics_.Summary(), ctx_.arithmetic, windowNoise_);
  }
  const Scenario& ScenarioOf() const { return scenario_; }

 private:
  // The window the step's paving used (or, while it fills, the measurements so far), oldest
  // first; empty once the estimate is empty, since the estimator then takes no measurement.
  py::array_t<WindowRecord> Window(bool tookMeasurements, const StepFacts& facts) const {
    std::vector<WindowRecord> rows;
    if (tookMeasurements) {
      const std::size_t n = obs_.bearingWindow.size();
      for (std::size_t i = 0; i < n; ++i) {
        const int step = k_ - static_cast<int>(n) + 1 + static_cast<int>(i);
        const auto s = static_cast<std::size_t>(step);
        WindowRecord w{};
        w.step = step;
        w.bearing_inf = obs_.bearingWindow[i].inf;
        w.bearing_sup = obs_.bearingWindow[i].sup;
        w.u1 = obs_.turnRateWindow[i];
        w.u2 = obs_.accelerationWindow[i];
        w.flagged = scenario_.data.outlierFlag[s] != 0.0;
        w.rejected = i < facts.bearings.size() && facts.bearings[i].rejected;
        rows.push_back(w);
      }
    }
    return ToArray(rows);
  }

  Scenario scenario_;
  Settings settings_;
  bool windowNoise_ = false;
  std::unique_ptr<Paver> paver_;
  ScenarioContext ctx_;
  observer obs_;
  int k_ = 0;
  RunStatistics statistics_;
};

}  // namespace

void BindRun(py::module_& m) {
  PYBIND11_NUMPY_DTYPE(TraceRecord, k, t, bk, x_inf, x_sup, y_inf, y_sup, heading_inf, heading_sup,
                       speed_inf, speed_sup, truth_x, truth_y, contains);
  PYBIND11_NUMPY_DTYPE(DetailRecord, k, ran, contractions, bisections, kept, nx_inf, nx_sup, ny_inf,
                       ny_sup, nh_inf, nh_sup, nv_inf, nv_sup, px_inf, px_sup, py_inf, py_sup,
                       ph_inf, ph_sup, pv_inf, pv_sup);
  PYBIND11_NUMPY_DTYPE(RejectionRecord, k, step, value, flagged, rejected);
  PYBIND11_NUMPY_DTYPE(WindowRecord, step, bearing_inf, bearing_sup, u1, u2, flagged, rejected);

  py::class_<RunResult>(m, "_RunResult", "What _run() gives back; ordavex.RunResult wraps it.")
      .def_property_readonly("trace", [](const RunResult& r) { return ToArray(r.trace); })
      .def_property_readonly("detail", [](const RunResult& r) { return ToArray(r.detail); })
      .def_property_readonly("rejections", [](const RunResult& r) { return ToArray(r.rejections); })
      .def_property_readonly(
          "statistics",
          [](const RunResult& r) { return StatisticsDict(r.summary, r.arithmetic, r.windowNoise); })
      .def_property_readonly("window_noise", [](const RunResult& r) { return r.windowNoise; })
      .def_property_readonly("arithmetic",
                             [](const RunResult& r) { return ArithmeticName(r.arithmetic); })
      .def_property_readonly("paving_threads", [](const RunResult& r) { return r.threads; })
      .def(
          "trace_csv",
          [](const RunResult& r) { return TraceHeader(r.windowNoise) + "\n" + r.traceCsv; },
          "The runner's --trace file.")
      .def(
          "detail_csv",
          [](const RunResult& r) { return std::string(kStepDetailHeader) + "\n" + r.detailCsv; },
          "The runner's --detail file.")
      .def(
          "statistics_json",
          [](const RunResult& r) { return StatisticsJson(r.summary, r.arithmetic, r.windowNoise); },
          "The runner's --stats file.");

  m.def("_run", &Run, py::arg("scenario"), py::arg("settings"), py::arg("arithmetic"),
        py::arg("threads"), py::arg("window_noise"),
        "The replay behind ordavex.run(): trace, detail, rejections and statistics of a whole "
        "run, with the GIL released.");

  py::class_<SteppingObserver>(m, "_Observer", "The replay behind ordavex.Observer.")
      .def(py::init<Scenario, const Settings&, const std::string&, int, bool>(),
           py::arg("scenario"), py::arg("settings"), py::arg("arithmetic"), py::arg("threads"),
           py::arg("window_noise"))
      .def("step", &SteppingObserver::Step,
           "Makes the next step and returns its fields as a dict; None after the last step.")
      .def_property_readonly("k", &SteppingObserver::K)
      .def_property_readonly("steps", &SteppingObserver::Steps)
      .def_property_readonly("done", &SteppingObserver::Done)
      .def_property_readonly("state", &SteppingObserver::State)
      .def_property_readonly("scenario", &SteppingObserver::ScenarioOf)
      .def("statistics", &SteppingObserver::Statistics,
           "The run statistics of the steps made so far.");
}

}  // namespace ordavex::python
