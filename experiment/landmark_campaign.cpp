#include "experiment/landmark_campaign.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "landmarks/scenario.h"
#include "observer/input_error.h"

namespace ordavex {

namespace {

enum class ValueKind { kInteger, kNumber, kText, kKinds };

// One list of a generated landmark campaign: its option, where CampaignOptions holds it, how its
// values read, and how a value (in its canonical text) sets the generator's options.
struct GeneratorList {
  const char* option;
  std::vector<std::string> CampaignOptions::*list;
  ValueKind kind;
  void (*apply)(LandmarkGeneratorOptions&, const std::string&);
  // The generator's default, when the list is left empty.
  std::string (*fallback)(const LandmarkGeneratorOptions&);
};

int IntOf(const std::string& canonical) {
  int value = 0;
  std::from_chars(canonical.data(), canonical.data() + canonical.size(), value);
  return value;
}

double NumberOf(const std::string& canonical) {
  double value = 0.0;
  std::from_chars(canonical.data(), canonical.data() + canonical.size(), value);
  return value;
}

std::vector<std::string> KindsOf(const std::string& canonical) {
  std::vector<std::string> kinds;
  std::size_t start = 0;
  while (true) {
    const std::size_t plus = canonical.find('+', start);
    kinds.push_back(canonical.substr(start, plus - start));
    if (plus == std::string::npos) {
      return kinds;
    }
    start = plus + 1;
  }
}

std::string KindsText(const std::vector<std::string>& kinds) {
  std::string text;
  for (const std::string& kind : kinds) {
    if (!text.empty()) {
      text += '+';
    }
    text += kind;
  }
  return text;
}

const std::vector<GeneratorList>& GeneratorLists() {
  using O = LandmarkGeneratorOptions;
  static const std::vector<GeneratorList> lists{
      {"shape", &CampaignOptions::shape, ValueKind::kText,
       [](O& o, const std::string& v) { o.shape = v; }, [](const O& o) { return o.shape; }},
      {"landmarks", &CampaignOptions::landmarks, ValueKind::kInteger,
       [](O& o, const std::string& v) { o.landmarks = IntOf(v); },
       [](const O& o) { return std::to_string(o.landmarks); }},
      {"duration", &CampaignOptions::duration, ValueKind::kNumber,
       [](O& o, const std::string& v) { o.duration = NumberOf(v); },
       [](const O& o) { return ExactNumber(o.duration); }},
      {"rate", &CampaignOptions::rate, ValueKind::kNumber,
       [](O& o, const std::string& v) { o.rate = NumberOf(v); },
       [](const O& o) { return ExactNumber(o.rate); }},
      {"command-rate", &CampaignOptions::commandRate, ValueKind::kNumber,
       [](O& o, const std::string& v) { o.commandRate = NumberOf(v); },
       [](const O& o) { return ExactNumber(o.commandRate); }},
      {"truth-rate", &CampaignOptions::truthRate, ValueKind::kNumber,
       [](O& o, const std::string& v) { o.truthRate = NumberOf(v); },
       [](const O& o) { return ExactNumber(o.truthRate); }},
      {"speed", &CampaignOptions::speed, ValueKind::kNumber,
       [](O& o, const std::string& v) { o.speed = NumberOf(v); },
       [](const O& o) { return ExactNumber(o.speed); }},
      {"outlier-rate", &CampaignOptions::outlierRate, ValueKind::kNumber,
       [](O& o, const std::string& v) { o.outlierRate = NumberOf(v); },
       [](const O& o) { return ExactNumber(o.outlierRate); }},
      {"burst-length", &CampaignOptions::burstLength, ValueKind::kInteger,
       [](O& o, const std::string& v) { o.burstLength = IntOf(v); },
       [](const O& o) { return std::to_string(o.burstLength); }},
      {"outlier-kinds", &CampaignOptions::outlierKinds, ValueKind::kKinds,
       [](O& o, const std::string& v) { o.outlierKinds = KindsOf(v); },
       [](const O& o) { return KindsText(o.outlierKinds); }},
      {"noise", &CampaignOptions::noise, ValueKind::kNumber,
       [](O& o, const std::string& v) { o.noise = NumberOf(v); },
       [](const O& o) { return ExactNumber(o.noise); }},
      {"measurement-errors", &CampaignOptions::measurementErrors, ValueKind::kText,
       [](O& o, const std::string& v) { o.measurementErrors = v; },
       [](const O& o) { return o.measurementErrors; }},
      {"input-noise", &CampaignOptions::inputNoise, ValueKind::kNumber,
       [](O& o, const std::string& v) { o.inputNoise = NumberOf(v); },
       [](const O& o) { return ExactNumber(o.inputNoise); }},
      {"input-errors", &CampaignOptions::inputErrors, ValueKind::kText,
       [](O& o, const std::string& v) { o.inputErrors = v; },
       [](const O& o) { return o.inputErrors; }},
      {"max-range", &CampaignOptions::maxRange, ValueKind::kNumber,
       [](O& o, const std::string& v) { o.maxRange = NumberOf(v); },
       [](const O& o) { return ExactNumber(o.maxRange); }},
      {"field-of-view", &CampaignOptions::fieldOfView, ValueKind::kNumber,
       [](O& o, const std::string& v) { o.fieldOfView = NumberOf(v); },
       [](const O& o) { return ExactNumber(o.fieldOfView); }},
  };
  return lists;
}

// The observer's lists, after the generator's (or first, over files), and the bound scales.
constexpr const char* kObserverLists[] = {"m", "q", "bisection-limit"};
constexpr std::size_t kObserverListCount = 3;

std::string Canonical(ValueKind kind, const std::string& text, const std::string& option) {
  switch (kind) {
    case ValueKind::kInteger:
      return std::to_string(ParseIntOption(text, option));
    case ValueKind::kNumber:
      return ExactNumber(ParseDoubleOption(text, option));
    case ValueKind::kKinds: {
      // The kinds checked as the generator checks them; kept in the order given.
      return text;
    }
    case ValueKind::kText:
      break;
  }
  return text;
}

// The canonical values of one list; `fallback` when it is empty.
std::vector<std::string> ListValues(const std::vector<std::string>& given,
                                    const std::string& option, ValueKind kind,
                                    const std::string& fallback) {
  if (given.empty()) {
    return {fallback};
  }
  const std::vector<std::string> texts = SplitListOption(given, option);
  std::vector<std::string> values;
  for (const std::string& text : texts) {
    values.push_back(Canonical(kind, text, option));
  }
  RefuseRepeatedValues(values, texts, option);
  return values;
}

// The 64-bit FNV-1a hash of a file's bytes, read a piece at a time: a file of any size costs
// no more memory than the piece.
std::string FileDigest(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw CampaignError("scenario: cannot read \"" + path + "\"");
  }
  std::uint64_t hash = 0xCBF29CE484222325ULL;
  char buffer[1 << 16];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    for (std::streamsize i = 0; i < in.gcount(); ++i) {
      hash ^= static_cast<unsigned char>(buffer[i]);
      hash *= 0x100000001B3ULL;
    }
  }
  if (in.bad()) {
    throw CampaignError("scenario: cannot read \"" + path + "\"");
  }
  char text[32];
  std::snprintf(text, sizeof text, "fnv1a64:%016llx", static_cast<unsigned long long>(hash));
  return text;
}

