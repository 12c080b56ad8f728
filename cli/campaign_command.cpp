#include "cli/campaign_command.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <ostream>
#include <sstream>
#include <thread>

#include "cli/stop_signals.h"
#include "experiment/campaign_eta.h"
#include "experiment/campaign_folder.h"
#include "experiment/campaign_reports.h"
#include "experiment/campaign_runner.h"
#include "experiment/landmark_campaign.h"
#include "experiment/landmark_run_metrics.h"
#include "experiment/mpi_campaign.h"
#include "experiment/run_metrics.h"
#include "experiment/summary.h"
#include "landmarks/settings.h"
#include "observer/input_error.h"

extern char** environ;

namespace ordavex {

namespace {

namespace fs = std::filesystem;

std::string Duration(double seconds) {
  const auto total = static_cast<long>(seconds + 0.5);
  char buffer[32];
  if (total >= 3600) {
    std::snprintf(buffer, sizeof buffer, "%ldh%02ldm", total / 3600, total / 60 % 60);
  } else if (total >= 60) {
    std::snprintf(buffer, sizeof buffer, "%ldm%02lds", total / 60, total % 60);
  } else {
    std::snprintf(buffer, sizeof buffer, "%lds", total);
  }
  return buffer;
}

// A bar with the runs done and the time left (from the measured cost of each combination) on a
// terminal; a line every tenth elsewhere.
class ProgressBar {
 public:
  ProgressBar(std::ostream& err, bool terminal, const CampaignEta& left)
      : err_(err), terminal_(terminal), left_(left) {}

  void Update(std::size_t finished, std::size_t total) {
    const auto now = std::chrono::steady_clock::now();
    std::string eta = "--";
    if (finished < total) {
      if (const auto seconds = left_.Left()) {
        eta = Duration(*seconds);
      }
    }
    const int percent = total == 0 ? 100 : static_cast<int>(100 * finished / total);
    if (terminal_) {
      if (finished < total && now - lastDrawn_ < std::chrono::milliseconds(100)) {
        return;
      }
      lastDrawn_ = now;
      constexpr int kWidth = 30;
      const int filled = percent * kWidth / 100;
      err_ << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
           << std::string(static_cast<std::size_t>(kWidth - filled), '.') << "] " << finished << "/"
           << total << " runs (" << percent << "%), ETA " << eta << "   " << std::flush;
      drawn_ = true;
    } else if (percent / 10 != lastTenth_) {
      lastTenth_ = percent / 10;
      err_ << "campaign: " << finished << "/" << total << " runs (" << percent << "%), ETA " << eta
           << '\n'
           << std::flush;
    }
  }

  void End() {
    if (drawn_) {
      err_ << '\n' << std::flush;
      drawn_ = false;
    }
  }

 private:
  std::ostream& err_;
  bool terminal_;
  const CampaignEta& left_;
  std::chrono::steady_clock::time_point lastDrawn_{};
  int lastTenth_ = -1;
  bool drawn_ = false;
};

// Runs a program with arguments, without a shell; its exit status, or -1 when it cannot start.
int Spawn(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& a : arguments) {
    argv.push_back(const_cast<char*>(a.c_str()));
  }
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    return -1;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      return -1;
    }
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

fs::path PlotScript() {
  if (const char* given = std::getenv("ORDAVEX_PLOT_SCRIPT")) {
    return given;
  }
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path installed = self.parent_path().parent_path() / "share/ordavex/plot-campaign.py";
    if (fs::exists(installed)) {
      return installed;
    }
  }
  return fs::path(ORDAVEX_SOURCE_DIR) / "scripts/plot-campaign.py";
}

