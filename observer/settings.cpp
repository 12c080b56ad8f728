#include <climits>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "observer/data_line.h"
#include "observer/input_error.h"
#include "observer/observer.h"

namespace ordavex {

namespace {

constexpr const char* kValueNames[12] = {
    "m (window length)",       "q (tolerated outliers)", "the reserved integer",
    "bisectionLimit",          "the x lower bound",      "the x upper bound",
    "the y lower bound",       "the y upper bound",      "the heading lower bound",
    "the heading upper bound", "the speed lower bound",  "the speed upper bound"};

}  // namespace

std::span<const char* const> ObserverSettingNames() {
  return kValueNames;
}

std::optional<SettingsProblem> CheckObserverSettings(const ObserverSettings& s) {
  if (s.m < 1) {
    return SettingsProblem{0, "m must be at least 1, is " + std::to_string(s.m)};
  }
  // The binomial tail forms 2m as an int.
  if (s.m > INT_MAX / 2) {
    return SettingsProblem{0, "m is too large (at most " + std::to_string(INT_MAX / 2) + "), is " +
                                  std::to_string(s.m)};
  }
  if (s.q < 0) {
    return SettingsProblem{1, "q must not be negative, is " + std::to_string(s.q)};
  }
  if (s.q >= s.m) {
    return SettingsProblem{
        1, "q must be less than m (" + std::to_string(s.m) + "), is " + std::to_string(s.q)};
  }
  for (std::size_t i = 0; i < s.initialBounds.size(); ++i) {
    const double bound = s.initialBounds[i];
    if (!std::isfinite(bound)) {
      return SettingsProblem{static_cast<int>(4 + i),
                             std::string(kValueNames[4 + i]) + " is not a finite number"};
    }
    // Beyond it a width (upper - lower) or a bisection's cut ((inf + 1.01 sup) / 2.01) overflows
    // to infinity.
    if (std::fabs(bound) > kMaxPriorBound) {
      char text[64];
      std::snprintf(text, sizeof text, "%g", bound);
      return SettingsProblem{static_cast<int>(4 + i),
                             std::string(kValueNames[4 + i]) + " is " + text +
                                 ", beyond the limit of 1e300 in magnitude (wider priors "
                                 "overflow the widths)"};
    }
  }
  return std::nullopt;
}

ObserverSettings ReadObserverSettings(const std::string& fileName) {
  std::ifstream in = OpenDataFile(fileName, "settings");
  return ReadObserverSettings(in, fileName);
}

ObserverSettings ReadObserverSettings(std::istream& in, const std::string& fileName) {
  DataLineReader reader(in, fileName);
  ObserverSettings s;
  int* const ints[kObserverIntegerSettings] = {&s.m, &s.q, &s.reserved, &s.bisectionLimit};
  int lines[12] = {};
  std::string line;
  for (int i = 0; i < 12; ++i) {
    if (!reader.ReadDataLine(line)) {
      throw InputError(fileName + ": the file ends after " + std::to_string(i) +
                       " of its 12 value lines; " + kValueNames[i] + " is missing");
    }
    lines[i] = reader.LineNumber();
    if (i < kObserverIntegerSettings) {
      switch (ScanInt(line, *ints[i])) {
        case ScanIntResult::kOk:
          break;
        case ScanIntResult::kNoNumber:
          throw InputError(reader.Where("expected an integer for " + std::string(kValueNames[i]) +
                                        ", found " + Quoted(line)));
        case ScanIntResult::kOutOfRange:
          throw InputError(reader.Where(std::string(kValueNames[i]) +
                                        " lies outside the int range: " + Quoted(line)));
      }
    } else {
      double& value = s.initialBounds[static_cast<std::size_t>(i - 4)];
      if (!ScanDouble(line, value)) {
        throw InputError(reader.Where("expected a number for " + std::string(kValueNames[i]) +
                                      ", found " + Quoted(line)));
      }
      if (!std::isfinite(value)) {
        throw InputError(reader.Where(std::string(kValueNames[i]) + " is not a finite number (" +
                                      NonFiniteName(value) + "): " + Quoted(line)));
      }
    }
  }
  if (const auto problem = CheckObserverSettings(s)) {
    throw InputError(fileName + ":" + std::to_string(lines[problem->valueIndex]) + ": " +
                     problem->message);
  }
  return s;
}

}  // namespace ordavex
