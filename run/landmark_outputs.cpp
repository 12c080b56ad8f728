#include "run/landmark_outputs.h"

#include "run/step_detail.h"

namespace ordavex {

namespace {

std::string Joined(const std::vector<std::string>& cells) {
  std::string row;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    row += (i == 0 ? "" : ",") + cells[i];
  }
  return row;
}

}  // namespace

LandmarkOutputs::LandmarkOutputs(const LandmarkRun& run) : groups_(LandmarkOutputGroups(run)) {}

std::string LandmarkOutputs::TraceHeader() const {
  std::vector<std::string> columns{"k", "t"};
  for (const auto& g : groups_) {
    const std::vector<std::string> own = g->Columns();
    columns.insert(columns.end(), own.begin(), own.end());
  }
  return Joined(columns);
}

const std::string& LandmarkOutputs::Step(const LandmarkRun& run, const LandmarkStepFacts& facts) {
  cells_.assign({std::to_string(facts.step.k), ShortestText(facts.step.t)});
  for (const auto& g : groups_) {
    g->Step(run, facts, cells_);
  }
  row_ = Joined(cells_);
  return row_;
}

nlohmann::ordered_json LandmarkOutputs::Statistics() const {
  nlohmann::ordered_json j;
  for (const auto& g : groups_) {
    g->Summarize(j);
  }
  return j;
}

std::string LandmarkOutputs::StatisticsText() const {
  return Statistics().dump(2) + "\n";
}

std::string LandmarkOutputs::Describe() const {
  std::string text;
  for (const auto& g : groups_) {
    text += g->Describe();
  }
  return text;
}

LandmarkSummary LandmarkOutputs::Summary() const {
  for (const auto& g : groups_) {
    if (const auto* estimate = dynamic_cast<const EstimateOutputs*>(g.get())) {
      return estimate->Summary();
    }
  }
  return {};
}

}  // namespace ordavex
