// Scenarios and settings for Python: read with the programs' loaders (their checks and messages),
// or generated as `ordavex-cli generate` makes them.

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include "experiment/run_metrics.h"
#include "generator/generator.h"
#include "observer/input_error.h"
#include "observer/observer.h"
#include "python/src/bindings.h"
#include "python/src/scenario.h"

namespace ordavex::python {

namespace {

py::array_t<double> Array(const std::vector<double>& values) {
  return py::array_t<double>(static_cast<py::ssize_t>(values.size()), values.data());
}

py::array_t<bool> Flags(const std::vector<double>& values) {
  py::array_t<bool> flags(static_cast<py::ssize_t>(values.size()));
  auto out = flags.mutable_unchecked<1>();
  for (std::size_t i = 0; i < values.size(); ++i) {
    out(static_cast<py::ssize_t>(i)) = values[i] != 0.0;
  }
  return flags;
}

// A str or an os.PathLike as the file name the loaders are given.
std::string PathText(const py::object& path) {
  return py::module_::import("os").attr("fspath")(path).cast<std::string>();
}

}  // namespace

Scenario ReadScenario(const std::string& fileName) {
  try {
    Scenario scenario;
    scenario.data = ReadScenarioFile(fileName);
    scenario.source = fileName;
    return scenario;
  } catch (const InputError& e) {
    ThrowInputError(e.what(), fileName);
  }
}

Settings ReadSettings(const std::string& fileName) {
  try {
    return Settings{ReadObserverSettings(fileName), fileName};
  } catch (const InputError& e) {
    ThrowInputError(e.what(), fileName);
  }
}

void CheckSettings(const Settings& settings) {
  if (const auto problem = CheckObserverSettings(settings.values)) {
    const auto index = static_cast<std::size_t>(problem->valueIndex);
    throw py::value_error("settings" +
                          (settings.source.empty() ? std::string() : " of " + settings.source) +
                          ", " + ObserverSettingNames()[index] + ": " + problem->message);
  }
}

void BindFiles(py::module_& m) {
  py::class_<Scenario>(m, "Scenario",
                       "A scenario: its time step, landmark and records, as the replay reads "
                       "them. Series are numpy arrays with one element per record (the run steps "
                       "through records 1 to steps).")
      .def_property_readonly(
          "source", [](const Scenario& s) { return s.source; },
          "The file it was read from, or \"<generated>\".")
      .def_property_readonly(
          "dt", [](const Scenario& s) { return s.data.dt; }, "Time step, in seconds.")
      .def_property_readonly(
          "landmark",
          [](const Scenario& s) { return py::make_tuple(s.data.xLandmark, s.data.yLandmark); },
          "The landmark's position (x, y), in metres.")
      .def_property_readonly(
          "record_count", [](const Scenario& s) { return s.data.recordCount; },
          "Records in the file.")
      .def_property_readonly(
          "steps", [](const Scenario& s) { return std::max(0, s.data.recordCount - 3); },
          "Steps of a run: record_count - 3.")
      .def_property_readonly(
          "time", [](const Scenario& s) { return Array(s.data.time); }, "Record line 1, s.")
      .def_property_readonly(
          "u1", [](const Scenario& s) { return Array(s.data.u1); }, "Turn rate input, rad/s.")
      .def_property_readonly(
          "u2", [](const Scenario& s) { return Array(s.data.u2); }, "Acceleration input, m/s².")
      .def_property_readonly(
          "x", [](const Scenario& s) { return Array(s.data.posX); }, "True x, m.")
      .def_property_readonly(
          "y", [](const Scenario& s) { return Array(s.data.posY); }, "True y, m.")
      .def_property_readonly(
          "heading", [](const Scenario& s) { return Array(s.data.heading); },
          "Measured heading, rad.")
      .def_property_readonly(
          "speed", [](const Scenario& s) { return Array(s.data.speed); }, "Measured speed, m/s.")
      .def_property_readonly(
          "bearing", [](const Scenario& s) { return Array(s.data.bearing); },
          "Measured landmark bearing from the heading, rad.")
      .def_property_readonly(
          "true_heading", [](const Scenario& s) { return Array(s.data.trueHeading); },
          "True heading, rad (record line 9).")
      .def_property_readonly(
          "true_speed", [](const Scenario& s) { return Array(s.data.trueSpeed); },
          "True speed, m/s (record line 10).")
      .def_property_readonly(
          "ref_x", [](const Scenario& s) { return Array(s.data.refX); }, "Reference filter's x, m.")
      .def_property_readonly(
          "ref_y", [](const Scenario& s) { return Array(s.data.refY); }, "Reference filter's y, m.")
      .def_property_readonly(
          "outlier", [](const Scenario& s) { return Flags(s.data.outlierFlag); },
          "The file's outlier flag of each bearing (record line 13).")
      .def_property_readonly(
          "ellipse",
          [](const Scenario& s) {
            return py::make_tuple(Array(s.data.ellipseA), Array(s.data.ellipseB),
                                  Array(s.data.ellipseC));
          },
          "(a, b, c): the reference filter's 3-sigma ellipse [[a, b], [b, c]] per record.")
      .def("__repr__", [](const Scenario& s) {
        return "<ordavex.Scenario " + py::repr(py::str(s.source)).cast<std::string>() + ", " +
               std::to_string(std::max(0, s.data.recordCount - 3)) + " steps>";
      });

  py::class_<Settings>(m, "Settings",
                       "The twelve values of a settings file. The values may be changed; run(), "
                       "Observer and campaign() check them as the loader does.")
      .def(py::init([](int window, int tolerated, int bisectionLimit,
                       const std::array<double, 8>& bounds, int reserved) {
             Settings s{ObserverSettings{window, tolerated, reserved, bisectionLimit, bounds}, ""};
             CheckSettings(s);
             return s;
           }),
           py::arg("m"), py::arg("q"), py::arg("bisection_limit"), py::arg("initial_bounds"),
           py::arg("reserved") = 0,
           "Settings from values; initial_bounds is the prior box, lower then upper bound of x, "
           "y, heading and speed. Raises ValueError naming the value the loader would refuse.")
      .def_property(
          "m", [](const Settings& s) { return s.values.m; },
          [](Settings& s, int v) { s.values.m = v; }, "Window length.")
      .def_property(
          "q", [](const Settings& s) { return s.values.q; },
          [](Settings& s, int v) { s.values.q = v; }, "Tolerated outliers per window.")
      .def_property(
          "reserved", [](const Settings& s) { return s.values.reserved; },
          [](Settings& s, int v) { s.values.reserved = v; }, "Read and not used.")
      .def_property(
          "bisection_limit", [](const Settings& s) { return s.values.bisectionLimit; },
          [](Settings& s, int v) { s.values.bisectionLimit = v; }, "Bisections per step.")
      .def_property(
          "initial_bounds", [](const Settings& s) { return s.values.initialBounds; },
          [](Settings& s, const std::array<double, 8>& v) { s.values.initialBounds = v; },
          "The prior box: x lower, x upper, y lower, y upper, heading lower, heading upper, "
          "speed lower, speed upper.")
      .def_property_readonly(
          "source", [](const Settings& s) { return s.source; },
          "The file the values were read from; \"\" for values given.")
      .def("__repr__",
           [](const Settings& s) {
             return "Settings(m=" + std::to_string(s.values.m) +
                    ", q=" + std::to_string(s.values.q) +
                    ", bisection_limit=" + std::to_string(s.values.bisectionLimit) +
                    ", initial_bounds=" +
                    py::repr(py::tuple(py::cast(s.values.initialBounds))).cast<std::string>() +
                    (s.values.reserved != 0 ? ", reserved=" + std::to_string(s.values.reserved)
                                            : std::string()) +
                    ")";
           })
      .def("__eq__", [](const Settings& a, const Settings& b) {
        return a.values.m == b.values.m && a.values.q == b.values.q &&
               a.values.reserved == b.values.reserved &&
               a.values.bisectionLimit == b.values.bisectionLimit &&
               a.values.initialBounds == b.values.initialBounds;
      });

  m.def(
      "read_scenario", [](const py::object& path) { return ReadAnyScenario(PathText(path)); },
      py::arg("path"),
      "Reads a scenario file with the programs' loader: a Scenario, or a LandmarkScenario for a "
      "file of the landmark model (its first line \"ordavex landmark scenario 1\"). Raises "
      "InputError (file, line, fault) on a missing file, a malformed or non-finite number or a "
      "file that ends inside a record.");
  m.def(
      "read_settings", [](const py::object& path) { return ReadAnySettings(PathText(path)); },
      py::arg("path"),
      "Reads a settings file (\"observer.txt\") with the programs' loader, or the landmark "
      "model's (a LandmarkSettings, first line \"ordavex landmark settings 1\"). Raises InputError "
      "(file, line, fault) on a missing file, a missing or malformed value, or a value the "
      "estimator cannot use (m < 1, q < 0, q >= m, a bound that is not finite).");
  m.def(
      "_generate",
      [](const GeneratorOptions& options, const std::optional<std::string>& output) {
        if (const auto problem = ValidateOptions(options)) {
          ThrowOptionError(*problem);
        }
        SimulatedScenario simulated;
        std::string text;
        {
          py::gil_scoped_release release;
          simulated = SimulateScenario(options);
          if (output) {
            text = FormatScenario(options, simulated);
          }
        }
        if (output) {
          try {
            WriteScenarioFile(*output, text);
          } catch (const std::exception& e) {
            throw py::value_error(e.what());
          }
        }
        // The records as the runner reads them back from the file, without the text.
        Scenario scenario;
        scenario.source = output ? *output : "<generated>";
        scenario.data = ScenarioDataOf(simulated);
        return scenario;
      },
      py::arg("options"), py::arg("output") = py::none(),
      "The generator behind ordavex.generate(): checks the options, writes the file when "
      "output is given, and returns the scenario as the runner reads that file.");

  py::class_<GeneratorOptions>(m, "_GeneratorOptions", "The options of ordavex.generate().")
      .def(py::init<>())
      .def_readwrite("shape", &GeneratorOptions::shape)
      .def_readwrite("steps", &GeneratorOptions::steps)
      .def_readwrite("dt", &GeneratorOptions::dt)
      .def_property(
          "landmark",
          [](const GeneratorOptions& o) -> py::object {
            if (!o.landmark) {
              return py::none();
            }
            return py::make_tuple(o.landmark->x, o.landmark->y);
          },
          [](GeneratorOptions& o, const std::optional<std::array<double, 2>>& xy) {
            o.landmark =
                xy ? std::optional<PlanePoint>(PlanePoint{(*xy)[0], (*xy)[1]}) : std::nullopt;
          })
      .def_readwrite("outlier_rate", &GeneratorOptions::outlierRate)
      .def_readwrite("burst_length", &GeneratorOptions::burstLength)
      .def_readwrite("seed", &GeneratorOptions::seed)
      .def_readwrite("noise", &GeneratorOptions::noiseFraction)
      .def_readwrite("noise_model", &GeneratorOptions::noiseModel)
      .def_readwrite("initial_sigma", &GeneratorOptions::initialPositionSigma)
      .def_readwrite("reference", &GeneratorOptions::reference)
      .def_readwrite("notes", &GeneratorOptions::notes);
}

}  // namespace ordavex::python
