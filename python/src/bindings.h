#pragma once

#include <pybind11/pybind11.h>

#include <chrono>
#include <optional>
#include <string>

#include "interval/rounding.h"

namespace ordavex::python {

namespace py = pybind11;

// Each part of the module adds its classes and functions.
void BindErrors(py::module_& m);
void BindInterval(py::module_& m);
void BindFiles(py::module_& m);
void BindRun(py::module_& m);
void BindCampaign(py::module_& m);
void BindLandmarks(py::module_& m);
void BindLandmarkRun(py::module_& m);

// The scenario or settings of either model, told apart by the file's first line.
py::object ReadAnyScenario(const std::string& fileName);
py::object ReadAnySettings(const std::string& fileName);

// "reference" or "rigorous"; a ValueError naming the argument for anything else.
Arithmetic ParseArithmetic(const std::string& name);
const char* ArithmeticName(Arithmetic arithmetic);

// A ValueError unless threads is 0 (all cores) or more.
void CheckThreads(int threads);

// Raises ordavex.InputError (file, line and fault as attributes) for a message of the loaders,
// "file:line: fault" or "file: fault", about the file `fileName`.
[[noreturn]] void ThrowInputError(const std::string& message, const std::string& fileName);

// Raises ordavex.OptionError with the message.
[[noreturn]] void ThrowOptionError(const std::string& message);

// A long call runs with the GIL released; between its steps it asks this poll whether Python
// has a signal to handle. Only the calling (main) thread runs Python's signal handlers, so the
// poll takes the GIL on that thread, at most every 20 ms, and keeps what the handlers raised
// (KeyboardInterrupt for Ctrl-C) to be raised once the call has stopped cleanly.
class SignalPoll {
 public:
  // Call without the GIL. True once a handler has raised.
  bool Raised();
  // Call with the GIL: raises what the handler raised, if it did.
  void RethrowIfRaised();

 private:
  std::chrono::steady_clock::time_point next_ = std::chrono::steady_clock::now();
  std::optional<py::error_already_set> raised_;
};

// Thrown from a step hook to end a replay between two steps when a signal handler raised.
struct Interrupted {};

}  // namespace ordavex::python
