// run() and the stepping Observer of the landmark model for Python: the runner's landmark run, its
// trace and statistics written by the runner's own outputs, handed over as text and as numpy
// arrays.

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "observer/input_error.h"
#include "python/src/arrays.h"
#include "python/src/bindings.h"
#include "python/src/landmark_files.h"
#include "python/src/values.h"
#include "run/headless_replay.h"
#include "run/landmark_outputs.h"
#include "run/landmark_run.h"

namespace ordavex::python {

// One row of the trace, the detail and a window as numpy records. What does not exist at the step
// is NaN (a bound, the truth) or 0 (a count of a step that did not estimate).
struct LandmarkTraceRecord {
  std::int64_t k;
  double t;
  double x_inf, x_sup, y_inf, y_sup, theta_inf, theta_sup;
  double truth_x, truth_y, truth_theta;
  // 1 or 0 with an estimate and a known truth; -1 otherwise.
  std::int8_t contains;
  bool restarted;
};

struct LandmarkDetailRecord {
  std::int64_t k;
  double t;
  std::int64_t window_begin, window_end, fresh;
  bool estimated, restarted;
  std::int64_t start_boxes, contractions, bisections, kept, rejected, window_outliers;
};

// A measurement of a step's window: its index in the scenario and its record, whether the truth
// puts it outside its bounds (1), inside (0) or is unknown there (-1), and whether the step's
// estimate rejects it.
struct LandmarkWindowRecord {
  std::int64_t k;
  std::int64_t index;
  double t;
  std::int64_t landmark;
  double range, bearing;
  std::int8_t outlier;
  bool rejected;
};

namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

bool HasEstimate(const LandmarkStep& step) {
  return step.estimated && !IsEmpty(step.estimate);
}

LandmarkTraceRecord TraceOf(const LandmarkStepFacts& f) {
  LandmarkTraceRecord r{};
  r.k = f.step.k;
  r.t = f.step.t;
  const bool estimate = HasEstimate(f.step);
  using Bound = double LandmarkTraceRecord::*;
  constexpr Bound kBounds[3][2] = {
      {&LandmarkTraceRecord::x_inf, &LandmarkTraceRecord::x_sup},
      {&LandmarkTraceRecord::y_inf, &LandmarkTraceRecord::y_sup},
      {&LandmarkTraceRecord::theta_inf, &LandmarkTraceRecord::theta_sup}};
  for (int i = 1; i <= 3; ++i) {
    const auto c = static_cast<std::size_t>(i - 1);
    r.*kBounds[c][0] = estimate ? f.step.estimate[i].inf : kNone;
    r.*kBounds[c][1] = estimate ? f.step.estimate[i].sup : kNone;
  }
  r.truth_x = f.truth ? f.truth->x : kNone;
  r.truth_y = f.truth ? f.truth->y : kNone;
  r.truth_theta = f.truth ? f.truth->theta : kNone;
  r.contains = estimate && f.truth ? (f.contained ? 1 : 0) : -1;
  r.restarted = f.step.restarted;
  return r;
}

LandmarkDetailRecord DetailOf(const LandmarkStepFacts& f) {
  const LandmarkStep& s = f.step;
  LandmarkDetailRecord r{};
  r.k = s.k;
  r.t = s.t;
  r.window_begin = static_cast<std::int64_t>(s.windowBegin);
  r.window_end = static_cast<std::int64_t>(s.windowEnd);
  r.fresh = static_cast<std::int64_t>(s.windowEnd - s.newBegin);
  r.estimated = s.estimated;
  r.restarted = s.restarted;
  if (s.estimated) {
    r.start_boxes = s.startBoxes;
    r.contractions = s.paving.contractions;
    r.bisections = s.paving.bisections;
    r.kept = s.paving.kept;
    for (const WindowMeasurement& w : f.window) {
      r.rejected += w.rejected ? 1 : 0;
    }
  }
  r.window_outliers = f.windowOutliers;
  return r;
}

LandmarkWindowRecord WindowOf(int k, const WindowMeasurement& w, const LandmarkScenario& s) {
  const LandmarkScenario::Measurement& m = s.measurements[w.index];
  LandmarkWindowRecord r{};
  r.k = k;
  r.index = static_cast<std::int64_t>(w.index);
  r.t = m.t;
  r.landmark = m.landmark;
  r.range = m.range;
  r.bearing = m.bearing;
  r.outlier = w.outlier ? (*w.outlier ? 1 : 0) : -1;
  r.rejected = w.rejected;
  return r;
}

// The run, or a ValueError with the estimator's reason (settings changed in Python to values it
// refuses, a rate that makes too many steps), naming the scenario.
std::unique_ptr<LandmarkRun> MakeRun(const LandmarkScenarioFile& scenario,
                                     const LandmarkSettingsFile& settings, Arithmetic arithmetic,
                                     int threads) {
  try {
    return std::make_unique<LandmarkRun>(scenario.data, settings.values, threads, arithmetic);
  } catch (const InputError& e) {
    throw py::value_error(
        "the landmark run of " + scenario.source + " with " +
        (settings.source.empty() ? std::string("these settings") : settings.source) + ": " +
        e.what());
  }
}

py::object JsonDict(const std::string& text) {
  return py::module_::import("json").attr("loads")(text);
}

// What a whole landmark run gives back.
struct LandmarkRunResult {
  std::vector<LandmarkTraceRecord> trace;
  std::vector<LandmarkDetailRecord> detail;
  std::vector<LandmarkWindowRecord> rejections;
  std::string traceCsv;
  std::string detailCsv;
  std::string statisticsJson;
  Arithmetic arithmetic = Arithmetic::kReference;
  int threads = 1;
};

LandmarkRunResult RunLandmarks(const LandmarkScenarioFile& scenario,
                               const LandmarkSettingsFile& settings,
                               const std::string& arithmeticName, int threads) {
  const Arithmetic arithmetic = ParseArithmetic(arithmeticName);
  CheckThreads(threads);
  // Made with the GIL held: its faults become Python exceptions.
  const std::unique_ptr<LandmarkRun> run = MakeRun(scenario, settings, arithmetic, threads);
  LandmarkRunResult result;
  result.arithmetic = arithmetic;
  result.threads = run->Estimator().PavingThreads();
  SignalPoll poll;
  bool interrupted = false;
  {
    py::gil_scoped_release release;
    LandmarkOutputs outputs(*run);
    result.traceCsv = outputs.TraceHeader() + "\n";
    result.detailCsv = std::string(kLandmarkDetailHeader) + "\n";
    const auto steps = static_cast<std::size_t>(run->StepCount());
    result.trace.reserve(steps);
    result.detail.reserve(steps);
    int k = 0;
    try {
      while (run->HasNextStep()) {
        const LandmarkStepFacts& facts = run->NextStep();
        k = facts.step.k;
        result.traceCsv += outputs.Step(*run, facts);
        result.traceCsv += '\n';
        result.detailCsv += LandmarkDetailRow(facts);
        result.detailCsv += '\n';
        result.trace.push_back(TraceOf(facts));
        result.detail.push_back(DetailOf(facts));
        if (HasEstimate(facts.step)) {
          for (const WindowMeasurement& w : facts.window) {
            result.rejections.push_back(WindowOf(k, w, scenario.data));
          }
        }
        if (poll.Raised()) {
          interrupted = true;
          break;
        }
      }
    } catch (const std::bad_alloc&) {
      throw RunError("out of memory in the landmark run of " + scenario.source + " after step " +
                     std::to_string(k));
    } catch (const std::exception& e) {
      throw RunError("the landmark run of " + scenario.source + " failed after step " +
                     std::to_string(k) + ": " + e.what());
    }
    result.statisticsJson = outputs.StatisticsText();
  }
  if (interrupted) {
    poll.RethrowIfRaised();
  }
  return result;
}

// The landmark run of run(), one step at a time.
class LandmarkStepper {
 public:
  LandmarkStepper(const LandmarkScenarioFile& scenario, const LandmarkSettingsFile& settings,
                  const std::string& arithmetic, int threads)
      : scenario_(std::make_unique<LandmarkScenarioFile>(scenario)), settings_(settings) {
    const Arithmetic a = ParseArithmetic(arithmetic);
    CheckThreads(threads);
    run_ = MakeRun(*scenario_, settings_, a, threads);
    outputs_ = std::make_unique<LandmarkOutputs>(*run_);
    arithmetic_ = a;
  }

