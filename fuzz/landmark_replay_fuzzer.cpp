// Both landmark readers on arbitrary bytes, then, when both accept, a run of the estimator with
// its evaluation. The input is the settings file, a line "@@", and the scenario file. The run is
// capped (the first kReplayMeasurements measurements, a window of at most kReplayWindow, at most
// kReplayBisections bisections and kReplayStartBoxes start boxes and kReplayPredictFrom past
// estimates a step, at most kReplaySteps steps at a rate) so that one input stays quick; inputs of
// odd length run in the rigorous arithmetic. What must hold: only input errors are thrown, and
// every estimate is a box of three proper intervals whose position lies in the prior box.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/landmark_checks.h"
#include "observer/input_error.h"
#include "run/landmark_run.h"

namespace {

constexpr std::size_t kReplayMeasurements = 60;
constexpr int kReplayWindow = 24;
constexpr int kReplayBisections = 32;
constexpr int kReplayPredictFrom = 8;
constexpr int kReplayStartBoxes = 16;
constexpr double kReplaySteps = 200;

void CheckEstimate(const ordavex::box& X, const ordavex::LandmarkSettings& s) {
  using ordavex::fuzz::Check;
  if (ordavex::IsEmpty(X)) {
    return;
  }
  Check(X.Size() == 3, "estimate of dimension other than 3");
  for (int i = 1; i <= 3; ++i) {
    Check(!std::isnan(X[i].inf) && !std::isnan(X[i].sup) && X[i].inf <= X[i].sup,
          "estimate component not a proper interval");
  }
  for (int i = 1; i <= 2; ++i) {
    Check(X[i].inf >= s.prior[static_cast<std::size_t>(2 * i - 2)] &&
              X[i].sup <= s.prior[static_cast<std::size_t>(2 * i - 1)],
          "estimated position outside the prior box");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ordavex;
  using fuzz::Check;
  const fuzz::ReplayInput input = fuzz::SplitReplayInput(data, size);
  const std::string& scenarioText = input.scenario;

  LandmarkSettings settings;
  try {
    std::istringstream in(input.settings);
    settings = ReadLandmarkSettings(in, "landmarks.txt");
  } catch (const InputError& e) {
    fuzz::CheckMessage(e, "landmarks.txt");
    return 0;
  }
  fuzz::CheckLandmarkSettingsAccepted(settings);
  LandmarkScenario scenario;
  try {
    std::istringstream in(scenarioText);
    scenario = ReadLandmarkScenario(in, "run.txt");
  } catch (const InputError& e) {
    fuzz::CheckMessage(e, "run.txt");
    return 0;
  }
  fuzz::CheckLandmarkScenarioAccepted(scenario);

  if (scenario.measurements.size() > kReplayMeasurements) {
    scenario.measurements.resize(kReplayMeasurements);
  }
  settings.m = std::min(settings.m, kReplayWindow);
  settings.q = std::min(settings.q, settings.m - 1);
  settings.bisectionLimit = std::min(settings.bisectionLimit, kReplayBisections);
  settings.startBoxes = std::min(settings.startBoxes, kReplayStartBoxes);
  settings.predictFrom = std::min(settings.predictFrom, kReplayPredictFrom);
  if (settings.estimateAt == LandmarkSettings::EstimateAt::kRate) {
    const double span = scenario.measurements.back().t - scenario.measurements.front().t;
    if (span * settings.rate > kReplaySteps) {
      settings.rate = kReplaySteps / span;
    }
  }
  const Arithmetic arithmetic = size % 2 == 1 ? Arithmetic::kRigorous : Arithmetic::kReference;
  try {
    LandmarkRun run(scenario, settings, 1, arithmetic);
    int steps = 0;
    while (run.HasNextStep()) {
      const LandmarkStepFacts& facts = run.NextStep();
      ++steps;
      CheckEstimate(facts.step.estimate, settings);
      Check(facts.step.windowEnd - facts.step.windowBegin <= static_cast<std::size_t>(settings.m),
            "window longer than m");
      for (const box& b : run.Estimator().KeptBoxes()) {
        CheckEstimate(b, settings);
      }
    }
    Check(steps == run.StepCount(), "the run stopped early");
  } catch (const InputError& e) {
    // Only a run of too many steps is refused, and the caps keep runs short.
    Check(false, "the run of accepted files was refused:", e.what());
  } catch (const std::exception& e) {
    Check(false, "the run of accepted files threw:", e.what());
  }
  return 0;
}
