#include "cli/landmark_run_command.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <new>
#include <optional>

#include "cli/run_support.h"
#include "landmarks/scenario.h"
#include "landmarks/settings.h"
#include "observer/input_error.h"
#include "run/landmark_figures.h"
#include "run/landmark_outputs.h"
#include "run/landmark_run.h"
#include "run/step_detail.h"

namespace ordavex {

namespace {

constexpr const char* kDefaultSettings = "landmarks.txt";

}  // namespace

int RunLandmarkScenario(const RunOptions& options, const std::string& scenarioFile,
                        const std::filesystem::path& dir) {
  for (const auto& [given, name] : {std::pair{options.noContinuous, "--no-continuous"},
                                    {options.saveImages, "--save-images"},
                                    {options.windowNoise, "--window-noise"}}) {
    if (given) {
      std::cerr << "ordavex-cli: " << name << " is for the reference scenarios; " << scenarioFile
                << " is a landmark scenario\n";
      return 1;
    }
  }
  std::string settingsFile = options.settings;
  if (settingsFile.empty()) {
    settingsFile = (std::filesystem::path(scenarioFile).parent_path() / kDefaultSettings).string();
    std::error_code ec;
    if (!std::filesystem::exists(settingsFile, ec)) {
      std::cerr << "ordavex-cli: " << scenarioFile
                << " is a landmark scenario: give its settings with --settings FILE (there is no "
                << settingsFile << ")\n";
      return 1;
    }
  }
  {
    std::error_code ec;
    if (std::filesystem::is_directory(settingsFile, ec)) {
      std::cerr << "ordavex-cli: " << settingsFile << ": a directory, not a settings file\n";
      return 1;
    }
  }
  const std::filesystem::path outputDir =
      options.out.empty() ? dir : std::filesystem::path(options.out);
  if (!options.out.empty() && !MakeOutputDirectory(options.out)) {
    return 1;
  }

  LandmarkScenario scenario;
  LandmarkSettings settings;
  std::unique_ptr<LandmarkRun> run;
  try {
    scenario = ReadLandmarkScenario(scenarioFile);
    settings = ReadLandmarkSettings(settingsFile);
    // Its pavings are small: more threads cost more in handing boxes over than they gain,
    // unless asked for.
    run = std::make_unique<LandmarkRun>(
        scenario, settings, options.threadsGiven ? options.threads : 1, options.arithmetic);
  } catch (const InputError& e) {
    std::cerr << "ordavex-cli: " << e.what() << '\n';
    return 1;
  }

  OutputFile trace;
  OutputFile detail;
  OutputFile stats;
  // Opened before the run, so that a path that cannot be written fails at once.
  if ((!options.trace.empty() && !OpenOutput(trace, options.trace, "trace")) ||
      (!options.detail.empty() && !OpenOutput(detail, options.detail, "detail")) ||
      (!options.stats.empty() && !OpenOutput(stats, options.stats, "statistics"))) {
    return 1;
  }
  LandmarkOutputs outputs(*run);
  if (trace.IsOpen()) {
    trace << outputs.TraceHeader() << '\n';
  }
  if (detail.IsOpen()) {
    detail << kLandmarkDetailHeader << '\n';
  }
  std::optional<LandmarkFigures> figures;
  if (!options.noDraw) {
    figures.emplace(*run);
  }

  ProgressLine progress(options.scenario);
  const StopOnSignals stopOnSignals;
  const auto fail = [&](const std::string& message) {
    progress.End();
    std::cerr << "ordavex-cli: " << message << '\n';
    return 1;
  };
  const auto started = std::chrono::steady_clock::now();
  int steps = 0;
  try {
    while (run->HasNextStep() && StopOnSignals::Received() == 0) {
      const LandmarkStepFacts& facts = run->NextStep();
      ++steps;
      const std::string& row = outputs.Step(*run, facts);
      if (trace.IsOpen()) {
        trace << row << '\n';
      }
      if (detail.IsOpen()) {
        detail << LandmarkDetailRow(facts) << '\n';
      }
      if (figures) {
        figures->Step(*run, facts);
      }
      progress.Update(facts.step.k, run->StepCount());
    }
  } catch (const std::bad_alloc&) {
    return fail("out of memory in the run of " + scenarioFile + " after step " +
                std::to_string(steps));
  } catch (const std::exception& e) {
    return fail("the run of " + scenarioFile + " failed after step " + std::to_string(steps) +
                ": " + e.what());
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  progress.End();

  bool written = CloseOutput(trace, options.trace, "trace");
  written = CloseOutput(detail, options.detail, "detail") && written;
  if (stats.IsOpen()) {
    stats << outputs.StatisticsText();
  }
  written = CloseOutput(stats, options.stats, "statistics") && written;
  std::vector<std::string> pictures;
  if (figures && steps > 0) {
    figures->Finish(*run);
    std::vector<FigureFormat> formats{FigureFormat::kPng, FigureFormat::kSvg};
    if (options.imageFormatGiven) {
      formats.assign(1, FigureFormat::kBmp);
      ParseFigureFormat(options.imageFormat, formats.front());
    }
    std::vector<std::string> failed;
    pictures = figures->Save(outputDir, std::filesystem::path(scenarioFile).stem().string(),
                             formats, failed);
    for (const std::string& name : failed) {
      std::cerr << "ordavex-cli: could not write the figure \"" << name << "\"\n";
      written = false;
    }
  }

  const LandmarkSummary s = outputs.Summary();
  std::printf("%s: %d steps, %d with an estimate", options.scenario.c_str(), s.steps, s.estimated);
  if (s.evaluated > 0) {
    std::printf(", the truth inside in %d of the %d with a known truth (%.1f%%)", s.contained,
                s.evaluated, 100.0 * s.contained / s.evaluated);
  }
  if (s.meanWidth) {
    std::printf(", mean width x %.4g m, y %.4g m, theta %.4g rad", (*s.meanWidth)[0],
                (*s.meanWidth)[1], (*s.meanWidth)[2]);
  }
  const int used = run->Estimator().PavingThreads();
  std::string threads = std::to_string(used);
  if (used != run->Estimator().Threads()) {
    threads += " of " + std::to_string(run->Estimator().Threads());
  }
  threads += used == 1 ? " paving thread" : " paving threads";
  std::printf("; %.2f s (%s%s)\n", seconds, threads.c_str(),
              options.arithmetic == Arithmetic::kRigorous ? ", rigorous arithmetic" : "");
  std::fputs(outputs.Describe().c_str(), stdout);
  if (!pictures.empty()) {
    std::string line = "  figures:";
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      line += (i == 0 ? " " : ", ") + pictures[i];
    }
    std::puts(line.c_str());
  }
  if (const int signal = StopOnSignals::Received(); signal != 0) {
    std::fflush(stdout);
    std::cerr << "ordavex-cli: interrupted by " << StopOnSignals::Name(signal) << " at step "
              << steps << " of " << run->StepCount() << "; the outputs hold the steps up to it\n";
    return 128 + signal;
  }
  return written ? 0 : 1;
}

}  // namespace ordavex