  int Steps() const { return run_->StepCount(); }
  bool Done() const { return !run_->HasNextStep(); }
  int K() const { return k_; }

  // Makes the next step as run() does and describes it; None after the last step.
  py::object Step() {
    if (Done()) {
      return py::none();
    }
    const LandmarkStepFacts* made = nullptr;
    std::string traceRow;
    std::vector<box> kept;
    {
      py::gil_scoped_release release;
      made = &run_->NextStep();
      traceRow = outputs_->Step(*run_, *made);
      kept = run_->Estimator().KeptBoxes();
    }
    const LandmarkStepFacts& f = *made;
    const LandmarkStep& s = f.step;
    k_ = s.k;
    const bool estimate = HasEstimate(s);
    py::dict view;
    view["k"] = s.k;
    view["t"] = s.t;
    view["estimated"] = s.estimated;
    view["restarted"] = s.restarted;
    view["estimate"] = estimate ? py::cast(Box{s.estimate, arithmetic_}) : py::none();
    py::list keptBoxes;
    for (const box& b : kept) {
      keptBoxes.append(Box{b, arithmetic_});
    }
    view["kept"] = keptBoxes;
    view["start_boxes"] = s.estimated ? s.startBoxes : 0;
    view["contractions"] = s.estimated ? s.paving.contractions : 0;
    view["bisections"] = s.estimated ? s.paving.bisections : 0;
    view["truth"] =
        f.truth ? py::object(py::make_tuple(f.truth->x, f.truth->y, f.truth->theta)) : py::none();
    view["contains"] = estimate && f.truth ? py::cast(f.contained) : py::none();
    std::vector<LandmarkWindowRecord> window;
    for (const WindowMeasurement& w : f.window) {
      window.push_back(WindowOf(s.k, w, scenario_->data));
    }
    view["window"] = ToArray(window);
    view["window_outliers"] = f.windowOutliers;
    view["over_q"] = f.overQ;
    view["trace_row"] = traceRow;
    view["detail_row"] = LandmarkDetailRow(f);
    estimate_ = estimate ? s.estimate : box();
    return view;
  }

