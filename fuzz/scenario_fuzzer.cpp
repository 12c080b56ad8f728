// The scenario loader on arbitrary bytes: it accepts finite, consistent series, or throws an
// input error naming the file; nothing else may escape.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/fuzz_checks.h"
#include "observer/input_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  try {
    ordavex::fuzz::CheckScenario(ordavex::ReadScenarioFile(in, "data1.txt"));
  } catch (const ordavex::InputError& e) {
    ordavex::fuzz::CheckMessage(e, "data1.txt");
  }
  return 0;
}
