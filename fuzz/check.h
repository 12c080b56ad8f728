#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

// The checks every fuzz target makes. A failed check prints what did not hold and aborts, which
// libFuzzer reports as a finding with the input that caused it.
namespace ordavex::fuzz {

// The input of a replay target: the settings file, a line "@@", the scenario file (empty when
// the line is missing).
struct ReplayInput {
  std::string settings;
  std::string scenario;
};

inline ReplayInput SplitReplayInput(const std::uint8_t* data, std::size_t size) {
  static const std::string kSeparator = "\n@@\n";
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = text.find(kSeparator);
  if (cut == std::string::npos) {
    return {text, ""};
  }
  return {text.substr(0, cut), text.substr(cut + kSeparator.size())};
}

inline void Check(bool holds, const char* what, const std::string& detail = {}) {
  if (!holds) {
    std::fprintf(stderr, "fuzz check failed: %s %s\n", what, detail.c_str());
    std::abort();
  }
}

// An input error names the file first: "file: ..." or "file:line: ...".
inline void CheckMessage(const std::exception& e, const std::string& fileName) {
  const std::string message = e.what();
  Check(message.compare(0, fileName.size(), fileName) == 0 && message.size() > fileName.size() &&
            message[fileName.size()] == ':',
        "message does not start with the file's name:", message);
}

}  // namespace ordavex::fuzz
