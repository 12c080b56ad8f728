#pragma once

#include <string>

#include "landmarks/scenario.h"
#include "landmarks/settings.h"

namespace ordavex::python {

// A scenario and settings of the landmark model as Python holds them, with the file they were
// read from.
struct LandmarkScenarioFile {
  LandmarkScenario data;
  std::string source;
};

struct LandmarkSettingsFile {
  LandmarkSettings values;
  std::string source;
};

}  // namespace ordavex::python
