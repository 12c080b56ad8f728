// The landmark model's files for Python: its scenario and settings, read with its own readers.
// read_scenario() and read_settings() tell the two models' files apart by their first line.

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <fstream>

#include "landmarks/scenario.h"
#include "landmarks/settings.h"
#include "observer/input_error.h"
#include "python/src/arrays.h"
#include "python/src/bindings.h"
#include "python/src/landmark_files.h"
#include "python/src/scenario.h"

namespace ordavex::python {

namespace {

using Known = LandmarkScenario::KnownLandmark;
using Command = LandmarkScenario::Command;
using Measurement = LandmarkScenario::Measurement;
using TruthPose = LandmarkScenario::TruthPose;

// The first line of a file, without a UTF-8 byte order mark; empty when it cannot be read (the
// reader then says why).
std::string FirstLine(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  std::string line;
  std::getline(in, line);
  if (line.rfind("\xEF\xBB\xBF", 0) == 0) {
    line.erase(0, 3);
  }
  return line;
}

// (c, d) of the first line, then (c2, d2) and so on of the further ones; None without a bound.
py::object Drift(const LandmarkSettings::Drift& drift) {
  if (!drift.given) {
    return py::none();
  }
  py::list values;
  for (const LandmarkSettings::Drift::Line& line : drift.Lines()) {
    values.append(line.c);
    values.append(line.d);
  }
  return py::tuple(values);
}

}  // namespace

void BindLandmarks(py::module_& m) {
  PYBIND11_NUMPY_DTYPE(Known, id, x, y);
  PYBIND11_NUMPY_DTYPE(Command, t, v, omega);
  PYBIND11_NUMPY_DTYPE(Measurement, t, landmark, range, bearing);
  PYBIND11_NUMPY_DTYPE(TruthPose, t, x, y, theta);

  py::class_<LandmarkScenarioFile>(
      m, "LandmarkScenario",
      "A scenario of the landmark model: known landmarks, commanded inputs, range and bearing "
      "measurements and an optional ground truth, each a numpy structured array in file order "
      "(seconds, metres, radians).")
      .def_property_readonly(
          "source", [](const LandmarkScenarioFile& s) { return s.source; },
          "The file it was read from.")
      .def_property_readonly(
          "landmarks", [](const LandmarkScenarioFile& s) { return ToArray(s.data.landmarks); },
          "The known landmarks: id, x, y.")
      .def_property_readonly(
          "commands", [](const LandmarkScenarioFile& s) { return ToArray(s.data.commands); },
          "The commanded forward speed v and turn rate omega, held from t on.")
      .def_property_readonly(
          "measurements",
          [](const LandmarkScenarioFile& s) { return ToArray(s.data.measurements); },
          "Range and bearing (from the heading) of a landmark: t, landmark, range, bearing.")
      .def_property_readonly(
          "truth", [](const LandmarkScenarioFile& s) { return ToArray(s.data.truth); },
          "The ground truth poses t, x, y, theta (may be empty).")
      .def("__repr__", [](const LandmarkScenarioFile& s) {
        return "<ordavex.LandmarkScenario " + py::repr(py::str(s.source)).cast<std::string>() +
               ", " + std::to_string(s.data.landmarks.size()) + " landmarks, " +
               std::to_string(s.data.measurements.size()) + " measurements>";
      });

  py::class_<LandmarkSettingsFile>(m, "LandmarkSettings",
                                   "The settings of the landmark model's estimator, as its "
                                   "settings file holds them. m, q, bisection_limit, recovery "
                                   "and start_boxes may be changed; run() and Observer check "
                                   "them as the reader does.")
      .def_property_readonly(
          "source", [](const LandmarkSettingsFile& s) { return s.source; },
          "The file they were read from.")
      .def_property(
          "m", [](const LandmarkSettingsFile& s) { return s.values.m; },
          [](LandmarkSettingsFile& s, int v) { s.values.m = v; }, "Window length.")
      .def_property(
          "q", [](const LandmarkSettingsFile& s) { return s.values.q; },
          [](LandmarkSettingsFile& s, int v) { s.values.q = v; }, "Tolerated outliers per window.")
      .def_property(
          "bisection_limit", [](const LandmarkSettingsFile& s) { return s.values.bisectionLimit; },
          [](LandmarkSettingsFile& s, int v) { s.values.bisectionLimit = v; },
          "Bisections per estimation step (negative: none).")
      .def_property_readonly(
          "estimate_at",
          [](const LandmarkSettingsFile& s) {
            return s.values.estimateAt == LandmarkSettings::EstimateAt::kRate ? "rate"
                                                                              : "measurement";
          },
          "\"measurement\" or \"rate\".")
      .def_property_readonly(
          "rate", [](const LandmarkSettingsFile& s) { return s.values.rate; },
          "Estimation steps per second, with estimate_at \"rate\".")
      .def_property_readonly(
          "lag", [](const LandmarkSettingsFile& s) { return s.values.lag; },
          "s: the true inputs at t lie around the commands of t - lag.")
      .def_property_readonly(
          "speed_error", [](const LandmarkSettingsFile& s) { return s.values.speedError; },
          "e_v (m/s).")
      .def_property_readonly(
          "turn_rate_error", [](const LandmarkSettingsFile& s) { return s.values.turnRateError; },
          "e_omega (rad/s).")
      .def_property_readonly(
          "speed_drift", [](const LandmarkSettingsFile& s) { return Drift(s.values.speedDrift); },
          "(c, d) of the integrated speed error, or None.")
      .def_property_readonly(
          "turn_rate_drift",
          [](const LandmarkSettingsFile& s) { return Drift(s.values.turnRateDrift); },
          "(c, d) of the integrated turn rate error, or None.")
      .def_property_readonly(
          "range_error",
          [](const LandmarkSettingsFile& s) {
            const auto& e = s.values.rangeError;
            return py::make_tuple(e.a1, e.b1, e.a2, e.b2);
          },
          "(a1, b1, a2, b2): the true range lies in [r - a1 - b1 r, r + a2 + b2 r].")
      .def_property_readonly(
          "bearing_error", [](const LandmarkSettingsFile& s) { return s.values.bearingError; },
          "e_beta (rad).")
      .def_property_readonly(
          "prior", [](const LandmarkSettingsFile& s) { return s.values.prior; },
          "x lower, x upper, y lower, y upper, theta lower, theta upper.")
      .def_property(
          "recovery", [](const LandmarkSettingsFile& s) { return s.values.recovery; },
          [](LandmarkSettingsFile& s, bool v) { s.values.recovery = v; },
          "Whether the estimate starts again from the prior box when it empties.")
      .def_property(
          "start_boxes", [](const LandmarkSettingsFile& s) { return s.values.startBoxes; },
          [](LandmarkSettingsFile& s, int v) { s.values.startBoxes = v; },
          "Most boxes a step's paving starts from (1: the hull of the boxes the step before "
          "kept).")
      .def("__repr__", [](const LandmarkSettingsFile& s) {
        return "<ordavex.LandmarkSettings " + py::repr(py::str(s.source)).cast<std::string>() +
               ", m=" + std::to_string(s.values.m) + ", q=" + std::to_string(s.values.q) +
               ", bisection_limit=" + std::to_string(s.values.bisectionLimit) + ">";
      });
}

py::object ReadAnyScenario(const std::string& fileName) {
  if (StartsAsLandmarkScenario(FirstLine(fileName))) {
    try {
      return py::cast(LandmarkScenarioFile{ReadLandmarkScenario(fileName), fileName});
    } catch (const InputError& e) {
      ThrowInputError(e.what(), fileName);
    }
  }
  return py::cast(ReadScenario(fileName));
}

py::object ReadAnySettings(const std::string& fileName) {
  if (FirstLine(fileName).rfind(kLandmarkSettingsFormat, 0) == 0) {
    try {
      return py::cast(LandmarkSettingsFile{ReadLandmarkSettings(fileName), fileName});
    } catch (const InputError& e) {
      ThrowInputError(e.what(), fileName);
    }
  }
  return py::cast(ReadSettings(fileName));
}

}  // namespace ordavex::python