std::string ReadBytes(const std::string& path, const std::string& what, std::size_t limit) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw CampaignError(what + ": cannot read \"" + path + "\"");
  }
  std::string bytes;
  char buffer[1 << 16];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > limit) {
      throw CampaignError(what + ": \"" + path + "\" is larger than " + std::to_string(limit) +
                          " bytes");
    }
  }
  return bytes;
}

// runs.csv cannot quote a cell: a path with a comma, a quote or a line break is refused.
void CheckPathCell(const std::string& path, const std::string& option) {
  if (path.find_first_of(",\"\n\r") != std::string::npos) {
    throw CampaignError(option + ": the path \"" + path +
                        "\" holds a comma, a double quote or a line break, which runs.csv cannot "
                        "hold; rename the file or link it under another name");
  }
}

std::vector<std::string> ScenarioPaths(const CampaignOptions& options) {
  if (!options.scenarios.empty() && !options.scenarioList.empty()) {
    throw CampaignError("--scenarios and --scenario-list: give one or the other");
  }
  if (!options.scenarioList.empty()) {
    const std::string text =
        ReadBytes(options.scenarioList, "--scenario-list", kMaxScenarioListBytes);
    const std::filesystem::path folder = std::filesystem::path(options.scenarioList).parent_path();
    std::vector<std::string> paths;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
      ++number;
      if (!line.empty() && line.back() == '\r') {
        line.pop_back();
      }
      const auto first = line.find_first_not_of(" \t");
      if (first == std::string::npos || line[first] == '#') {
        continue;
      }
      const auto last = line.find_last_not_of(" \t");
      const std::filesystem::path path(line.substr(first, last - first + 1));
      paths.push_back(path.is_absolute() || folder.empty() ? path.string()
                                                           : (folder / path).string());
      CheckPathCell(paths.back(), options.scenarioList + ":" + std::to_string(number));
    }
    if (paths.empty()) {
      throw CampaignError("--scenario-list: \"" + options.scenarioList + "\" names no file");
    }
    return paths;
  }
  std::vector<std::string> paths = SplitListOption(options.scenarios, "scenarios");
  for (const std::string& path : paths) {
    CheckPathCell(path, "--scenarios");
  }
  RefuseRepeatedValues(paths, paths, "scenarios");
  return paths;
}

