// The landmark settings reader on arbitrary bytes: it accepts settings the estimator can run with
// (and that write back to the same), or throws an input error naming the file; nothing else may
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
    ordavex::fuzz::CheckLandmarkSettingsAccepted(
        ordavex::ReadLandmarkSettings(in, "landmarks.txt"));
  } catch (const ordavex::InputError& e) {
    ordavex::fuzz::CheckMessage(e, "landmarks.txt");
  }
  return 0;
}
