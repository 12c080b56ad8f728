// The landmark scenario reader on arbitrary bytes: it accepts a scenario that keeps the format's
// rules (and writes back to the same), or throws an input error naming the file; nothing else may
// escape.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/landmark_checks.h"
#include "observer/input_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  try {
    ordavex::fuzz::CheckLandmarkScenarioAccepted(ordavex::ReadLandmarkScenario(in, "run.txt"));
  } catch (const ordavex::InputError& e) {
    ordavex::fuzz::CheckMessage(e, "run.txt");
  }
  return 0;
}