  // The estimate of the last step made: an empty box before the first estimate and at a step
  // without one.
  Box State() const { return Box{estimate_, arithmetic_}; }
  py::object Statistics() const { return JsonDict(outputs_->StatisticsText()); }
  const LandmarkScenarioFile& ScenarioOf() const { return *scenario_; }

 private:
  // Held here, since the run keeps a reference to it.
  std::unique_ptr<LandmarkScenarioFile> scenario_;
  LandmarkSettingsFile settings_;
  Arithmetic arithmetic_ = Arithmetic::kReference;
  std::unique_ptr<LandmarkRun> run_;
  std::unique_ptr<LandmarkOutputs> outputs_;
  box estimate_;
  int k_ = 0;
};

}  // namespace

void BindLandmarkRun(py::module_& m) {
  PYBIND11_NUMPY_DTYPE(LandmarkTraceRecord, k, t, x_inf, x_sup, y_inf, y_sup, theta_inf, theta_sup,
                       truth_x, truth_y, truth_theta, contains, restarted);
  PYBIND11_NUMPY_DTYPE_EX(LandmarkDetailRecord, k, "k", t, "t", window_begin, "window_begin",
                          window_end, "window_end", fresh, "new", estimated, "estimated", restarted,
                          "restarted", start_boxes, "start_boxes", contractions, "contractions",
                          bisections, "bisections", kept, "kept", rejected, "rejected",
                          window_outliers, "window_outliers");
  PYBIND11_NUMPY_DTYPE(LandmarkWindowRecord, k, index, t, landmark, range, bearing, outlier,
                       rejected);

  py::class_<LandmarkRunResult>(m, "_LandmarkRunResult",
                                "What _run_landmarks() gives back; ordavex.RunResult wraps it.")
      .def_property_readonly("trace", [](const LandmarkRunResult& r) { return ToArray(r.trace); })
      .def_property_readonly("detail", [](const LandmarkRunResult& r) { return ToArray(r.detail); })
      .def_property_readonly("rejections",
                             [](const LandmarkRunResult& r) { return ToArray(r.rejections); })
      .def_property_readonly("statistics",
                             [](const LandmarkRunResult& r) { return JsonDict(r.statisticsJson); })
      .def_property_readonly(
          "arithmetic", [](const LandmarkRunResult& r) { return ArithmeticName(r.arithmetic); })
      .def_property_readonly("window_noise", [](const LandmarkRunResult&) { return false; })
      .def_property_readonly("paving_threads", [](const LandmarkRunResult& r) { return r.threads; })
      .def(
          "trace_csv", [](const LandmarkRunResult& r) { return r.traceCsv; },
          "The runner's --trace file.")
      .def(
          "detail_csv", [](const LandmarkRunResult& r) { return r.detailCsv; },
          "The runner's --detail file.")
      .def(
          "statistics_json", [](const LandmarkRunResult& r) { return r.statisticsJson; },
          "The runner's --stats file.");

  m.def("_run_landmarks", &RunLandmarks, py::arg("scenario"), py::arg("settings"),
        py::arg("arithmetic"), py::arg("threads"),
        "The landmark run behind ordavex.run(): trace, detail, rejections and statistics of a "
        "whole run, with the GIL released.");

  py::class_<LandmarkStepper>(m, "_LandmarkObserver", "The landmark run behind ordavex.Observer.")
      .def(py::init<const LandmarkScenarioFile&, const LandmarkSettingsFile&, const std::string&,
                    int>(),
           py::arg("scenario"), py::arg("settings"), py::arg("arithmetic"), py::arg("threads"))
      .def("step", &LandmarkStepper::Step,
           "Makes the next step and returns its fields as a dict; None after the last step.")
      .def_property_readonly("k", &LandmarkStepper::K)
      .def_property_readonly("steps", &LandmarkStepper::Steps)
      .def_property_readonly("done", &LandmarkStepper::Done)
      .def_property_readonly("state", &LandmarkStepper::State)
      .def_property_readonly("scenario", &LandmarkStepper::ScenarioOf)
      .def("statistics", &LandmarkStepper::Statistics,
           "The run statistics of the steps made so far.");
}

}  // namespace ordavex::python
