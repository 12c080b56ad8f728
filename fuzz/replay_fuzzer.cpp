// Both loaders on arbitrary bytes, then, when both accept, a short replay of the scenario into
// recording panels as a click runs it. The input is the settings file, a line "@@", and the
// scenario file. The replay is capped (bisectionLimit at most kMaxBisections, the first
// kMaxRecords records, each fixed point at most kMaxFixedPoint contractions) so that one input
// stays quick; what must hold: only input errors are thrown,
// an accepted file's values are finite and consistent, and every estimate is a box of proper
// intervals with a confidence in [0, 1].
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "fuzz/fuzz_checks.h"
#include "observer/data_line.h"
#include "observer/input_error.h"
#include "run/layout.h"
#include "run/scenario_app.h"
#include "tests/support/recording_panel.h"

namespace {

constexpr int kMaxBisections = 16;
constexpr int kMaxRecords = 40;
// The runs' own cap, kMaxContractions, bounds a step by its settings; a fuzzer input is allowed a
// few seconds at most, for dozens of steps of up to 35 boxes each, under the sanitizers. A box of
// the shipped scenarios takes 4 contractions on average.
constexpr int kMaxFixedPoint = 10;

// A private directory for the files the replay reads and writes (named by full paths: libFuzzer
// names its corpus and findings relative to the working directory).
class WorkDir {
 public:
  WorkDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ordavex-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    path_ = pattern;
  }
  ~WorkDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

const WorkDir& Dir() {
  static const WorkDir dir;
  return dir;
}

void Write(const std::filesystem::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
}

// The settings as a file that reads back to exactly the same values.
std::string SettingsFile(const ordavex::ObserverSettings& s) {
  std::string text = std::to_string(s.m) + "\n" + std::to_string(s.q) + "\n" +
                     std::to_string(s.reserved) + "\n" + std::to_string(s.bisectionLimit) + "\n";
  for (double b : s.initialBounds) {
    char line[64];
    std::snprintf(line, sizeof line, "%a\n", b);
    text += line;
  }
  return text;
}

// The text up to the end of the given number of records (the first line and 16 value lines per
// record, comments in between kept).
std::string FirstRecords(const std::string& text, int records) {
  std::istringstream in(text);
  ordavex::DataLineReader reader(in, "data1.txt");
  std::string line;
  for (int i = 0; i < 1 + 16 * records; ++i) {
    if (!reader.ReadDataLine(line)) {
      return text;
    }
  }
  std::size_t end = 0;
  for (int n = 0; n < reader.LineNumber() && end != std::string::npos; ++n) {
    end = text.find('\n', end);
    if (end != std::string::npos) {
      ++end;
    }
  }
  return end == std::string::npos ? text : text.substr(0, end);
}

void CheckEstimate(const ordavex::box& X) {
  using ordavex::fuzz::Check;
  if (ordavex::IsEmpty(X)) {
    return;
  }
  Check(X.Size() == 4, "estimate of dimension other than 4");
  for (int i = 1; i <= 4; ++i) {
    Check(!std::isnan(X[i].inf) && !std::isnan(X[i].sup) && X[i].inf <= X[i].sup,
          "estimate component not a proper interval");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ordavex;
  using fuzz::Check;
  const fuzz::ReplayInput input = fuzz::SplitReplayInput(data, size);
  const std::string& scenarioText = input.scenario;

  ObserverSettings settings;
  try {
    std::istringstream in(input.settings);
    settings = ReadObserverSettings(in, "observer.txt");
  } catch (const InputError& e) {
    fuzz::CheckMessage(e, "observer.txt");
    return 0;
  }
  fuzz::CheckSettings(settings);
  try {
    std::istringstream in(scenarioText);
    fuzz::CheckScenario(ReadScenarioFile(in, "data1.txt"));
  } catch (const InputError& e) {
    fuzz::CheckMessage(e, "data1.txt");
    return 0;
  }

  settings.bisectionLimit = std::min(settings.bisectionLimit, kMaxBisections);
  const std::filesystem::path settingsFile = Dir().Path() / "observer.txt";
  const std::filesystem::path scenarioFile = Dir().Path() / "data1.txt";
  Write(settingsFile, SettingsFile(settings));
  Write(scenarioFile, FirstRecords(scenarioText, kMaxRecords));
  std::array<testing::RecordingPanel, kFrameCount> panels;
  std::array<Panel*, kFrameCount> pointers{};
  for (std::size_t i = 0; i < kFrameCount; ++i) {
    panels[i].SetClientSize(kPanelLayout[i].width, kPanelLayout[i].height);
    pointers[i] = &panels[i];
  }
  ordavex::StringSink memo;
  // Its start-up read of "observer.txt" in the working directory is not part of the check.
  ScenarioApp app(pointers, &memo);
  app.outputDir = Dir().Path();
  app.SetThreads(1);
  app.ctx.maxContractions = kMaxFixedPoint;
  app.continuous = (size % 2) == 0;
  try {
    app.RunScenarioFiles(
        1, scenarioFile.string(), settingsFile.string(), [&](int, const StepOutcome& outcome) {
          if (outcome.paved) {
            CheckEstimate(outcome.estimate);
          }
          Check(app.obs.bk >= 0 && app.obs.bk <= 1, "bk outside [0, 1]");
          Check(app.obs.turnRateWindow.size() <= static_cast<std::size_t>(app.obs.m),
                "window longer than m");
        });
  } catch (const std::exception& e) {
    Check(false, "the replay of accepted files threw:", e.what());
  }
  Check(app.k == std::max(0, app.data.recordCount - 3), "the replay stopped early");
  return 0;
}