std::vector<CampaignScenarioFile> ReadScenarioFiles(const std::vector<std::string>& paths) {
  std::vector<CampaignScenarioFile> files;
  for (const std::string& path : paths) {
    // Read whole once: a fault is told now, with its line, rather than in the middle of the run.
    ReadLandmarkScenario(path);
    files.push_back({path, FileDigest(path)});
  }
  return files;
}

// Every combination of the lists, the last list varying fastest.
std::vector<std::vector<std::string>> CrossProduct(
    const std::vector<std::vector<std::string>>& lists) {
  std::vector<std::vector<std::string>> all{{}};
  for (const auto& list : lists) {
    std::vector<std::vector<std::string>> next;
    next.reserve(all.size() * list.size());
    for (const auto& prefix : all) {
      for (const std::string& value : list) {
        next.push_back(prefix);
        next.back().push_back(value);
      }
    }
    all = std::move(next);
  }
  return all;
}

std::string Column(const std::string& option) {
  std::string column = option;
  std::replace(column.begin(), column.end(), '-', '_');
  return column;
}

const std::string& ValueOf(const LandmarkCampaignPlan& plan, const LandmarkCampaignRun& run,
                           const std::string& option) {
  const auto at = std::find(plan.parameters.begin(), plan.parameters.end(), option);
  return run.values[static_cast<std::size_t>(at - plan.parameters.begin())];
}

}  // namespace

std::optional<std::string> LandmarkOptionGiven(const CampaignOptions& options) {
  for (const GeneratorList& g : GeneratorLists()) {
    if ((options.*g.list) != CampaignOptions{}.*g.list) {
      // The lists both models share are the reference model's too.
      const bool shared = !(CampaignOptions{}.*g.list).empty();
      if (!shared) {
        return "--" + std::string(g.option);
      }
    }
  }
  if (!options.boundScale.empty()) {
    return std::string("--bound-scale");
  }
  return std::nullopt;
}

std::vector<std::string> LandmarkCampaignPlan::ParameterColumns() const {
  std::vector<std::string> columns;
  for (const std::string& option : parameters) {
    columns.push_back(Column(option));
  }
  columns.push_back(fromFiles ? "scenario" : "seed");
  return columns;
}

std::size_t LandmarkCampaignPlan::RunsPerCombination() const {
  return fromFiles ? scenarios.size() : seeds.size();
}

