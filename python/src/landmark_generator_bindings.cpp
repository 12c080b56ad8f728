// generate(model="landmarks") for Python: the landmark generator of `ordavex-cli generate --model
// landmarks`, its file byte for byte, and the scenario as the runner reads that file back.

#include <pybind11/stl.h>

#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "generator/generator.h"
#include "generator/landmark_generator.h"
#include "observer/input_error.h"
#include "python/src/bindings.h"
#include "python/src/landmark_files.h"

namespace ordavex::python {

namespace {

LandmarkScenarioFile GenerateLandmarks(LandmarkGeneratorOptions options,
                                       const std::optional<LandmarkSettingsFile>& settings,
                                       const std::optional<std::string>& output) {
  if (settings) {
    options.settings = settings->values;
    options.settingsFile = settings->source;
  }
  if (const auto problem = ValidateLandmarkOptions(options)) {
    ThrowOptionError(*problem);
  }
  std::string text;
  std::optional<std::string> refused;
  {
    py::gil_scoped_release release;
    try {
      text = FormatLandmarkScenario(options, SimulateLandmarks(options));
    } catch (const std::runtime_error& e) {
      // Bounds too loose for the arena, or no landmark ever in view: the command refuses these as
      // it refuses an option.
      refused = e.what();
    }
  }
  if (refused) {
    ThrowOptionError(*refused);
  }
  if (output) {
    try {
      WriteScenarioFile(*output, text);
    } catch (const std::exception& e) {
      throw py::value_error(e.what());
    }
  }
  // The records as the runner reads them back from the file.
  LandmarkScenarioFile scenario;
  scenario.source = output ? *output : "<generated>";
  std::istringstream in(text);
  try {
    scenario.data = ReadLandmarkScenario(in, scenario.source);
  } catch (const InputError& e) {
    throw std::logic_error(std::string("generate: the generated scenario does not read back: ") +
                           e.what());
  }
  return scenario;
}

}  // namespace

void BindLandmarkGenerator(py::module_& m) {
  using O = LandmarkGeneratorOptions;
  py::class_<O>(m, "_LandmarkGeneratorOptions",
                "The options of ordavex.generate(model=\"landmarks\").")
      .def(py::init<>())
      .def_readwrite("shape", &O::shape)
      .def_readwrite("landmarks", &O::landmarks)
      .def_readwrite("duration", &O::duration)
      .def_readwrite("rate", &O::rate)
      .def_readwrite("command_rate", &O::commandRate)
      .def_readwrite("truth_rate", &O::truthRate)
      .def_readwrite("speed", &O::speed)
      .def_readwrite("outlier_rate", &O::outlierRate)
      .def_readwrite("burst_length", &O::burstLength)
      .def_readwrite("outlier_kinds", &O::outlierKinds)
      .def_readwrite("noise", &O::noise)
      .def_readwrite("measurement_errors", &O::measurementErrors)
      .def_readwrite("input_noise", &O::inputNoise)
      .def_readwrite("input_errors", &O::inputErrors)
      .def_readwrite("max_range", &O::maxRange)
      .def_readwrite("field_of_view", &O::fieldOfView)
      .def_readwrite("seed", &O::seed)
      .def_readwrite("notes", &O::notes);
  m.def("_generate_landmarks", &GenerateLandmarks, py::arg("options"), py::arg("settings"),
        py::arg("output"),
        "The landmark generator behind ordavex.generate(model=\"landmarks\"): checks the "
        "options, writes the file when output is given, and returns the scenario as the runner "
        "reads that file.");
}

}  // namespace ordavex::python
