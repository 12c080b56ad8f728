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

bool HoldsPosition(const box& estimate, double x, double y) {
  return !IsEmpty(estimate) && estimate[1].inf <= x && x <= estimate[1].sup &&
         estimate[2].inf <= y && y <= estimate[2].sup;
}

std::string TraceHeader(bool windowNoise) {
  return std::string(kTraceHeader) + (windowNoise ? ",window_noise" : "");
}

std::string TraceRow(int k, double t, double bk, const box& estimate, double truthX, double truthY,
                     bool windowNoise) {
  const bool estimated = !IsEmpty(estimate);
  std::string row = std::to_string(k) + ',' + ShortestText(t) + ',' + ShortestText(bk);
  for (int i = 1; i <= 4; ++i) {
    if (estimated) {
      row += ',' + ShortestText(estimate[i].inf) + ',' + ShortestText(estimate[i].sup);
    } else {
      row += ",,";
    }
  }
  row += ',' + ShortestText(truthX) + ',' + ShortestText(truthY) + ',';
  if (estimated) {
    row += HoldsPosition(estimate, truthX, truthY) ? '1' : '0';
  }
  if (windowNoise) {
    row += ",1";
  }
  return row;
}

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
