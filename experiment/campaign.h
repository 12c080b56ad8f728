#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "generator/generator.h"
#include "interval/rounding.h"
#include "observer/observer.h"

namespace ordavex {

// A campaign that cannot be run as asked: a bad option value, a settings file that cannot be
// read, an output folder that holds another campaign. The message names the option or the file
// and says what is wrong.
class CampaignError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The options of a campaign as given, every parameter a list of values (a value may itself
// hold commas: "0.05,0.1" is two values). An empty observer list takes the settings file's
// value.
struct CampaignOptions {
  std::vector<std::string> shape{"loop"};
  std::vector<std::string> steps{"1000"};
  std::vector<std::string> outlierRate{"0.1"};
  std::vector<std::string> burstLength{"1"};
  std::vector<std::string> noise{"0.8"};
  std::vector<std::string> m;
  std::vector<std::string> q;
  std::vector<std::string> bisectionLimit;
  // Seeds and ranges of seeds: "1-200", "3,7,10-12".
  std::vector<std::string> seeds{"1"};
  // "reference" (the default) or "landmarks": the model whose scenarios the campaign runs.
  std::string model = "reference";
  // The landmark generator's own lists (an empty one takes generate's default); the shape, the
  // outlier rate, the burst length and the noise above serve both models. An outlier kinds value
  // names one kind or several joined by '+'.
  std::vector<std::string> landmarks;
  std::vector<std::string> duration;
  std::vector<std::string> rate;
  std::vector<std::string> commandRate;
  std::vector<std::string> truthRate;
  std::vector<std::string> speed;
  std::vector<std::string> outlierKinds;
  std::vector<std::string> inputNoise;
  std::vector<std::string> inputErrors;
  std::vector<std::string> measurementErrors;
  std::vector<std::string> maxRange;
  std::vector<std::string> fieldOfView;
  // Landmark scenario files instead of generated scenarios (given, or listed one per line in
  // scenarioList), each run with the settings' bounds scaled by a value of boundScale.
  std::vector<std::string> scenarios;
  std::string scenarioList;
  std::vector<std::string> boundScale;
  // The settings file; empty: the model's own, "observer.txt" or "landmarks.txt".
  std::string settings;
  std::string out = "campaign";
  // The estimator's arithmetic for every run: "reference" or "rigorous".
  std::string arithmetic = "reference";
  // The generator's noise model for every run: "uniform" or "drift" (kNoiseModels).
  std::string noiseModel = "uniform";
  // The window's propagation carries the process noise in every run.
  bool windowNoise = false;
  // The generator's outlier model for every run: one of kOutlierModels.
  std::string outlierModel = "uniform";
  // Where the filters beside the set estimate start: "prior" (the prior box's centre, the
  // covariance of a uniform spread over it) or "truth" (the true first state, as the
  // generator's reference filter).
  std::string filterStart = "prior";
  // The particle filter's particles.
  std::string particles = "500";
  // The settings file's twelve values, separated by spaces, in the file's order; when given,
  // they are used and no settings file is read (campaign.ini carries them).
  std::string settingsValues;
};

// The most runs a campaign may hold.
inline constexpr std::size_t kMaxCampaignRuns = 1000000;

// An output folder that holds a campaign made with other options.
class OtherCampaignError : public CampaignError {
 public:
  using CampaignError::CampaignError;
};

// One run: the generator's and the observer's parameters and the seed.
struct RunParameters {
  std::string shape;
  int steps = 0;
  double outlierRate = 0.0;
  int burstLength = 1;
  double noise = 0.0;
  int m = 0;
  int q = 0;
  int bisectionLimit = 0;
  std::uint64_t seed = 0;
  // The campaign's, the same for all its runs (no column of runs.csv).
  std::string noiseModel = "uniform";
  bool windowNoise = false;
  std::string outlierModel = "uniform";
  std::string filterStart = "prior";
  int particles = 500;
};

// The run's parameters and seed for a message: "(shape loop, steps 1000, ..., seed 3)".
std::string DescribeRun(const RunParameters& run);

// The scenario options of a run: generate's defaults for everything a campaign does not vary.
GeneratorOptions ScenarioOptions(const RunParameters& run);
// The observer settings of a run: `base` (the settings file) with the run's m, q,
// bisectionLimit and window noise.
ObserverSettings RunSettings(const RunParameters& run, const ObserverSettings& base);

// The checked value lists, each without repeats, in the order given.
struct CampaignGrid {
  std::vector<std::string> shape;
  std::vector<int> steps;
  std::vector<double> outlierRate;
  std::vector<int> burstLength;
  std::vector<double> noise;
  std::vector<int> m;
  std::vector<int> q;
  std::vector<int> bisectionLimit;
  std::vector<std::uint64_t> seeds;
  Arithmetic arithmetic = Arithmetic::kReference;
  std::string noiseModel = "uniform";
  bool windowNoise = false;
  std::string outlierModel = "uniform";
  std::string filterStart = "prior";
  int particles = 500;
};

// "1-3,7" style seed lists. Throws CampaignError naming --seeds on a malformed value, a range
// that runs backwards, a seed given twice or more than kMaxCampaignRuns seeds.
std::vector<std::uint64_t> ParseSeeds(const std::vector<std::string>& values);
// The seeds as the shortest list of ranges ("1-3,7").
std::string FormatSeeds(const std::vector<std::uint64_t>& seeds);

// Checks every value; the observer lists left empty take `base`'s value. Throws CampaignError
// naming the option and the value.
CampaignGrid ParseGrid(const CampaignOptions& options, const ObserverSettings& base);

// The runs of a campaign: the cross product of the lists, in the order of the options (shape
// outermost, the seed innermost), less the combinations that the settings check refuses.
struct CampaignPlan {
  std::vector<RunParameters> runs;
  // One line per refused observer combination: "m 5, q 8: q must be less than m (5), is 8".
  std::vector<std::string> refused;
};
// Throws CampaignError when the cross product holds more than kMaxCampaignRuns runs.
CampaignPlan PlanCampaign(const CampaignGrid& grid, const ObserverSettings& base);

// What defines the runs of a campaign, as option name -> canonical value: equal for two
// commands exactly when they make the same runs.csv. Holds the lists, the seeds and the
// settings file's values.
using CampaignIdentity = std::map<std::string, std::string>;
CampaignIdentity IdentityOf(const CampaignGrid& grid, const ObserverSettings& base);

// The text of "campaign.ini": a config file that --config reads back, from any folder, with every
// option of the campaign, the settings' values (--settings-values) and the version that made it.
std::string CampaignIni(const CampaignGrid& grid, const CampaignOptions& options,
                        const ObserverSettings& base, const std::string& version);
// The identity written in a "campaign.ini"; `name` names the file in messages. Options that a
// file written before they existed lacks take the value its runs were made with (noise-model
// uniform, window-noise off, outlier-model uniform, filter-start truth). Throws CampaignError when
// the text is not one that CampaignIni writes.
CampaignIdentity ReadIdentity(const std::string& text, const std::string& name);

// The settings of a campaign: the values of --settings-values when given (messages name that
// option), else the settings file's. Throws InputError as ReadObserverSettings does.
ObserverSettings CampaignSettings(const CampaignOptions& options);
// The twelve values of `settings` as --settings-values takes them, each exact.
std::string SettingsValues(const ObserverSettings& settings);

// The options that hold for every run of the campaign, for a caption: "outlier model near,
// noise model uniform, filters started from the prior box, 500 particles, reference arithmetic"
// (window noise when on).
std::string CampaignSetting(const CampaignGrid& grid);

// Shortest text that reads back to the same double.
std::string ExactNumber(double value);

// The settings file a campaign reads: options.settings, or the model's own when it is empty.
std::string CampaignSettingsFile(const CampaignOptions& options);

// The pieces the campaigns of both models parse their lists with. The values of one option split
// at commas and trimmed (throws CampaignError on an empty value or none at all); an integer, a
// finite number (throws CampaignError naming the option and the text); a list with no value
// twice (throws CampaignError naming the repeated value).
std::vector<std::string> SplitListOption(const std::vector<std::string>& values,
                                         const std::string& option);
int ParseIntOption(const std::string& text, const std::string& option);
double ParseDoubleOption(const std::string& text, const std::string& option);
void RefuseRepeatedValues(const std::vector<std::string>& canonical,
                          const std::vector<std::string>& texts, const std::string& option);
// The values joined by commas, as campaign.ini holds a list.
std::string JoinedList(const std::vector<std::string>& values);
// A path in double quotes for campaign.ini (single quotes when it holds a double quote).
std::string IniQuotedPath(const std::string& path);

}  // namespace ordavex
