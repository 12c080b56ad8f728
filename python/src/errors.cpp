#include <cctype>

#include "python/src/bindings.h"

namespace ordavex::python {

namespace {

// ordavex.InputError and ordavex.OptionError, made in BindErrors.
PyObject* gInputError = nullptr;
PyObject* gOptionError = nullptr;

}  // namespace

Arithmetic ParseArithmetic(const std::string& name) {
  if (name == "reference") {
    return Arithmetic::kReference;
  }
  if (name == "rigorous") {
    return Arithmetic::kRigorous;
  }
  throw py::value_error("arithmetic must be \"reference\" or \"rigorous\", not \"" + name + "\"");
}

const char* ArithmeticName(Arithmetic arithmetic) {
  return arithmetic == Arithmetic::kRigorous ? "rigorous" : "reference";
}

void CheckThreads(int threads) {
  if (threads < 0) {
    throw py::value_error("threads must be 0 (all cores) or more, is " + std::to_string(threads));
  }
}

void ThrowInputError(const std::string& message, const std::string& fileName) {
  // The loaders' messages start with the file name they were given, then ":line: " or ": ".
  std::string rest = message;
  py::object line = py::none();
  if (message.compare(0, fileName.size(), fileName) == 0) {
    rest = message.substr(fileName.size());
    std::size_t digits = 1;
    while (digits < rest.size() && std::isdigit(static_cast<unsigned char>(rest[digits]))) {
      ++digits;
    }
    if (rest.size() > digits + 1 && rest[0] == ':' && digits > 1 && rest[digits] == ':') {
      line = py::int_(std::stol(rest.substr(1, digits - 1)));
      rest = rest.substr(digits + 1);
    } else if (!rest.empty() && rest[0] == ':') {
      rest = rest.substr(1);
    }
    if (!rest.empty() && rest[0] == ' ') {
      rest = rest.substr(1);
    }
  }
  py::object error = py::reinterpret_borrow<py::object>(gInputError)(message);
  error.attr("file") = fileName;
  error.attr("line") = line;
  error.attr("fault") = rest;
  PyErr_SetObject(gInputError, error.ptr());
  throw py::error_already_set();
}

bool SignalPoll::Raised() {
  if (raised_) {
    return true;
  }
  const auto now = std::chrono::steady_clock::now();
  if (now < next_) {
    return false;
  }
  next_ = now + std::chrono::milliseconds(20);
  py::gil_scoped_acquire gil;
  if (PyErr_CheckSignals() != 0) {
    raised_.emplace();
    return true;
  }
  return false;
}

void SignalPoll::RethrowIfRaised() {
  if (raised_) {
    py::error_already_set raised = std::move(*raised_);
    raised_.reset();
    throw raised;
  }
}

void ThrowOptionError(const std::string& message) {
  PyErr_SetString(gOptionError, message.c_str());
  throw py::error_already_set();
}

void BindErrors(py::module_& m) {
  // Made once and kept for the life of the interpreter, as the module itself.
  gInputError = PyErr_NewExceptionWithDoc(
      "ordavex.InputError",
      "A scenario or settings file that cannot be used. str() is the loader's message "
      "\"file:line: fault\"; the attributes file, line (None when the fault has no line) and "
      "fault hold its parts.",
      PyExc_ValueError, nullptr);
  gOptionError = PyErr_NewExceptionWithDoc(
      "ordavex.OptionError",
      "An option of generate() or campaign() that cannot be used; the message names it and says "
      "what is wrong.",
      PyExc_ValueError, nullptr);
  if (gInputError == nullptr || gOptionError == nullptr) {
    throw py::error_already_set();
  }
  m.add_object("InputError", py::reinterpret_borrow<py::object>(gInputError));
  m.add_object("OptionError", py::reinterpret_borrow<py::object>(gOptionError));
}

}  // namespace ordavex::python
