#include "observer/data_line.h"

#include <charconv>
#include <cmath>

namespace ordavex {

bool DataLineReader::ReadDataLine(std::string& line) {
  std::string next;
  while (std::getline(in_, next)) {
    ++lineNumber_;
    if (!next.empty() && next.back() == '\r') {
      next.pop_back();
    }
    const bool comment = (!next.empty() && next[0] == '%') || (next.size() > 1 && next[1] == '%');
    if (!comment) {
      line = std::move(next);
      return true;
    }
  }
  return false;
}

std::string DataLineReader::Where(const std::string& what) const {
  return fileName_ + ":" + std::to_string(lineNumber_) + ": " + what;
}

std::string Quoted(const std::string& line) {
  constexpr std::size_t kShown = 40;
  return "\"" + (line.size() > kShown ? line.substr(0, kShown) + "..." : line) + "\"";
}

namespace {

// Start of the number as the scanning formats see it: leading white space skipped, an optional
// '+' sign dropped (std::from_chars takes only '-').
const char* NumberStart(const std::string& line) {
  const char* p = line.data();
  const char* end = p + line.size();
  while (p != end &&
         (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r')) {
    ++p;
  }
  if (p != end && *p == '+' && p + 1 != end && *(p + 1) != '-' && *(p + 1) != '+') {
    ++p;
  }
  return p;
}

}  // namespace

bool ScanDouble(const std::string& line, double& value, std::size_t* end) {
  const char* first = NumberStart(line);
  const char* last = line.data() + line.size();
  double parsed = 0.0;
  const auto [ptr, ec] = std::from_chars(first, last, parsed, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // Beyond the double range: what the scanning format would turn into an infinity or zero.
    value = std::numeric_limits<double>::infinity();
  } else if (ec != std::errc()) {
    return false;
  } else {
    value = parsed;
  }
  if (end != nullptr) {
    *end = static_cast<std::size_t>(ptr - line.data());
  }
  return true;
}

ScanIntResult ScanInt(const std::string& line, int& value) {
  const char* first = NumberStart(line);
  const char* last = line.data() + line.size();
  int parsed = 0;
  const auto [ptr, ec] = std::from_chars(first, last, parsed);
  if (ec == std::errc::result_out_of_range) {
    return ScanIntResult::kOutOfRange;
  }
  if (ec != std::errc()) {
    return ScanIntResult::kNoNumber;
  }
  value = parsed;
  return ScanIntResult::kOk;
}

}  // namespace ordavex
