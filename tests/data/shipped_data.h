#pragma once

#include <filesystem>
#include <string>

namespace ordavex::testing {

// The shipped scenario and settings files, in the source tree's data/ folder.
std::filesystem::path ShippedFile(const std::string& name);
// Their bytes; an unreadable file is a test failure and reads as "".
std::string ReadShippedFile(const std::string& name);
// "data1.txt" to "data3.txt".
std::string ScenarioFileName(int scenario);

}  // namespace ordavex::testing
