#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "draw/panel.h"
#include "observer/context.h"
#include "observer/observer.h"
#include "observer/paving.h"
#include "run/headless_replay.h"
#include "run/output_file.h"
#include "run/scenario_data.h"

namespace ordavex {

// Called after every step of a run, with the step's index and what the observer's step did.
using StepHook = std::function<void(int k, const StepOutcome& outcome)>;

// The application's state, as the main window holds it: the frames bound to the eleven panels,
// the loaded scenario, the step index, the observer and the two display options. The window and
// the headless runner both drive it.
class ScenarioApp {
 public:
  // panels[i] is the panel of frames[i]; a null panel draws nothing and saves no bitmap. Reads
  // "observer.txt" from the working directory; a failure is kept in StartupError(), not thrown.
  ScenarioApp(const std::array<Panel*, kFrameCount>& panels, ReportSink* memo);
  ~ScenarioApp();
  ScenarioApp(const ScenarioApp&) = delete;
  ScenarioApp& operator=(const ScenarioApp&) = delete;

  // Threads of the paving (< 1: all cores; 1: the plain sequential paving). The results do not
  // depend on it.
  void SetThreads(int threads);
  int Threads() const { return paver_->Threads(); }
  // The threads a paving of the current settings uses.
  int PavingThreads() const { return paver_->ThreadsFor(obs.bisectionLimit); }

  // Empty when the settings file was read at construction; else the message.
  const std::string& StartupError() const { return startupError_; }

  // A click on scenario button n: reads "data<n>.txt" and "observer.txt", then loads the
  // scenario and replays it to the end. Throws InputError before changing anything when either
  // file is unusable.
  void RunScenarioCommand(int n, const StepHook& hook = {});
  // The same run on files named by the caller: the scenario file, the settings file, and n in
  // the bitmap names.
  void RunScenarioFiles(int n, const std::string& scenarioFile, const std::string& settingsFile,
                        const StepHook& hook = {});

  // Replaces the scenario data by a file's (t := 0, inlierProbability := 0.9, frames set up).
  // Throws InputError and keeps the previous data when the file is unusable.
  void LoadScenario(const std::string& fileName);
  // Replays the loaded scenario with a freshly read observer; throws InputError before starting
  // when the settings file is unusable.
  void RunScenario(int scenarioNumber, const StepHook& hook = {});
  // The same with a scenario already read.
  void SetScenario(ScenarioData loaded);

  // The same replay one step at a time, so that a caller can pause between steps or end early.
  // BeginRun opens the log, replaces and resets the observer and clears Image1 and Image10;
  // scenarioNumber is N in the bitmap names; it throws OutputError, before anything else, when the
  // log cannot be opened. NextStep makes step k + 1, which only exists while
  // HasNextStep(); when the stop token of ctx is set during the step, it throws StepInterrupted
  // with k and t back at the last finished step, whose closing lines EndRun then writes. EndRun
  // saves the two final bitmaps and writes the closing lines of step k, wherever the run stopped.
  // BeginRun, NextStep until the end, then EndRun is byte for byte RunScenario.
  void BeginRun(int scenarioNumber, const ObserverSettings& settings);
  bool HasNextStep() const { return data.recordCount - 3 > k; }
  StepOutcome NextStep();
  void EndRun();
  // Between BeginRun and EndRun.
  bool InRun() const { return inRun_; }

  // The check items "Continuous" and "Save images".
  bool continuous = true;
  bool saveImages = false;
  // The window's propagation carries the process noise in the runs that BeginRun starts
  // (ObserverSettings::windowNoise), whatever the settings given to it say; off by default.
  bool windowNoise = false;
  // BeginRun clears the time plots (Image6 to Image9 and Image_courbes), which the reference
  // leaves to accumulate across runs; off by default.
  bool clearTimePlots = false;
  // The extension of the saved pictures' names; the panels write the format it names (a raster
  // panel writes BMP whatever the name).
  std::string imageExtension = ".bmp";
  // The folder that receives "info.txt" and the bitmaps; empty: the working directory.
  std::filesystem::path outputDir;

  ScenarioContext ctx;
  ScenarioData data;
  int k = 0;
  observer obs;
  // The outputs of the last run that could not be written (the log, bitmaps), each a message
  // naming the file and the system's reason.
  std::vector<std::string> outputErrors;
  // Replay ends the run when the stop token ctx.stop is set: after the step and its hook when it
  // is set then, or at once when it is set during a step, which is abandoned. EndRun then ends
  // the run as it ends one stopped anywhere (the closing lines of the last finished step, the
  // two bitmaps). interruptedAt holds that step: the step after which the last run was stopped;
  // 0 when it ran to its end.
  int interruptedAt = 0;

 private:
  void Replay(int scenarioNumber, const ObserverSettings& settings, const StepHook& hook);
  void Save(int panel, const std::string& fileName);
  // Closes the log; a failure since it was opened goes to outputErrors.
  void CloseLog();

  std::array<Panel*, kFrameCount> panels_;
  std::string startupError_;
  int runNumber_ = 0;
  OutputFile log_;
  bool inRun_ = false;
  std::unique_ptr<Paver> paver_;
};

// The scenario number that names the bitmaps of a run of the file `scenarioFile`: N for a file
// named "dataN.txt" (N from 1 to 999999), else 1.
int ScenarioNumberOfFile(const std::filesystem::path& scenarioFile);

}  // namespace ordavex
