#include "cli/run_command.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <new>
#include <optional>

#include "cli/landmark_run_command.h"
#include "cli/run_support.h"
#include "observer/input_error.h"
#include "run/figure_panel.h"
#include "run/layout.h"
#include "run/output_file.h"
#include "run/qt_panel.h"
#include "run/run_statistics.h"
#include "run/scenario_app.h"
#include "run/step_detail.h"

namespace ordavex {

namespace {

// The scenario argument names a shipped scenario by its number when it is all digits.
bool IsScenarioNumber(const std::string& scenario) {
  return !scenario.empty() && scenario.find_first_not_of("0123456789") == std::string::npos;
}

// Empty for a usable scenario argument; else why it is not.
std::string CheckScenarioArgument(const std::string& value) {
  if (!IsScenarioNumber(value) || value == "1" || value == "2" || value == "3") {
    return {};
  }
  return value + " is not a scenario number: give 1, 2 or 3, or the path of a scenario file (./" +
         value + " for a file of that name)";
}

}  // namespace

int RunRunCommand(const RunOptions& options) {
  const std::filesystem::path dir = options.dir;
  if (!dir.empty()) {
    std::error_code ec;
    const bool isDirectory = std::filesystem::is_directory(dir, ec);
    if (!isDirectory) {
      std::cerr << "ordavex-cli: cannot enter directory \"" << options.dir
                << "\": " << (ec ? ec.message() : "not a directory") << '\n';
      return 1;
    }
  }
  const bool numbered = IsScenarioNumber(options.scenario);
  const std::string scenarioFile =
      numbered ? (dir / ("data" + options.scenario + ".txt")).string() : options.scenario;
  // A scenario of the landmark model says so in its first line.
  if (!numbered && IsLandmarkScenarioFile(scenarioFile)) {
    std::error_code ec;
    if (!std::filesystem::is_directory(scenarioFile, ec)) {
      return RunLandmarkScenario(options, scenarioFile, dir);
    }
  }
  const int n = numbered ? std::stoi(options.scenario) : ScenarioNumberOfFile(scenarioFile);
  const std::string settingsFile =
      options.settings.empty() ? (dir / "observer.txt").string() : options.settings;
  const std::filesystem::path outputDir =
      options.out.empty() ? dir : std::filesystem::path(options.out);
  if (!options.out.empty() && !MakeOutputDirectory(options.out)) {
    return 1;
  }

  FigureFormat format = FigureFormat::kBmp;
  ParseFigureFormat(options.imageFormat, format);
  // PNG and SVG pictures are written by figure panels over the rasters; BMP by the rasters.
  std::unique_ptr<LayoutRasters> rasters;
  std::vector<std::unique_ptr<FigurePanel>> figures;
  std::array<Panel*, kFrameCount> panels{};
  if (!options.noDraw) {
    rasters = std::make_unique<LayoutRasters>();
    panels = rasters->panels;
    for (std::size_t i = 0; format != FigureFormat::kBmp && i < kFrameCount; ++i) {
      figures.push_back(std::make_unique<FigurePanel>(rasters->rasters[i].get()));
      panels[i] = figures.back().get();
    }
  }
  StringSink memo;
  ScenarioApp app(panels, &memo);
  app.imageExtension = FigureExtension(format);
  app.SetThreads(options.threads);
  app.ctx.arithmetic = options.arithmetic;
  app.windowNoise = options.windowNoise;
  app.continuous = !options.noContinuous;
  app.saveImages = options.saveImages;
  app.outputDir = outputDir;

  // The outputs beside the log, opened before the run so that a path that cannot be written fails
  // at once.
  OutputFile trace;
  OutputFile detail;
  OutputFile stats;
  if (!OpenOutput(trace, options.trace, "trace") || !OpenOutput(detail, options.detail, "detail") ||
      !OpenOutput(stats, options.stats, "statistics")) {
    return 1;
  }
  if (trace.IsOpen()) {
    trace << TraceHeader(options.windowNoise) << '\n';
  }
  if (detail.IsOpen()) {
    detail << kStepDetailHeader << '\n';
  }
  RunStatistics statistics;

  ProgressLine progress("scenario " + options.scenario);
  int steps = 0;
  int withEstimate = 0;
  int containing = 0;
  double sumWidthX = 0.0;
  double sumWidthY = 0.0;

  const StopOnSignals stopOnSignals;
  app.ctx.stop = &stopOnSignals.Flag();
  // What ends the run early is said on its own line, after the progress line.
  const auto fail = [&](const std::string& message) {
    progress.End();
    std::cerr << "ordavex-cli: " << message << '\n';
    return 1;
  };

  const auto started = std::chrono::steady_clock::now();
  try {
    app.RunScenarioFiles(n, scenarioFile, settingsFile, [&](int k, const StepOutcome& outcome) {
      ++steps;
      const auto r = static_cast<std::size_t>(k);
      const double tx = app.data.posX[r];
      const double ty = app.data.posY[r];
      const bool estimate = outcome.paved && !IsEmpty(outcome.estimate);
      if (estimate) {
        const box& e = outcome.estimate;
        const bool contains = HoldsPosition(e, tx, ty);
        ++withEstimate;
        containing += contains ? 1 : 0;
        sumWidthX += Width(e[1]);
        sumWidthY += Width(e[2]);
      }
      if (trace.IsOpen()) {
        trace << TraceRow(k, app.ctx.t, app.obs.bk, estimate ? outcome.estimate : box(), tx, ty,
                          options.windowNoise)
              << '\n';
      }
      statistics.Add(DescribeStep(app.obs, app.ctx, app.data, k, outcome));
      if (detail.IsOpen()) {
        detail << StepDetailRow(k, outcome) << '\n';
      }
      progress.Update(k, app.data.recordCount - 3);
    });
  } catch (const InputError& e) {
    return fail(e.what());
  } catch (const OutputError& e) {
    return fail(e.what());
  } catch (const RunError& e) {
    fail(e.what());
    for (const std::string& error : app.outputErrors) {
      std::cerr << "ordavex-cli: " << error << '\n';
    }
    return 1;
  } catch (const std::bad_alloc&) {
    return fail("out of memory in the replay of " + scenarioFile + " after step " +
                std::to_string(steps));
  } catch (const std::exception& e) {
    return fail("the replay of " + scenarioFile + " failed after step " + std::to_string(steps) +
                ": " + e.what());
  } catch (...) {
    return fail("the replay of " + scenarioFile + " failed after step " + std::to_string(steps));
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  progress.End();
  // The replay itself went through, but an output that could not be written is a failure.
  bool written = true;
  for (const std::string& error : app.outputErrors) {
    std::cerr << "ordavex-cli: " << error << '\n';
    written = false;
  }
  written = CloseOutput(trace, options.trace, "trace") && written;
  written = CloseOutput(detail, options.detail, "detail") && written;
  const RunSummary summary = statistics.Summary();
  if (stats.IsOpen()) {
    stats << StatisticsFileJson(summary, options.arithmetic, options.windowNoise).dump(2) << '\n';
  }
  written = CloseOutput(stats, options.stats, "statistics") && written;

  std::printf("scenario %s: %d steps, %d with an estimate", options.scenario.c_str(), steps,
              withEstimate);
  if (withEstimate > 0) {
    std::printf(", true position inside in %d (%.1f%%), mean width x %.4g, y %.4g", containing,
                100.0 * containing / withEstimate, sumWidthX / withEstimate,
                sumWidthY / withEstimate);
  }
  // The threads this budget keeps busy, of those the runner has.
  const int used = app.PavingThreads();
  std::string threads = std::to_string(used);
  if (used != app.Threads()) {
    threads += " of " + std::to_string(app.Threads());
  }
  threads += used == 1 ? " paving thread" : " paving threads";
  std::printf("; %.2f s (%s%s%s)\n", seconds, threads.c_str(),
              options.arithmetic == Arithmetic::kRigorous ? ", rigorous arithmetic" : "",
              options.windowNoise ? ", window noise" : "");
  std::fputs(DescribeSummary(summary).c_str(), stdout);
  if (const int signal = StopOnSignals::Received(); signal != 0) {
    std::fflush(stdout);
    std::cerr << "ordavex-cli: interrupted by " << StopOnSignals::Name(signal) << " at step "
              << app.k << " of " << std::max(0, app.data.recordCount - 3) << "; \""
              << (outputDir / "info.txt").string() << "\""
              << (options.trace.empty() && options.detail.empty() && options.stats.empty()
                      ? " holds"
                      : " and the other outputs hold")
              << " the steps up to it\n";
    return 128 + signal;
  }
  return written ? 0 : 1;
}

CLI::App* AddRunCommand(CLI::App& parent, RunOptions& run) {
  CLI::App* runCommand = parent.add_subcommand(
      "run",
      "Replay a scenario as a click on its button does, writing \"info.txt\" and the bitmaps in "
      "the working directory; or estimate a landmark scenario (a file whose first line is "
      "\"ordavex landmark scenario 1\", docs/landmarks.md), writing its figures there. Paths are "
      "relative to the directory the command is given in.");
  runCommand
      ->add_option("SCENARIO", run.scenario,
                   "1, 2 or 3: \"dataN.txt\" in the working directory (or --dir); anything else: "
                   "the path of a scenario file, whose bitmaps are named after N for a "
                   "\"dataN.txt\", else after 1; a landmark scenario is told by its first line")
      ->required()
      ->type_name("N|FILE")
      ->check(CLI::Validator(CheckScenarioArgument, ""));
  runCommand
      ->add_option("--settings", run.settings,
                   "Settings file (default: \"observer.txt\" in the working directory or "
                   "--dir; for a landmark scenario, \"landmarks.txt\" beside it)")
      ->type_name("FILE");
  runCommand
      ->add_option("--out", run.out,
                   "Write \"info.txt\" and the bitmaps (a landmark run: its figures) in this "
                   "directory, made if missing (default: the working directory or --dir)")
      ->type_name("DIR");
  runCommand
      ->add_option("--dir", run.dir,
                   "Read \"dataN.txt\" and \"observer.txt\" from this directory and write "
                   "there instead of the working directory")
      ->type_name("DIR");
  runCommand->add_flag("--no-continuous", run.noContinuous,
                       "Uncheck \"Continuous\": detailed drawing every 50th step from step 100");
  runCommand->add_flag("--save-images", run.saveImages,
                       "Check \"Save images\": save the zoom panel of every shown step");
  runCommand->add_flag("--no-draw", run.noDraw,
                       "Skip all drawing, bitmaps and figures (log and trace stay)");
  runCommand
      ->add_option("--image-format", run.imageFormat,
                   "Format of the saved pictures: bmp (the default), png or svg (vector: one "
                   "element per box, line and ellipse); the names end in .bmp, .png or .svg. A "
                   "landmark run writes its figures as PNG and SVG unless this is given")
      ->check(CLI::IsMember({"bmp", "png", "svg"}))
      ->each([&run](const std::string&) { run.imageFormatGiven = true; });
  runCommand->add_option("--trace", run.trace, "Write one CSV row per step to this file")
      ->type_name("FILE");
  runCommand->add_option("--stats", run.stats,
                         "Write the run's statistics as a JSON object to this file");
  runCommand->add_option("--detail", run.detail,
                         "Write one CSV row per step with the paving's counts and the boxes "
                         "before and after it to this file");
  runCommand
      ->add_option("--threads", run.threads,
                   "Paving threads (default: all cores; 1: sequential); a landmark run takes 1 "
                   "unless this is given")
      ->check(CLI::NonNegativeNumber)
      ->each([&run](const std::string&) { run.threadsGiven = true; });
  runCommand
      ->add_option_function<std::string>(
          "--arithmetic",
          [&run](const std::string& name) {
            run.arithmetic = name == "rigorous" ? Arithmetic::kRigorous : Arithmetic::kReference;
          },
          "reference (the default): bounds rounded to nearest, the shipped results bit for bit; "
          "rigorous: bounds rounded outwards, so that every box encloses the exact one")
      ->check(CLI::IsMember({"reference", "rigorous"}))
      ->type_name("reference|rigorous");
  runCommand->add_flag("--window-noise", run.windowNoise,
                       "Let the window's propagation carry the process noise 0.02 dt per step "
                       "that the prediction adds, so that a truth drifting within it is kept "
                       "(off: the reference results)");
  return runCommand;
}

}  // namespace ordavex
