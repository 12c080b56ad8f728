#include "experiment/campaign.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>

#include "generator/outlier_model.h"
#include "generator/particle_filter.h"
#include "observer/data_line.h"

namespace ordavex {

namespace {

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) {
    return "";
  }
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// The values of one option, split at commas and trimmed (CLI11 splits the command line's and the
// config file's lists already; a value may still hold commas when it was quoted).
std::vector<std::string> Split(const std::vector<std::string>& values, const std::string& option) {
  std::vector<std::string> parts;
  for (const std::string& value : values) {
    std::size_t start = 0;
    while (true) {
      const std::size_t comma = value.find(',', start);
      const std::string part = Trimmed(value.substr(start, comma - start));
      if (part.empty()) {
        throw CampaignError("--" + option + ": empty value in \"" + value + "\"");
      }
      parts.push_back(part);
      if (comma == std::string::npos) {
        break;
      }
      start = comma + 1;
    }
  }
  if (parts.empty()) {
    throw CampaignError("--" + option + ": no value given");
  }
  return parts;
}

template <typename Number>
bool ParseWhole(const std::string& text, Number& value) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (!text.empty() && text.front() == '+') {
    ++first;
  }
  const auto [ptr, ec] = std::from_chars(first, last, value);
  return ec == std::errc() && ptr == last;
}

int ParseInt(const std::string& text, const std::string& option) {
  int value = 0;
  if (!ParseWhole(text, value)) {
    throw CampaignError("--" + option + ": \"" + text + "\" is not an integer");
  }
  return value;
}

// As "%lf" reads it, like generate and the settings file: 1e-400 is 0, hexadecimal is a number.
double ParseDouble(const std::string& text, const std::string& option) {
  double value = 0.0;
  std::size_t end = 0;
  if (!ScanDouble(text, value, &end) || end != text.size() || !std::isfinite(value)) {
    throw CampaignError("--" + option + ": \"" + text + "\" is not a finite number");
  }
  return value;
}

template <typename T>
void RefuseRepeats(const std::vector<T>& values, const std::vector<std::string>& texts,
                   const std::string& option) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (values[j] == values[i]) {
        throw CampaignError("--" + option + ": " + texts[i] + " is listed twice");
      }
    }
  }
}

// Each generator value checked on its own, with generate's defaults for the rest.
template <typename T>
void CheckScenarioValues(const std::vector<T>& values, const std::vector<std::string>& texts,
                         const std::string& option, void (*set)(GeneratorOptions&, const T&)) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    GeneratorOptions scenario;
    set(scenario, values[i]);
    if (const auto problem = ValidateOptions(scenario)) {
      throw CampaignError("--" + option + " " + texts[i] + ": " + *problem);
    }
  }
}

template <typename T, typename Parse>
std::vector<T> ParseList(const std::vector<std::string>& given, const std::string& option,
                         Parse parse) {
  const std::vector<std::string> texts = Split(given, option);
  std::vector<T> values;
  for (const std::string& text : texts) {
    values.push_back(parse(text, option));
  }
  RefuseRepeats(values, texts, option);
  return values;
}

std::vector<int> IntList(const std::vector<std::string>& given, const std::string& option,
                         int fallback) {
  if (given.empty()) {
    return {fallback};
  }
  return ParseList<int>(given, option, ParseInt);
}

template <typename T>
std::string Joined(const std::vector<T>& values) {
  std::string text;
  for (const T& value : values) {
    if (!text.empty()) {
      text += ',';
    }
    if constexpr (std::is_same_v<T, double>) {
      text += ExactNumber(value);
    } else if constexpr (std::is_same_v<T, std::string>) {
      text += value;
    } else {
      text += std::to_string(value);
    }
  }
  return text;
}

std::string PriorText(const ObserverSettings& base) {
  std::string text = "reserved " + std::to_string(base.reserved) + ", prior";
  for (double bound : base.initialBounds) {
    text += ' ';
    text += ExactNumber(bound);
  }
  return text;
}