// The plots, made by the project's matplotlib script with the first Python that has
// matplotlib; a missing Python or matplotlib only costs the plots. False when the script ran and
// failed (a plot it could not write, say).
bool MakePlots(const fs::path& dir, std::ostream& out, std::ostream& err) {
  const fs::path script = PlotScript();
  if (!fs::exists(script)) {
    err << "campaign: no plots: the plotting script " << script << " is missing\n";
    return true;
  }
  std::vector<std::string> pythons;
  if (const char* given = std::getenv("ORDAVEX_PYTHON")) {
    pythons.push_back(given);
  }
  pythons.push_back("python3");
  pythons.push_back("/usr/bin/python3");
  out << std::flush;
  for (const std::string& python : pythons) {
    // 3: this Python has no matplotlib; try the next one.
    const int status = Spawn({python, script.string(), dir.string()});
    if (status == 0) {
      return true;
    }
    if (status != 3 && status != -1) {
      err << "campaign: the plotting script failed (exit " << status << ")\n";
      return false;
    }
  }
  err << "campaign: no plots: no python3 with matplotlib found (Debian: python3-matplotlib)\n";
  return true;
}

// What the command needs of a campaign, whichever the model: its runs, how each is made and
// checked, its folder's identity, and how its summary reads.
struct CampaignSetup {
  std::size_t runs = 0;
  // The runs of one combination, and what they are: seeds, or scenario files.
  std::size_t perCombination = 0;
  std::string inner;
  std::vector<std::string> refused;
  std::string ini;
  CampaignIdentity identity;
  std::vector<std::string> columns;
  // Whether a row of the journal is one of run `index`.
  CampaignFolder::RowCheck check;
  // Makes run `index`'s row; abandons it once the stop token is set (StepInterrupted).
  std::function<std::string(std::size_t index, const std::atomic<bool>* stop)> evaluate;
  SummaryLayout layout;
  // Writes the summaries of the finished runs (their files named in summaryFiles); the summary.
  std::function<std::vector<SummaryRow>(const CampaignFolder& folder)> summarize;
  std::string summaryFiles;
};

CampaignSetup ReferenceSetup(const CampaignOptions& c, const std::string& version) {
  const auto base = std::make_shared<const ObserverSettings>(CampaignSettings(c));
  const auto grid = std::make_shared<const CampaignGrid>(ParseGrid(c, *base));
  const auto plan = std::make_shared<const CampaignPlan>(PlanCampaign(*grid, *base));
  CampaignSetup setup;
  setup.runs = plan->runs.size();
  setup.perCombination = grid->seeds.size();
  setup.inner = "seed";
  setup.refused = plan->refused;
  setup.ini = CampaignIni(*grid, c, *base, version);
  setup.identity = IdentityOf(*grid, *base);
  setup.columns = RunColumns();
  setup.check = [plan](std::size_t index, const std::string& row) {
    return CheckRunRow(plan->runs[index], index, row);
  };
  setup.evaluate = [plan, base, grid](std::size_t index, const std::atomic<bool>* stop) {
    const RunParameters& run = plan->runs[index];
    return FormatRunRow(run, EvaluateRun(run, *base, grid->arithmetic, stop));
  };
  setup.layout = ReferenceSummaryLayout();
  setup.summarize = [grid](const CampaignFolder& folder) { return WriteSummaries(folder, *grid); };
  setup.summaryFiles = "summary.csv, comparisons.csv, summary.tex";
  return setup;
}

CampaignSetup LandmarkSetup(const CampaignOptions& c, const std::string& version) {
  const auto base =
      std::make_shared<const LandmarkSettings>(ReadLandmarkSettings(CampaignSettingsFile(c)));
  const auto plan = std::make_shared<const LandmarkCampaignPlan>(PlanLandmarkCampaign(c, *base));
  CampaignSetup setup;
  setup.runs = plan->runs.size();
  setup.perCombination = plan->RunsPerCombination();
  setup.inner = plan->fromFiles ? "scenario file" : "seed";
  setup.refused = plan->refused;
  setup.ini = LandmarkCampaignIni(*plan, c, *base, version);
  setup.identity = LandmarkIdentityOf(*plan, *base);
  setup.columns = LandmarkRunColumns(*plan);
  setup.check = [plan](std::size_t index, const std::string& row) {
    return CheckLandmarkRunRow(*plan, index, row);
  };
  setup.evaluate = [plan, base](std::size_t index, const std::atomic<bool>* stop) {
    return LandmarkRunRow(*plan, index, *base, stop);
  };
  setup.layout = LandmarkSummaryLayout(*plan);
  setup.summarize = [layout = setup.layout](const CampaignFolder& folder) {
    const auto summary = Summarize(folder.Rows(), layout);
    folder.WriteFile("summary.csv", SummaryCsv(summary, layout));
    return summary;
  };
  setup.summaryFiles = "summary.csv";
  return setup;
}

