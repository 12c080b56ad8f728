#pragma once

#include <pybind11/numpy.h>

#include <vector>

namespace ordavex::python {

namespace py = pybind11;

// Rows of records as a numpy structured array (a copy), for a record type registered with
// PYBIND11_NUMPY_DTYPE.
template <class T>
py::array_t<T> ToArray(const std::vector<T>& rows) {
  return py::array_t<T>(static_cast<py::ssize_t>(rows.size()), rows.data());
}

}  // namespace ordavex::python