constexpr const char* kPriorComment = "; settings values: ";
constexpr const char* kFilesComment = "; scenario files: ";
constexpr const char* kContentsComment = "; contents of ";

// A path as a config file value, in the quotes it does not hold.
std::string IniQuoted(const std::string& path) {
  const char quote = path.find('"') == std::string::npos ? '"' : '\'';
  return quote + path + quote;
}

}  // namespace

std::vector<std::string> SplitListOption(const std::vector<std::string>& values,
                                         const std::string& option) {
  return Split(values, option);
}

int ParseIntOption(const std::string& text, const std::string& option) {
  return ParseInt(text, option);
}

double ParseDoubleOption(const std::string& text, const std::string& option) {
  return ParseDouble(text, option);
}

void RefuseRepeatedValues(const std::vector<std::string>& canonical,
                          const std::vector<std::string>& texts, const std::string& option) {
  RefuseRepeats(canonical, texts, option);
}

std::string JoinedList(const std::vector<std::string>& values) {
  return Joined(values);
}

std::string IniQuotedPath(const std::string& path) {
  return IniQuoted(path);
}

std::string CampaignSettingsFile(const CampaignOptions& options) {
  if (!options.settings.empty()) {
    return options.settings;
  }
  return options.model == "landmarks" ? "landmarks.txt" : "observer.txt";
}

