#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "experiment/campaign.h"
#include "generator/landmark_generator.h"
#include "interval/rounding.h"
#include "landmarks/settings.h"

namespace ordavex {

// A landmark campaign runs the landmark model's estimator over many scenarios: generated ones
// (--model landmarks: the cross product of the generator's lists and the observer's m, q and
// bisection-limit lists, times the seeds), or scenario files (--scenarios, --scenario-list: the
// files times the lists of m, q, bisection-limit and bound-scale, a scale of every error bound
// of the settings, for runs recorded on a real robot and imported).

// A scenario file of a campaign over files: its path and a digest of its bytes, so that a folder
// is not resumed over a file that has changed.
struct CampaignScenarioFile {
  std::string path;
  std::string digest;
};

// One run: the values of its parameters as runs.csv holds them, in the plan's order, and its
// seed (generated scenarios) or its scenario file (an index into the plan's files).
struct LandmarkCampaignRun {
  std::vector<std::string> values;
  std::uint64_t seed = 0;
  std::size_t scenario = 0;
};

struct LandmarkCampaignPlan {
  bool fromFiles = false;
  // The options of the parameters, in the order of the runs' values.
  std::vector<std::string> parameters;
  std::vector<LandmarkCampaignRun> runs;
  // The seeds of generated runs, the files of a campaign over files.
  std::vector<std::uint64_t> seeds;
  std::vector<CampaignScenarioFile> scenarios;
  Arithmetic arithmetic = Arithmetic::kReference;
  // The combinations the generator's or the settings' checks refuse, one line each.
  std::vector<std::string> refused;

  // runs.csv's columns of the parameters (the options with _ for -), then "seed" or "scenario".
  std::vector<std::string> ParameterColumns() const;
  // The runs of one combination: the seeds, or the files.
  std::size_t RunsPerCombination() const;
};

// The most bytes a scenario list may hold, and the longest path in it.
inline constexpr std::size_t kMaxScenarioListBytes = 1 << 24;

// Checks every value and makes the runs: the cross product of the lists in the order of the
// options (the seed, or the scenario file, innermost), less the combinations that the
// generator's or the settings' checks refuse (reported once each in `refused`). Lists left empty
// take generate's defaults, and the settings file's for m, q and bisection-limit. Relative paths
// of a scenario list are taken from the list's folder. Throws CampaignError naming the option
// and the value, and for an option of the reference model (--steps), a scenario list or file that
// cannot be read, or a path that runs.csv cannot hold (a comma, a quote, a line break).
LandmarkCampaignPlan PlanLandmarkCampaign(const CampaignOptions& options,
                                          const LandmarkSettings& base);

// The first option of the landmark model that the options give ("--duration", say), for a
// reference campaign to refuse; nothing when none is given.
std::optional<std::string> LandmarkOptionGiven(const CampaignOptions& options);

// The generator's options of a generated run, and the settings of any run (the base with the
// run's m, q and bisection-limit, and for a file its bounds scaled).
LandmarkGeneratorOptions LandmarkRunGeneratorOptions(const LandmarkCampaignPlan& plan,
                                                     const LandmarkCampaignRun& run,
                                                     const LandmarkSettings& base);
LandmarkSettings LandmarkRunSettings(const LandmarkCampaignPlan& plan,
                                     const LandmarkCampaignRun& run, const LandmarkSettings& base);

// The first cells of a run's row: its parameters, then its seed or its file's path.
std::string FormatLandmarkRunParameters(const LandmarkCampaignPlan& plan,
                                        const LandmarkCampaignRun& run);

// What defines the runs (as IdentityOf does for the reference model): the model, the lists, the
// seeds or the files and their digests, the arithmetic and the settings' values.
CampaignIdentity LandmarkIdentityOf(const LandmarkCampaignPlan& plan, const LandmarkSettings& base);
// The text of "campaign.ini" for a landmark campaign, which --config reads back.
std::string LandmarkCampaignIni(const LandmarkCampaignPlan& plan, const CampaignOptions& options,
                                const LandmarkSettings& base, const std::string& version);

// The landmark settings as one line for campaign.ini's comment: the keys and values of the
// settings file, separated by "; ".
std::string LandmarkSettingsLine(const LandmarkSettings& settings);
// The settings with every error bound (speed and turn-rate errors and drifts, range and bearing
// errors) multiplied by `scale`.
LandmarkSettings ScaledBounds(const LandmarkSettings& settings, double scale);

}  // namespace ordavex