LandmarkCampaignPlan PlanLandmarkCampaign(const CampaignOptions& options,
                                          const LandmarkSettings& base) {
  LandmarkCampaignPlan plan;
  plan.fromFiles = !options.scenarios.empty() || !options.scenarioList.empty();
  if (options.steps != CampaignOptions{}.steps) {
    throw CampaignError(
        "--steps is an option of the reference model, not of --model landmarks "
        "(give --duration)");
  }
  if (options.noiseModel != CampaignOptions{}.noiseModel) {
    throw CampaignError(
        "--noise-model is an option of the reference model, not of --model landmarks "
        "(give --input-errors and --measurement-errors)");
  }
  if (options.windowNoise) {
    throw CampaignError(
        "--window-noise is an option of the reference model: the landmark model's window always "
        "carries the input bounds");
  }
  if (options.arithmetic == "rigorous") {
    plan.arithmetic = Arithmetic::kRigorous;
  } else if (options.arithmetic != "reference") {
    throw CampaignError("--arithmetic: \"" + options.arithmetic +
                        "\" is neither reference nor rigorous");
  }
  std::vector<std::vector<std::string>> lists;
  LandmarkGeneratorOptions defaults;
  defaults.settings = base;
  if (plan.fromFiles) {
    for (const GeneratorList& g : GeneratorLists()) {
      // The shared lists have defaults of their own; only what was given counts.
      if (!(options.*g.list).empty() && (options.*g.list) != CampaignOptions{}.*g.list) {
        throw CampaignError("--" + std::string(g.option) +
                            " is an option of generated scenarios, not of a campaign over "
                            "scenario files");
      }
    }
  } else {
    if (!options.boundScale.empty()) {
      throw CampaignError("--bound-scale is an option of a campaign over scenario files");
    }
    for (const GeneratorList& g : GeneratorLists()) {
      std::vector<std::string> values =
          ListValues(options.*g.list, g.option, g.kind, g.fallback(defaults));
      for (const std::string& value : values) {
        LandmarkGeneratorOptions one = defaults;
        g.apply(one, value);
        if (const auto problem = ValidateLandmarkOptions(one)) {
          throw CampaignError("--" + std::string(g.option) + " " + value + ": " + *problem);
        }
      }
      plan.parameters.push_back(g.option);
      lists.push_back(std::move(values));
    }
  }
  const int fallbacks[kObserverListCount] = {base.m, base.q, base.bisectionLimit};
  const std::vector<std::string>* given[kObserverListCount] = {&options.m, &options.q,
                                                               &options.bisectionLimit};
  for (std::size_t i = 0; i < kObserverListCount; ++i) {
    plan.parameters.push_back(kObserverLists[i]);
    lists.push_back(ListValues(*given[i], kObserverLists[i], ValueKind::kInteger,
                               std::to_string(fallbacks[i])));
  }
  if (plan.fromFiles) {
    std::vector<std::string> scales =
        ListValues(options.boundScale, "bound-scale", ValueKind::kNumber, "1");
    for (const std::string& scale : scales) {
      if (!(NumberOf(scale) > 0.0)) {
        throw CampaignError("--bound-scale " + scale + ": a scale must be positive");
      }
    }
    plan.parameters.push_back("bound-scale");
    lists.push_back(std::move(scales));
    plan.scenarios = ReadScenarioFiles(ScenarioPaths(options));
  } else {
    plan.seeds = ParseSeeds(options.seeds);
  }

  double count = static_cast<double>(plan.RunsPerCombination());
  for (const auto& list : lists) {
    count *= static_cast<double>(list.size());
  }
  if (count > static_cast<double>(kMaxCampaignRuns)) {
    char runs[64];
    std::snprintf(runs, sizeof runs, "%.0f", count);
    throw CampaignError("the campaign would hold " + std::string(runs) + " runs, at most " +
                        std::to_string(kMaxCampaignRuns) + " are allowed");
  }
  std::set<std::string> reported;
  for (std::vector<std::string>& values : CrossProduct(lists)) {
    LandmarkCampaignRun run;
    run.values = std::move(values);
    // What the checks refuse, named by the lists that take several values.
    std::string which;
    for (std::size_t i = 0; i < lists.size(); ++i) {
      if (lists[i].size() > 1) {
        if (!which.empty()) {
          which += ", ";
        }
        which += plan.parameters[i];
        which += ' ';
        which += run.values[i];
      }
    }
    std::optional<std::string> problem;
    if (!plan.fromFiles) {
      problem = ValidateLandmarkOptions(LandmarkRunGeneratorOptions(plan, run, base));
    }
    if (!problem) {
      if (const auto bad = CheckLandmarkSettings(LandmarkRunSettings(plan, run, base))) {
        problem = bad->key + ": " + bad->message;
      }
    }
    if (problem) {
      const std::string line = which.empty() ? *problem : which + ": " + *problem;
      if (reported.insert(line).second) {
        plan.refused.push_back(line);
      }
      continue;
    }
    for (std::size_t inner = 0; inner < plan.RunsPerCombination(); ++inner) {
      if (plan.fromFiles) {
        run.scenario = inner;
      } else {
        run.seed = plan.seeds[inner];
      }
      plan.runs.push_back(run);
    }
  }
  return plan;
}

LandmarkGeneratorOptions LandmarkRunGeneratorOptions(const LandmarkCampaignPlan& plan,
                                                     const LandmarkCampaignRun& run,
                                                     const LandmarkSettings& base) {
  LandmarkGeneratorOptions options;
  options.settings = base;
  for (const GeneratorList& g : GeneratorLists()) {
    g.apply(options, ValueOf(plan, run, g.option));
  }
  options.seed = run.seed;
  return options;
}

LandmarkSettings ScaledBounds(const LandmarkSettings& settings, double scale) {
  LandmarkSettings s = settings;
  s.speedError *= scale;
  s.turnRateError *= scale;
  for (LandmarkSettings::Drift* d : {&s.speedDrift, &s.turnRateDrift}) {
    d->c *= scale;
    d->d *= scale;
  }
  s.rangeError.a1 *= scale;
  s.rangeError.b1 *= scale;
  s.rangeError.a2 *= scale;
  s.rangeError.b2 *= scale;
  s.bearingError *= scale;
  return s;
}