std::string ExactNumber(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

ObserverSettings CampaignSettings(const CampaignOptions& options) {
  if (options.settingsValues.empty()) {
    return ReadObserverSettings(CampaignSettingsFile(options));
  }
  // One value a line, as in a settings file, so that the file's checks and messages apply.
  std::istringstream words(options.settingsValues);
  std::string lines;
  std::string word;
  while (words >> word) {
    lines += word;
    lines += '\n';
  }
  std::istringstream in(lines);
  return ReadObserverSettings(in, "--settings-values");
}

std::string SettingsValues(const ObserverSettings& settings) {
  std::string text;
  for (int value : {settings.m, settings.q, settings.reserved, settings.bisectionLimit}) {
    text += std::to_string(value);
    text += ' ';
  }
  for (double bound : settings.initialBounds) {
    text += ExactNumber(bound);
    text += ' ';
  }
  text.pop_back();
  return text;
}

std::string CampaignSetting(const CampaignGrid& grid) {
  std::string text = "outlier model ";
  text += grid.outlierModel;
  text += ", noise model ";
  text += grid.noiseModel;
  text += grid.filterStart == "truth" ? ", filters started from the truth"
                                      : ", filters started from the prior box";
  text += ", ";
  text += std::to_string(grid.particles);
  text += " particles, ";
  text += grid.arithmetic == Arithmetic::kRigorous ? "rigorous" : "reference";
  text += " arithmetic";
  if (grid.windowNoise) {
    text += ", window noise";
  }
  return text;
}

std::string DescribeRun(const RunParameters& run) {
  return "(shape " + run.shape + ", steps " + std::to_string(run.steps) + ", outlier-rate " +
         ExactNumber(run.outlierRate) + ", burst-length " + std::to_string(run.burstLength) +
         ", noise " + ExactNumber(run.noise) + ", m " + std::to_string(run.m) + ", q " +
         std::to_string(run.q) + ", bisection-limit " + std::to_string(run.bisectionLimit) +
         ", seed " + std::to_string(run.seed) + ")";
}

GeneratorOptions ScenarioOptions(const RunParameters& run) {
  GeneratorOptions options;
  options.shape = run.shape;
  options.steps = run.steps;
  options.outlierRate = run.outlierRate;
  options.burstLength = run.burstLength;
  options.noiseFraction = run.noise;
  options.noiseModel = run.noiseModel;
  options.outlierModel = run.outlierModel;
  options.seed = run.seed;
  return options;
}

ObserverSettings RunSettings(const RunParameters& run, const ObserverSettings& base) {
  ObserverSettings settings = base;
  settings.m = run.m;
  settings.q = run.q;
  settings.bisectionLimit = run.bisectionLimit;
  settings.windowNoise = run.windowNoise;
  return settings;
}

std::vector<std::uint64_t> ParseSeeds(const std::vector<std::string>& values) {
  const std::vector<std::string> texts = Split(values, "seeds");
  std::vector<std::uint64_t> seeds;
  std::set<std::pair<std::uint64_t, std::uint64_t>> ranges;
  for (const std::string& text : texts) {
    const std::size_t dash = text.find('-', 1);
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    const bool ok = dash == std::string::npos
                        ? ParseWhole(text, first)
                        : ParseWhole(Trimmed(text.substr(0, dash)), first) &&
                              ParseWhole(Trimmed(text.substr(dash + 1)), last);
    if (!ok || text.front() == '-') {
      throw CampaignError("--seeds: \"" + text +
                          "\" is neither a seed nor a range of seeds (such as 1-200)");
    }
    if (dash == std::string::npos) {
      last = first;
    }
    if (last < first) {
      throw CampaignError("--seeds: the range \"" + text + "\" runs backwards");
    }
    if (last - first >= kMaxCampaignRuns || seeds.size() + (last - first) >= kMaxCampaignRuns) {
      throw CampaignError("--seeds: more than " + std::to_string(kMaxCampaignRuns) + " seeds");
    }
    // Overlaps with an earlier value: its range starts before our end and ends after our start.
    for (const auto& [a, b] : ranges) {
      if (a <= last && first <= b) {
        throw CampaignError("--seeds: seed " + std::to_string(std::max(a, first)) +
                            " is listed twice");
      }
    }
    ranges.insert({first, last});
    for (std::uint64_t s = first;; ++s) {
      seeds.push_back(s);
      if (s == last) {
        break;
      }
    }
  }
  return seeds;
}

std::string FormatSeeds(const std::vector<std::uint64_t>& seeds) {
  std::string text;
  for (std::size_t i = 0; i < seeds.size();) {
    std::size_t j = i;
    while (j + 1 < seeds.size() && seeds[j + 1] == seeds[j] + 1) {
      ++j;
    }
    if (!text.empty()) {
      text += ',';
    }
    text += std::to_string(seeds[i]);
    if (j > i) {
      text += '-';
      text += std::to_string(seeds[j]);
    }
    i = j + 1;
  }
  return text;
}

CampaignGrid ParseGrid(const CampaignOptions& options, const ObserverSettings& base) {
  CampaignGrid grid;
  grid.shape = ParseList<std::string>(
      options.shape, "shape", [](const std::string& text, const std::string&) { return text; });
  CheckScenarioValues<std::string>(grid.shape, grid.shape, "shape",
                                   [](GeneratorOptions& o, const std::string& v) { o.shape = v; });
  grid.steps = ParseList<int>(options.steps, "steps", ParseInt);
  CheckScenarioValues<int>(grid.steps, Split(options.steps, "steps"), "steps",
                           [](GeneratorOptions& o, const int& v) { o.steps = v; });
  grid.outlierRate = ParseList<double>(options.outlierRate, "outlier-rate", ParseDouble);
  CheckScenarioValues<double>(grid.outlierRate, Split(options.outlierRate, "outlier-rate"),
                              "outlier-rate",
                              [](GeneratorOptions& o, const double& v) { o.outlierRate = v; });
  grid.burstLength = ParseList<int>(options.burstLength, "burst-length", ParseInt);
  CheckScenarioValues<int>(grid.burstLength, Split(options.burstLength, "burst-length"),
                           "burst-length",
                           [](GeneratorOptions& o, const int& v) { o.burstLength = v; });
  grid.noise = ParseList<double>(options.noise, "noise", ParseDouble);
  CheckScenarioValues<double>(grid.noise, Split(options.noise, "noise"), "noise",
                              [](GeneratorOptions& o, const double& v) { o.noiseFraction = v; });
  grid.m = IntList(options.m, "m", base.m);
  grid.q = IntList(options.q, "q", base.q);
  grid.bisectionLimit = IntList(options.bisectionLimit, "bisection-limit", base.bisectionLimit);
  grid.seeds = ParseSeeds(options.seeds);
  if (options.arithmetic == "rigorous") {
    grid.arithmetic = Arithmetic::kRigorous;
  } else if (options.arithmetic != "reference") {
    throw CampaignError("--arithmetic: \"" + options.arithmetic +
                        "\" is neither reference nor rigorous");
  }
  GeneratorOptions scenario;
  scenario.noiseModel = options.noiseModel;
  if (const auto problem = ValidateOptions(scenario)) {
    throw CampaignError("--noise-model " + options.noiseModel + ": " + *problem);
  }
  grid.noiseModel = options.noiseModel;
  grid.windowNoise = options.windowNoise;
  if (!IsOutlierModel(options.outlierModel)) {
    throw CampaignError("--outlier-model: \"" + options.outlierModel +
                        "\" is none of uniform, near, biased, wrong-landmark");
  }
  grid.outlierModel = options.outlierModel;
  if (options.filterStart != "prior" && options.filterStart != "truth") {
    throw CampaignError("--filter-start: \"" + options.filterStart +
                        "\" is neither prior nor truth");
  }
  grid.filterStart = options.filterStart;
  grid.particles = ParseInt(options.particles, "particles");
  if (grid.particles < 1 || grid.particles > kMaxParticles) {
    throw CampaignError("--particles: " + options.particles + " is not between 1 and " +
                        std::to_string(kMaxParticles));
  }
  return grid;
}

CampaignPlan PlanCampaign(const CampaignGrid& grid, const ObserverSettings& base) {
  // Count first, in floating point, so that a huge product is refused before anything is made.
  const double count =
      static_cast<double>(grid.shape.size()) * static_cast<double>(grid.steps.size()) *
      static_cast<double>(grid.outlierRate.size()) * static_cast<double>(grid.burstLength.size()) *
      static_cast<double>(grid.noise.size()) * static_cast<double>(grid.m.size()) *
      static_cast<double>(grid.q.size()) * static_cast<double>(grid.bisectionLimit.size()) *
      static_cast<double>(grid.seeds.size());
  if (count > static_cast<double>(kMaxCampaignRuns)) {
    char runs[64];
    std::snprintf(runs, sizeof runs, "%.0f", count);
    throw CampaignError("the campaign would hold " + std::string(runs) + " runs, at most " +
                        std::to_string(kMaxCampaignRuns) + " are allowed");
  }
  CampaignPlan plan;
  plan.runs.reserve(static_cast<std::size_t>(count));
  std::set<std::string> reported;
  RunParameters run;
  run.noiseModel = grid.noiseModel;
  run.windowNoise = grid.windowNoise;
  run.outlierModel = grid.outlierModel;
  run.filterStart = grid.filterStart;
  run.particles = grid.particles;
  for (const std::string& shape : grid.shape) {
    run.shape = shape;
    for (int steps : grid.steps) {
      run.steps = steps;
      for (double rate : grid.outlierRate) {
        run.outlierRate = rate;
        for (int burst : grid.burstLength) {
          run.burstLength = burst;
          for (double noise : grid.noise) {
            run.noise = noise;
            for (int m : grid.m) {
              run.m = m;
              for (int q : grid.q) {
                run.q = q;
                for (int limit : grid.bisectionLimit) {
                  run.bisectionLimit = limit;
                  if (const auto problem = CheckObserverSettings(RunSettings(run, base))) {
                    const std::string line = "m " + std::to_string(m) + ", q " + std::to_string(q) +
                                             ", bisection-limit " + std::to_string(limit) + ": " +
                                             problem->message;
                    if (reported.insert(line).second) {
                      plan.refused.push_back(line);
                    }
                    continue;
                  }
                  for (std::uint64_t seed : grid.seeds) {
                    run.seed = seed;
                    plan.runs.push_back(run);
                  }
                }
              }
            }
          }
        }
      }
    }
  }
  return plan;
}

CampaignIdentity IdentityOf(const CampaignGrid& grid, const ObserverSettings& base) {
  return {{"shape", Joined(grid.shape)},
          {"steps", Joined(grid.steps)},
          {"outlier-rate", Joined(grid.outlierRate)},
          {"burst-length", Joined(grid.burstLength)},
          {"noise", Joined(grid.noise)},
          {"m", Joined(grid.m)},
          {"q", Joined(grid.q)},
          {"bisection-limit", Joined(grid.bisectionLimit)},
          {"seeds", FormatSeeds(grid.seeds)},
          {"arithmetic", grid.arithmetic == Arithmetic::kRigorous ? "rigorous" : "reference"},
          {"noise-model", grid.noiseModel},
          {"window-noise", grid.windowNoise ? "true" : "false"},
          {"outlier-model", grid.outlierModel},
          {"filter-start", grid.filterStart},
          {"particles", std::to_string(grid.particles)},
          {"settings values", PriorText(base)}};
}

std::string CampaignIni(const CampaignGrid& grid, const CampaignOptions& options,
                        const ObserverSettings& base, const std::string& version) {
  const CampaignIdentity identity = IdentityOf(grid, base);
  std::string text = "; Ordavex campaign, made by " + version + "\n";
  text += "; \"ordavex-cli campaign --config campaign.ini\" makes it again (or resumes it)\n";
  text += "[campaign]\n";
  for (const char* key : {"shape", "steps", "outlier-rate", "burst-length", "noise", "m", "q",
                          "bisection-limit", "seeds", "arithmetic", "noise-model", "window-noise",
                          "outlier-model", "filter-start", "particles"}) {
    text += std::string(key) + "=" + identity.at(key) + "\n";
  }
  text += "; the settings' values, in the order of a settings file's value lines";
  if (options.settingsValues.empty()) {
    text += " (read from ";
    text += IniQuoted(CampaignSettingsFile(options));
    text += ')';
  }
  text += '\n';
  text += "settings-values=" + IniQuoted(SettingsValues(base)) + "\n";
  text += "out=" + IniQuoted(options.out) + "\n";
  text += "; --jobs is left out: any number of jobs or processes makes the same runs.csv\n";
  text += std::string(kPriorComment) + identity.at("settings values") + "\n";
  return text;
}

CampaignIdentity ReadIdentity(const std::string& text, const std::string& name) {
  CampaignIdentity identity;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(kPriorComment, 0) == 0) {
      identity["settings values"] = line.substr(std::string(kPriorComment).size());
      continue;
    }
    // What a campaign over scenario files adds: the files and their digests.
    if (line.rfind(kFilesComment, 0) == 0) {
      identity["scenario files"] = line.substr(std::string(kFilesComment).size());
      continue;
    }
    if (line.rfind(kContentsComment, 0) == 0 && line.rfind(": ") != std::string::npos) {
      const std::size_t colon = line.rfind(": ");
      identity[line.substr(2, colon - 2)] = line.substr(colon + 2);
      continue;
    }
    if (line.empty() || line[0] == ';' || line[0] == '[') {
      continue;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) {
      throw CampaignError(name + ": \"" + line + "\" is not an option line");
    }
    const std::string key = line.substr(0, equals);
    if (key != "settings" && key != "out" && key != "settings-values") {
      identity[key] = line.substr(equals + 1);
    }
  }
  // A campaign made before these options existed ran without them.
  identity.try_emplace("noise-model", "uniform");
  identity.try_emplace("window-noise", "false");
  identity.try_emplace("outlier-model", "uniform");
  identity.try_emplace("filter-start", "truth");
  return identity;
}

}  // namespace ordavex
