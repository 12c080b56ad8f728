#include "cli/campaign_command.h"

#include <CLI/CLI.hpp>

#include <ostream>
#include <string>

#include "cli/module_loader.h"
#include "generator/landmark_generator.h"

namespace ordavex {

// The landmark model's options: the model, its generator's lists and the scenario files.
void AddLandmarkCampaignOptions(CLI::App& command, CampaignOptions& c) {
  const std::string group = "Landmark model (--model landmarks, or scenario files)";
  const LandmarkGeneratorOptions defaults;
  const auto list = [&](const char* name, std::vector<std::string>& values, std::string help,
                        const std::string& fallback) {
    return command.add_option(name, values, help + " (default: " + fallback + ")")
        ->delimiter(',')
        ->type_name("LIST")
        ->group(group);
  };
  command
      .add_option("--model", c.model,
                  "reference (the vehicle with one landmark of the shipped scenarios) or "
                  "landmarks (a robot among known landmarks; --shape, --outlier-rate, "
                  "--burst-length and --noise then take the landmark generator's values)")
      ->type_name("reference|landmarks")
      ->capture_default_str()
      ->group(group);
  const auto n = [](double v) { return ExactNumber(v); };
  list("--landmarks", c.landmarks, "Landmark counts", std::to_string(defaults.landmarks));
  list("--duration", c.duration, "Lengths of the runs, in s", n(defaults.duration));
  list("--rate", c.rate, "Measurements a second", n(defaults.rate));
  list("--command-rate", c.commandRate, "Commands a second", n(defaults.commandRate));
  list("--truth-rate", c.truthRate, "Truth records a second", n(defaults.truthRate));
  list("--speed", c.speed, "Nominal speeds, in m/s", n(defaults.speed));
  list("--outlier-kinds", c.outlierKinds,
       "Outlier kinds, each value one of uniform, wrong-landmark, biased or several joined by +",
       "uniform+wrong-landmark+biased");
  list("--input-noise", c.inputNoise, "Input errors as shares of their bounds, in [0, 0.99]",
       n(defaults.inputNoise));
  list("--input-errors", c.inputErrors, "Input error models: uniform, edges, drift",
       defaults.inputErrors);
  list("--measurement-errors", c.measurementErrors, "Measurement error models: uniform, edges",
       defaults.measurementErrors);
  list("--max-range", c.maxRange, "Ranges beyond which landmarks are not seen, in m (0: none)",
       n(defaults.maxRange));
  list("--field-of-view", c.fieldOfView, "Widths of the view, in rad", n(defaults.fieldOfView));
  list("--scenarios", c.scenarios,
       "Landmark scenario files to run instead of generated ones (imported real runs, say), "
       "each with every combination of --m, --q, --bisection-limit and --bound-scale",
       "none");
  command
      .add_option("--scenario-list", c.scenarioList,
                  "A file naming the scenario files one per line (relative paths from its folder; "
                  "blank lines and lines starting with # skipped), instead of --scenarios")
      ->group(group);
  list("--bound-scale", c.boundScale,
       "Scales of every error bound of the settings (input errors and drifts, range and bearing "
       "errors), for scenario files",
       "1");
}

CLI::App* AddCampaignCommand(CLI::App& parent, CampaignCommandOptions& options) {
  CampaignOptions& c = options.campaign;
  CLI::App* command = parent.add_subcommand(
      "campaign",
      "Run many generated scenarios through the estimator: the cross product of the parameter "
      "lists times the seeds, on all cores (and over MPI ranks under mpirun or srun), with "
      "resumable outputs in --out");
  command->fallthrough();
  command->footer(
      "Every parameter takes a comma-separated list. --config FILE reads these options from a "
      "config file, such as the campaign.ini of a campaign folder (section [campaign]); options "
      "on the command line win. Interrupted (Ctrl-C), the same command resumes.");
  // The lists are split by the campaign itself, which refuses an empty item ("1,,2"); CLI11
  // would drop it.
  const auto list = [&](const char* name, std::vector<std::string>& values, std::string help) {
    return command->add_option(name, values, std::move(help))->type_name("LIST");
  };
  list("--shape", c.shape, "Track shapes: loop, eight, zigzag")->capture_default_str();
  list("--steps", c.steps, "Steps of each run")->capture_default_str();
  list("--outlier-rate", c.outlierRate, "Shares of outlier bearings, in [0, 1]")
      ->capture_default_str();
  list("--burst-length", c.burstLength, "Lengths of the outlier bursts (1: independent)")
      ->capture_default_str();
  list("--noise", c.noise, "Noise half-widths as shares of the error bounds, in [0, 0.99]")
      ->capture_default_str();
  list("--m", c.m, "Window lengths (default: the settings file's)");
  list("--q", c.q, "Tolerated outliers per window (default: the settings file's)");
  list("--bisection-limit", c.bisectionLimit, "Bisections per step (default: the settings file's)");
  list("--seeds", c.seeds, "Seeds and ranges of seeds, as 1-200 or 1,5,10-12")
      ->capture_default_str();
  command
      ->add_option("--arithmetic", c.arithmetic,
                   "reference (the default): bounds rounded to nearest, as the shipped results; "
                   "rigorous: bounds rounded outwards, so that every box encloses the exact one")
      ->check(CLI::IsMember({"reference", "rigorous"}))
      ->type_name("reference|rigorous")
      ->capture_default_str();
  command
      ->add_option("--noise-model", c.noiseModel,
                   "The generator's noise for every run: uniform (as generate by default) or "
                   "drift (the truth drifts 0.99 of the process noise at every step, the "
                   "measurements sit at the edges of --noise, as generate --noise-model drift)")
      ->check(CLI::IsMember({"uniform", "drift"}))
      ->type_name("uniform|drift")
      ->capture_default_str();
  command->add_flag("--window-noise,!--no-window-noise", c.windowNoise,
                    "Let the window's propagation carry the process noise in every run, as run "
                    "--window-noise (--no-window-noise: without, over a config file)");
  command
      ->add_option("--outlier-model", c.outlierModel,
                   "The generator's outliers for every run: uniform, near, biased or "
                   "wrong-landmark (as generate --outlier-model)")
      ->check(CLI::IsMember({"uniform", "near", "biased", "wrong-landmark"}))
      ->type_name("MODEL")
      ->capture_default_str();
  command
      ->add_option("--filter-start", c.filterStart,
                   "Where the filters beside the set estimate start: prior (the prior box's "
                   "centre, with the covariance of a uniform spread over it) or truth (the true "
                   "first state, as generate's reference filter)")
      ->check(CLI::IsMember({"prior", "truth"}))
      ->type_name("prior|truth")
      ->capture_default_str();
  command->add_option("--particles", c.particles, "Particles of the particle filter")
      ->capture_default_str();
  command->add_option("--settings", c.settings,
                      "Settings file for everything else (default: observer.txt, or "
                      "landmarks.txt for the landmark model)");
  command
      ->add_option("--settings-values", c.settingsValues,
                   "The settings file's twelve values in its order, separated by spaces; given, "
                   "no settings file is read (campaign.ini carries them)")
      ->type_name("\"VALUES\"");
  AddLandmarkCampaignOptions(*command, c);
  command->add_option("--out", c.out, "Output folder")->capture_default_str();
  command
      ->add_option("--jobs", options.jobs,
                   "Runs at a time in this process (default: all cores); the results do not "
                   "depend on it")
      ->check(CLI::NonNegativeNumber)
      ->configurable(false);
  command->add_flag("--no-plots", options.noPlots, "Skip the plots")->configurable(false);
  return command;
}

int RunCampaignCommand(const CampaignCommandOptions& options, std::ostream& out,
                       std::ostream& err) {
  using Entry = int (*)(const CampaignCommandOptions&, std::ostream&, std::ostream&);
  Entry entry = nullptr;
  try {
    // Global, so that the MPI library finds its own symbols in the components it loads.
    entry = reinterpret_cast<Entry>(LoadModuleEntry(kCampaignModule, kCampaignEntry, true));
  } catch (const ModuleError& e) {
    err << "campaign: " << e.what() << '\n';
    return 1;
  }
  return entry(options, out, err);
}

}  // namespace ordavex
