// campaign() for Python: the campaign library of `ordavex-cli campaign` (the same plan, folder,
// workers and summary), driven from the calling thread so that Ctrl-C stops it as it stops the
// program: the runs under way finish and are kept.

#include <pybind11/stl.h>

#include <atomic>
#include <exception>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "experiment/campaign.h"
#include "experiment/campaign_folder.h"
#include "experiment/campaign_reports.h"
#include "experiment/campaign_runner.h"
#include "experiment/run_metrics.h"
#include "experiment/summary.h"
#include "python/src/bindings.h"
#include "python/src/scenario.h"
#include "version/version.h"

namespace ordavex::python {

namespace {

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

py::dict Campaign(const CampaignOptions& options, const Settings& base, int jobs,
                  const py::object& progress) {
  if (jobs < 0) {
    ThrowOptionError("--jobs: must be 0 (all cores) or more, is " + std::to_string(jobs));
  }
  CheckSettings(base);
  CampaignGrid grid;
  CampaignPlan plan;
  try {
    grid = ParseGrid(options, base.values);
    plan = PlanCampaign(grid, base.values);
  } catch (const CampaignError& e) {
    ThrowOptionError(e.what());
  }
  if (plan.runs.empty()) {
    ThrowOptionError("no combination of the options can run" +
                     (plan.refused.empty() ? std::string() : ": " + plan.refused.front()));
  }
  const RunEvaluator evaluate = [&plan, &base, &grid](std::size_t index) {
    const RunParameters& run = plan.runs[index];
    return FormatRunRow(run, EvaluateRun(run, base.values, grid.arithmetic));
  };
  std::unique_ptr<CampaignFolder> folder;
  try {
    const CampaignFolder::RowCheck check = [&plan](std::size_t index, const std::string& row) {
      return CheckRunRow(plan.runs[index], index, row);
    };
    folder = std::make_unique<CampaignFolder>(
        std::filesystem::path(options.out),
        CampaignIni(grid, options, base.values, VersionLine("ordavex (Python module)")),
        IdentityOf(grid, base.values), RunColumns(), plan.runs.size(), check);
  } catch (const CampaignError& e) {
    ThrowOptionError(e.what());
  }

  const std::size_t total = plan.runs.size();
  const std::size_t before = folder->FinishedBefore();
  std::atomic<bool> stop{false};
  std::atomic<std::size_t> finished{before};
  std::size_t reported = static_cast<std::size_t>(-1);
  std::exception_ptr failure;
  SignalPoll poll;
  std::optional<py::error_already_set> progressError;
  auto report = [&] {
    const std::size_t now = finished;
    if (!progress.is_none() && now != reported) {
      reported = now;
      progress(now, total);
    }
  };
  report();
  {
    // The writer runs on a thread of its own; this thread waits for it, polling for signals.
    py::gil_scoped_release release;
    std::promise<void> done;
    std::future<void> writerDone = done.get_future();
    std::thread writer([&] {
      try {
        DriveCampaign(*folder, jobs, evaluate, nullptr, stop,
                      [&finished](std::size_t n, std::size_t) { finished = n; });
      } catch (...) {
        failure = std::current_exception();
      }
      done.set_value();
    });
    while (writerDone.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
      if (poll.Raised()) {
        stop = true;
      }
      if (!progress.is_none() && !progressError) {
        py::gil_scoped_acquire gil;
        try {
          report();
        } catch (py::error_already_set& e) {
          // The callback failed: the campaign stops as on Ctrl-C, and its error is raised.
          progressError.emplace(std::move(e));
          stop = true;
        }
      }
    }
    writer.join();
  }
  if (!progressError) {
    report();
  }
  std::string runsCsv;
  std::string summaryCsv;
  try {
    folder->WriteRuns();
    summaryCsv = SummaryCsv(WriteSummaries(*folder, grid));
    runsCsv = FileText(folder->Dir() / "runs.csv");
  } catch (const CampaignError& e) {
    if (!failure) {
      ThrowOptionError(e.what());
    }
  }
  // What is done is on disk before an interruption or a failure is raised.
  poll.RethrowIfRaised();
  if (progressError) {
    throw *progressError;
  }
  if (failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      throw std::runtime_error(std::string("campaign: ") + e.what() +
                               "; the finished runs are in " + options.out);
    }
  }
  py::dict result;
  result["runs_csv"] = runsCsv;
  result["summary_csv"] = summaryCsv;
  result["refused"] = plan.refused;
  result["finished"] = folder->Finished();
  result["finished_before"] = before;
  result["total"] = total;
  result["out"] = folder->Dir().string();
  return result;
}

}  // namespace

void BindCampaign(py::module_& m) {
  py::class_<CampaignOptions>(m, "_CampaignOptions",
                              "The options of a campaign as the command takes them (lists of "
                              "texts).")
      .def(py::init<>())
      .def_readwrite("shape", &CampaignOptions::shape)
      .def_readwrite("steps", &CampaignOptions::steps)
      .def_readwrite("outlier_rate", &CampaignOptions::outlierRate)
      .def_readwrite("burst_length", &CampaignOptions::burstLength)
      .def_readwrite("noise", &CampaignOptions::noise)
      .def_readwrite("m", &CampaignOptions::m)
      .def_readwrite("q", &CampaignOptions::q)
      .def_readwrite("bisection_limit", &CampaignOptions::bisectionLimit)
      .def_readwrite("seeds", &CampaignOptions::seeds)
      .def_readwrite("settings", &CampaignOptions::settings)
      .def_readwrite("out", &CampaignOptions::out)
      .def_readwrite("arithmetic", &CampaignOptions::arithmetic)
      .def_readwrite("noise_model", &CampaignOptions::noiseModel)
      .def_readwrite("window_noise", &CampaignOptions::windowNoise)
      .def_readwrite("outlier_model", &CampaignOptions::outlierModel)
      .def_readwrite("filter_start", &CampaignOptions::filterStart)
      .def_readwrite("particles", &CampaignOptions::particles);
  m.def("_campaign", &Campaign, py::arg("options"), py::arg("settings"), py::arg("jobs"),
        py::arg("progress"),
        "The campaign behind ordavex.campaign(): runs it in the folder options.out and returns "
        "runs.csv and summary.csv.");
  m.def("_run_columns", &RunColumns, "The columns of runs.csv.");
  m.def("_summary_metrics", &SummaryMetrics, "The metrics of summary.csv.");
}

}  // namespace ordavex::python
