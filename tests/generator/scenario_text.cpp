#include "tests/generator/scenario_text.h"

#include <charconv>
#include <sstream>

#include <gtest/gtest.h>

namespace ordavex::testing {
namespace {

// The whole line must be one number, and it is read exactly (from_chars rounds correctly).
bool ParseNumbers(const std::string& line, std::vector<double>& values) {
  const char* p = line.data();
  const char* end = line.data() + line.size();
  values.clear();
  while (p < end) {
    while (p < end && *p == ' ') {
      ++p;
    }
    if (p == end) {
      break;
    }
    double value = 0.0;
    const auto result = std::from_chars(p, end, value);
    if (result.ec != std::errc()) {
      return false;
    }
    values.push_back(value);
    p = result.ptr;
  }
  return true;
}

}  // namespace

ScenarioText ParseScenarioText(const std::string& text) {
  ScenarioText parsed;
  std::istringstream in(text);
  std::string line;
  bool haveFirstLine = false;
  ScenarioText::Record record{};
  int field = 0;
  int lineNumber = 0;
  std::vector<double> values;
  while (std::getline(in, line)) {
    ++lineNumber;
    parsed.longestLine = std::max(parsed.longestLine, line.size());
    if ((!line.empty() && line[0] == '%') || (line.size() > 1 && line[1] == '%')) {
      if (haveFirstLine) {
        ADD_FAILURE() << "comment after the first line, line " << lineNumber << ": " << line;
      }
      parsed.comments.push_back(line);
      continue;
    }
    if (!ParseNumbers(line, values)) {
      ADD_FAILURE() << "line " << lineNumber << " is not numbers: '" << line << "'";
      return parsed;
    }
    if (!haveFirstLine) {
      if (values.size() != 3) {
        ADD_FAILURE() << "first line " << lineNumber << " does not hold three numbers: " << line;
        return parsed;
      }
      parsed.dt = values[0];
      parsed.xLandmark = values[1];
      parsed.yLandmark = values[2];
      haveFirstLine = true;
      continue;
    }
    if (values.size() != 1) {
      ADD_FAILURE() << "line " << lineNumber << " does not hold one number: " << line;
      return parsed;
    }
    record[static_cast<std::size_t>(field)] = values[0];
    if (++field == ScenarioText::kLineCount) {
      parsed.records.push_back(record);
      field = 0;
    }
  }
  EXPECT_TRUE(haveFirstLine) << "no first line";
  EXPECT_EQ(field, 0) << "the text ends inside a record";
  return parsed;
}

}  // namespace ordavex::testing
