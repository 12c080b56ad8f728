#include "tests/data/shipped_data.h"

#include <gtest/gtest.h>

#include "tests/support/scratch_dir.h"

namespace ordavex::testing {

std::filesystem::path ShippedFile(const std::string& name) {
  return std::filesystem::path(ORDAVEX_SOURCE_DIR) / "data" / name;
}

std::string ReadShippedFile(const std::string& name) {
  const std::filesystem::path path = ShippedFile(name);
  EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path << " is missing";
  return ScratchDir::Read(path);
}

std::string ScenarioFileName(int scenario) {
  return "data" + std::to_string(scenario) + ".txt";
}

}  // namespace ordavex::testing
