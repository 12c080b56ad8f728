// The settings loader on arbitrary bytes: it accepts settings the estimator can run with, or
// throws an input error naming the file; nothing else may escape.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/fuzz_checks.h"
#include "observer/input_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  try {
    ordavex::fuzz::CheckSettings(ordavex::ReadObserverSettings(in, "observer.txt"));
  } catch (const ordavex::InputError& e) {
    ordavex::fuzz::CheckMessage(e, "observer.txt");
  }
  return 0;
}
