#include "python/src/bindings.h"
#include "version/version.h"

PYBIND11_MODULE(_ordavex, m) {
  m.doc() =
      "The compiled core of the ordavex package: the estimator, the runner, the generator "
      "and the campaigns of the programs, over the same libraries.";
  m.attr("__version__") = std::string(ordavex::ProjectVersion());
  m.attr("build_commit") = std::string(ordavex::BuildCommit());
  ordavex::python::BindErrors(m);
  ordavex::python::BindInterval(m);
  ordavex::python::BindFiles(m);
  ordavex::python::BindRun(m);
  ordavex::python::BindCampaign(m);
  ordavex::python::BindLandmarks(m);
  ordavex::python::BindLandmarkRun(m);
}
