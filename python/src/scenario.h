#pragma once

#include <string>

#include "observer/observer.h"
#include "run/scenario_data.h"

namespace ordavex::python {

// A scenario as Python holds it: the records and where they came from.
struct Scenario {
  ScenarioData data;
  std::string source;
};

// Settings and the file they were read from ("" for values given in Python).
struct Settings {
  ObserverSettings values;
  std::string source;
};

// The loaders, raising ordavex.InputError.
Scenario ReadScenario(const std::string& fileName);
Settings ReadSettings(const std::string& fileName);
// Raises ValueError naming the value that the settings check refuses.
void CheckSettings(const Settings& settings);

}  // namespace ordavex::python