// The campaign the options ask for. A list of scenario files asks for the landmark model.
CampaignSetup Setup(const CampaignOptions& c, const std::string& version) {
  const bool files = !c.scenarios.empty() || !c.scenarioList.empty();
  if (c.model != "reference" && c.model != "landmarks") {
    throw CampaignError("--model: \"" + c.model + "\" is neither reference nor landmarks");
  }
  if (c.model == "landmarks" || files) {
    // The reference model's baselines, outliers and settings values have no landmark meaning.
    for (const auto& [given, option] : {std::pair{c.outlierModel != "uniform", "--outlier-model"},
                                        {c.filterStart != "prior", "--filter-start"},
                                        {c.particles != "500", "--particles"},
                                        {!c.settingsValues.empty(), "--settings-values"}}) {
      if (given) {
        throw CampaignError(std::string(option) +
                            " is an option of the reference model, not of --model landmarks");
      }
    }
    CampaignOptions landmarks = c;
    landmarks.model = "landmarks";
    return LandmarkSetup(landmarks, version);
  }
  if (const auto option = LandmarkOptionGiven(c)) {
    throw CampaignError(*option + " is an option of --model landmarks, not of the reference model");
  }
  return ReferenceSetup(c, version);
}

}  // namespace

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
  const CampaignOptions& c = options.campaign;
  std::unique_ptr<MpiCampaign> mpi;
  try {
    mpi = MpiCampaign::StartIfLaunched();
  } catch (const CampaignError& e) {
    err << "campaign: " << e.what() << '\n';
    return 2;
  }
  const bool leader = mpi == nullptr || mpi->Rank() == 0;
  std::ostringstream quiet;
  std::ostream& report = leader ? err : quiet;

  // Every rank builds the same plan from the same options and settings file.
  CampaignSetup setup;
  int code = 0;
  try {
    setup = Setup(c, options.version);
    for (const std::string& line : setup.refused) {
      report << "campaign: skipped " << line << '\n';
    }
    if (setup.runs == 0) {
      report << "campaign: no combination of the options can run\n";
      code = 2;
    }
  } catch (const InputError& e) {
    report << "campaign: " << e.what() << '\n';
    code = 1;
  } catch (const CampaignError& e) {
    report << "campaign: " << e.what() << '\n';
    code = 2;
  }
  if (mpi != nullptr) {
    code = mpi->WorstOf(code);
  }
  if (code != 0) {
    return code;
  }

  // The first SIGINT or SIGTERM starts no new run and abandons the runs under way (they are done
  // again when the campaign resumes); the journal keeps every finished run, and a second signal
  // ends the program at once.
  const StopOnSignals signals;
  const std::atomic<bool>& stop = signals.Flag();
  const RunEvaluator evaluate = [&setup, &stop](std::size_t index) {
    return setup.evaluate(index, &stop);
  };

  if (!leader) {
    // A worker rank: runs what rank 0 hands out until it hands out nothing more. Stopped by a
    // signal (Slurm's scancel and mpirun send it to every process), it says so as rank 0 does,
    // so that the launcher's status is 130 or 143 whichever process it takes it from.
    try {
      mpi->ServeAsWorker(options.jobs, evaluate, stop);
    } catch (const std::exception& e) {
      err << "campaign (rank " << mpi->Rank() << "): " << e.what() << '\n';
      mpi->Abort(1);
    }
    const int signal = StopOnSignals::Received();
    return signal == 0 ? 0 : 128 + signal;
  }

  std::unique_ptr<CampaignFolder> folder;
  try {
    folder = std::make_unique<CampaignFolder>(fs::path(c.out), setup.ini, setup.identity,
                                              setup.columns, setup.runs, setup.check);
  } catch (const CampaignError& e) {
    err << "campaign: " << e.what() << '\n';
    // Another campaign's folder is a usage error; a file that cannot be used is not.
    const int failure = dynamic_cast<const OtherCampaignError*>(&e) != nullptr ? 2 : 1;
    if (mpi != nullptr) {
      mpi->Abort(failure);
    }
    return failure;
  }

  const std::size_t total = setup.runs;
  const std::size_t combinations = total / setup.perCombination;
  out << "campaign: " << total << " runs (" << combinations << " combination"
      << (combinations == 1 ? "" : "s") << " x " << setup.perCombination << " " << setup.inner
      << (setup.perCombination == 1 ? "" : "s") << ")";
  if (folder->FinishedBefore() > 0) {
    out << ", " << folder->FinishedBefore() << " already done";
  }
  out << ", " << (mpi != nullptr ? std::to_string(mpi->Size()) + " processes, " : "")
      << "outputs in " << c.out << "\n"
      << std::flush;

  std::vector<bool> done;
  done.reserve(total);
  for (const auto& row : folder->Rows()) {
    done.push_back(row.has_value());
  }
  const std::size_t seeds = setup.perCombination;
  // Every process runs as many at a time as this one.
  const std::size_t jobs = options.jobs > 0 ? static_cast<std::size_t>(options.jobs)
                                            : std::max(1u, std::thread::hardware_concurrency());
  CampaignEta left(seeds, done, jobs * static_cast<std::size_t>(mpi != nullptr ? mpi->Size() : 1));
  ProgressBar bar(err, ::isatty(STDERR_FILENO) == 1, left);
  const auto started = std::chrono::steady_clock::now();
  std::size_t recorded = 0;
  try {
    recorded = DriveCampaign(
        *folder, options.jobs, evaluate, mpi != nullptr ? mpi->Remote() : nullptr, stop,
        [&bar](std::size_t finished, std::size_t all) { bar.Update(finished, all); },
        [seeds](const std::vector<std::size_t>& pending) {
          return InterleavedOrder(pending, seeds);
        },
        [&left](const RunResult& result) { left.Record(result.index, result.seconds); });
  } catch (const std::exception& e) {
    bar.End();
    err << "campaign: " << e.what() << '\n';
    try {
      folder->WriteRuns();
    } catch (const std::exception&) {
    }
    if (mpi != nullptr) {
      mpi->Abort(1);
    }
    return 1;
  }
  bar.End();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  try {
    folder->WriteRuns();
    const auto summary = setup.summarize(*folder);
    if (folder->Finished() < total) {
      const int signal = StopOnSignals::Received();
      err << "campaign: interrupted after " << folder->Finished() << " of " << total
          << " runs; they are kept in " << c.out << "; the same command does the missing runs\n";
      return signal == SIGTERM ? 143 : 130;
    }
    out << SummaryTable(summary, 40, setup.layout);
    out << "campaign: " << recorded << " runs in " << Duration(seconds) << "; wrote "
        << (fs::path(c.out) / "runs.csv").string() << ", " << setup.summaryFiles
        << ", timings.csv, campaign.ini\n"
        << std::flush;
  } catch (const CampaignError& e) {
    err << "campaign: " << e.what() << '\n';
    return 1;
  }
  if (!options.noPlots && !MakePlots(fs::path(c.out), out, err)) {
    return 1;
  }
  return 0;
}

}  // namespace ordavex
