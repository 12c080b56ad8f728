#include "run/step_detail.h"

#include <charconv>

namespace ordavex {

std::string ShortestText(double v) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, result.ptr);
}

namespace {

void AppendBox(std::string& row, const box& b) {
  for (int i = 1; i <= 4; ++i) {
    if (b.Size() < 4) {
      row += ",,";
    } else if (b[i].isEmpty) {
      row += ",E,E";
    } else {
      row += ',' + ShortestText(b[i].inf) + ',' + ShortestText(b[i].sup);
    }
  }
}

}  // namespace

std::string StepDetailRow(int k, const StepOutcome& outcome) {
  std::string row = std::to_string(k);
  if (outcome.paved) {
    row += ",1," + std::to_string(outcome.paving.contractions) + ',' +
           std::to_string(outcome.paving.bisections) + ',' + std::to_string(outcome.paving.kept);
  } else {
    row += ",0,,,";
  }
  AppendBox(row, outcome.paved ? outcome.narrowed : box());
  AppendBox(row, outcome.predicted);
  return row;
}

}  // namespace ordavex
