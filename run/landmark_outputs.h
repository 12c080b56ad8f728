#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "run/landmark_run.h"

namespace ordavex {

// The trace and the statistics of a landmark run as the runner writes them: every output group
// of the run fed the steps in order. The runner and the Python module both write through it, so
// that their files are the same bytes.
class LandmarkOutputs {
 public:
  explicit LandmarkOutputs(const LandmarkRun& run);

  // The trace's header line "k,t,..." (no line end).
  std::string TraceHeader() const;
  // Feeds one step to every group and returns its trace row (no line end).
  const std::string& Step(const LandmarkRun& run, const LandmarkStepFacts& facts);
  // The statistics of the steps fed so far: every group's keys, in the groups' order.
  nlohmann::ordered_json Statistics() const;
  // The statistics file's text (the object indented by 2, a line end after it).
  std::string StatisticsText() const;
  // The groups' lines of the printed summary.
  std::string Describe() const;
  // The set estimate's summary.
  LandmarkSummary Summary() const;

 private:
  std::vector<std::unique_ptr<LandmarkOutputGroup>> groups_;
  std::vector<std::string> cells_;
  std::string row_;
};

}  // namespace ordavex
