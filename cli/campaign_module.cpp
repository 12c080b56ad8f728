// The runner's campaign library (cli/campaign_command.h): a campaign on oneTBB's threads and over
// MPI ranks, loaded by `campaign` only, so that the other commands start without mapping MPI.
#include "cli/campaign_command.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include "experiment/campaign_runner.h"
#include "experiment/campaign_setup.h"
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

int RunCampaign(const CampaignCommandOptions& options, std::ostream& out, std::ostream& err) {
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

}  // namespace

}  // namespace ordavex

extern "C" __attribute__((visibility("default"))) int ordavex_campaign_1(
    const ordavex::CampaignCommandOptions& options, std::ostream& out, std::ostream& err) {
  return ordavex::RunCampaign(options, out, err);
}
