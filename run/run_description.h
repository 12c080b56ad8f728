// What the analysis view plots of a run, whatever the model: per step, the estimate's components
// as intervals with the truth, the confidence, the measurements with their flags and verdicts,
// the filters run beside the estimator, and the scene in the plane. Standard library only.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace ordavex {

// A rectangle of the plane, [xLo, xHi] x [yLo, yHi].
struct PlaneBox {
  double xLo = 0.0;
  double xHi = 0.0;
  double yLo = 0.0;
  double yHi = 0.0;
};

// One component of the state against time: its interval at every step (NaN bounds where the
// step has no estimate) and the true value (NaN where it is not known).
struct StateComponent {
  std::string name;    // "x", "heading"
  std::string symbol;  // "x", "θ"
  std::string unit;    // "m", "rad", "m/s"
  std::vector<double> lo;
  std::vector<double> hi;
  std::vector<double> truth;
};

// A filter run on the same measurements (a Kalman filter, say): its position estimate and the
// position covariance (xx, xy, yy) at every step; NaN where it has none.
struct FilterRun {
  std::string name;
  std::vector<double> x;
  std::vector<double> y;
  std::vector<double> pxx;
  std::vector<double> pxy;
  std::vector<double> pyy;
};

// One measurement of the run: the step it was made at, what it measured, whether the scenario
// flags it as an outlier, and whether the estimate rejects it (the latest estimate whose window
// held it; none when no estimate judged it).
struct MeasurementMark {
  int step = 0;
  double value = 0.0;
  std::string label;  // the landmark it was taken of, where there are several
  bool flagged = false;
  std::optional<bool> rejected;
};

// A measurement drawn in the scene at its step: a ray from the estimated position towards what
// it saw.
struct MeasurementRay {
  double x0 = 0.0;
  double y0 = 0.0;
  double x1 = 0.0;
  double y1 = 0.0;
  bool rejected = false;
};

struct SceneLandmark {
  double x = 0.0;
  double y = 0.0;
  std::string label;
};

// One measurement of a step's window, as the step inspector lists it.
struct WindowRow {
  // The step it joined the window at.
  int step = 0;
  // The landmark it was taken of, where there are several.
  std::string label;
  // In the order of RunDescription::windowColumns.
  std::vector<double> values;
  // Flagged by the scenario, or outside its bounds by the truth; none where that is not known.
  std::optional<bool> outlier;
  // Whether the step's estimate rejects it; none without an estimate.
  std::optional<bool> rejected;
};

// One step of the run beyond its components: its window, the scene's items and its counters.
struct StepScene {
  // The paving's kept boxes in the plane (empty when it did not run).
  std::vector<PlaneBox> paving;
  std::vector<MeasurementRay> rays;
  std::vector<WindowRow> window;
  // The step's counters in a line ("paving: 12 contractions, …").
  std::string summary;
};

struct RunDescription {
  // What the run is, for titles and legends ("data1.txt", "trace.csv").
  std::string title;
  // The model that made it ("reference", "landmarks").
  std::string model;
  // The time unit and the step numbers: steps[i] is the step of row i, times[i] its time.
  std::vector<int> steps;
  std::vector<double> times;
  // The state components, in order; the first two are the position in the plane.
  std::vector<StateComponent> components;
  // The confidence level at every step (NaN where it is not known).
  std::vector<double> confidence;
  // The measurements' quantity and unit, and the measurements in step order.
  std::string measurementName;  // "bearing"
  std::string measurementUnit;  // "rad"
  std::vector<MeasurementMark> measurements;
  // Per step: the outliers the window may hold (q), the measurements of the window flagged and
  // rejected (NaN where not known).
  std::vector<double> tolerated;
  std::vector<double> windowFlagged;
  std::vector<double> windowRejected;
  // What the window rows hold ("range", "bearing") and what their outlier column says.
  std::vector<std::string> windowColumns;
  std::string outlierName = "flagged";
  std::vector<FilterRun> filters;
  std::vector<SceneLandmark> landmarks;
  std::vector<StepScene> scenes;

  int Size() const { return static_cast<int>(steps.size()); }
  // The row of step k; none when the run has no such step.
  std::optional<int> RowOf(int k) const;
  // The row whose time is nearest t; none for an empty run.
  std::optional<int> RowNearTime(double t) const;
};

// Adds components without values, each as {name, symbol, unit}.
struct ComponentName {
  const char* name;
  const char* symbol;
  const char* unit;
};
void AddComponents(RunDescription& run, std::initializer_list<ComponentName> names);

}  // namespace ordavex