LandmarkSettings LandmarkRunSettings(const LandmarkCampaignPlan& plan,
                                     const LandmarkCampaignRun& run, const LandmarkSettings& base) {
  LandmarkSettings s =
      plan.fromFiles ? ScaledBounds(base, NumberOf(ValueOf(plan, run, "bound-scale"))) : base;
  s.m = IntOf(ValueOf(plan, run, "m"));
  s.q = IntOf(ValueOf(plan, run, "q"));
  s.bisectionLimit = IntOf(ValueOf(plan, run, "bisection-limit"));
  return s;
}

std::string FormatLandmarkRunParameters(const LandmarkCampaignPlan& plan,
                                        const LandmarkCampaignRun& run) {
  std::string text;
  for (const std::string& value : run.values) {
    text += value + ",";
  }
  text += plan.fromFiles ? plan.scenarios[run.scenario].path : std::to_string(run.seed);
  return text;
}

std::string LandmarkSettingsLine(const LandmarkSettings& settings) {
  std::ostringstream text;
  WriteLandmarkSettings(text, settings);
  std::istringstream lines(text.str());
  std::string line;
  std::string joined;
  std::getline(lines, line);  // the format's first line
  while (std::getline(lines, line)) {
    if (!joined.empty()) {
      joined += "; ";
    }
    joined += line;
  }
  return joined;
}

CampaignIdentity LandmarkIdentityOf(const LandmarkCampaignPlan& plan,
                                    const LandmarkSettings& base) {
  CampaignIdentity identity{
      {"model", "landmarks"},
      {"arithmetic", plan.arithmetic == Arithmetic::kRigorous ? "rigorous" : "reference"},
      {"settings values", LandmarkSettingsLine(base)}};
  // The lists as planned, from the runs: each list's values in order, without repeats.
  for (std::size_t i = 0; i < plan.parameters.size(); ++i) {
    std::vector<std::string> values;
    for (const LandmarkCampaignRun& run : plan.runs) {
      if (std::find(values.begin(), values.end(), run.values[i]) == values.end()) {
        values.push_back(run.values[i]);
      }
    }
    identity[plan.parameters[i]] = JoinedList(values);
  }
  if (plan.fromFiles) {
    std::vector<std::string> paths;
    for (const CampaignScenarioFile& file : plan.scenarios) {
      paths.push_back(file.path);
      identity["contents of " + file.path] = file.digest;
    }
    // The files as found (a list's paths taken from its folder); the option as given is left
    // out, since only what it names makes the runs.
    identity["scenario files"] = JoinedList(paths);
  } else {
    identity["seeds"] = FormatSeeds(plan.seeds);
  }
  return identity;
}

std::string LandmarkCampaignIni(const LandmarkCampaignPlan& plan, const CampaignOptions& options,
                                const LandmarkSettings& base, const std::string& version) {
  const CampaignIdentity identity = LandmarkIdentityOf(plan, base);
  std::string text = "; Ordavex campaign, made by " + version + "\n";
  text += "; \"ordavex-cli campaign --config campaign.ini\" makes it again (or resumes it)\n";
  text += "[campaign]\n";
  text += "model=landmarks\n";
  if (plan.fromFiles) {
    if (options.scenarioList.empty()) {
      std::string paths;
      for (const CampaignScenarioFile& file : plan.scenarios) {
        if (!paths.empty()) {
          paths += ',';
        }
        paths += IniQuotedPath(file.path);
      }
      text += "scenarios=" + paths + "\n";
    } else {
      text += "scenario-list=" + IniQuotedPath(options.scenarioList) + "\n";
    }
  }
  for (const std::string& option : plan.parameters) {
    text += option + "=" + identity.at(option) + "\n";
  }
  if (!plan.fromFiles) {
    text += "seeds=" + identity.at("seeds") + "\n";
  }
  text += "arithmetic=" + identity.at("arithmetic") + "\n";
  text += "settings=" + IniQuotedPath(CampaignSettingsFile(options)) + "\n";
  text += "out=" + IniQuotedPath(options.out) + "\n";
  text += "; --jobs is left out: any number of jobs or processes makes the same runs.csv\n";
  text += "; settings values: " + identity.at("settings values") + "\n";
  if (plan.fromFiles) {
    text += "; scenario files: " + identity.at("scenario files") + "\n";
    for (const CampaignScenarioFile& file : plan.scenarios) {
      text += "; contents of " + file.path + ": " + file.digest + "\n";
    }
  }
  return text;
}

}  // namespace ordavex
