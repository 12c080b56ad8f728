// campaign() for Python: the campaign library of `ordavex-cli campaign` (the same setup of either
// model, folder, workers and summary), driven from the calling thread so that Ctrl-C stops it as
// it stops the program: no new run starts, the runs under way are abandoned (and done again when
// the campaign resumes), and the finished ones are kept.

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
#include "experiment/campaign_setup.h"
#include "experiment/landmark_campaign.h"
#include "experiment/run_metrics.h"
#include "experiment/summary.h"
#include "python/src/bindings.h"
#include "python/src/landmark_files.h"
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

py::dict Campaign(const CampaignOptions& options, const py::object& settings, int jobs,
                  const py::object& progress) {
  if (jobs < 0) {
    ThrowOptionError("--jobs: must be 0 (all cores) or more, is " + std::to_string(jobs));
  }
  const std::string version = VersionLine("ordavex (Python module)");
  CampaignSetup setup;
  try {
    if (py::isinstance<LandmarkSettingsFile>(settings)) {
      setup = LandmarkSetup(options, settings.cast<const LandmarkSettingsFile&>().values, version);
    } else {
      const auto& base = settings.cast<const Settings&>();
      CheckSettings(base);
      if (const auto option = LandmarkOptionGiven(options)) {
        ThrowOptionError(*option +
                         " is an option of --model landmarks, not of the reference model");
      }
      setup = ReferenceSetup(options, base.values, version);
    }
  } catch (const CampaignError& e) {
    ThrowOptionError(e.what());
  }
  if (setup.runs == 0) {
    ThrowOptionError("no combination of the options can run" +
                     (setup.refused.empty() ? std::string() : ": " + setup.refused.front()));
  }
  // Ctrl-C starts no new run and abandons the runs under way (done again when the campaign
  // resumes), as in the program.
  std::atomic<bool> stop{false};
  const RunEvaluator evaluate = [&setup, &stop](std::size_t index) {
    return setup.evaluate(index, &stop);
  };
  std::unique_ptr<CampaignFolder> folder;
  try {
    folder =
        std::make_unique<CampaignFolder>(std::filesystem::path(options.out), setup.ini,
                                         setup.identity, setup.columns, setup.runs, setup.check);
  } catch (const CampaignError& e) {
    ThrowOptionError(e.what());
  }

  const std::size_t total = setup.runs;
  const std::size_t before = folder->FinishedBefore();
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
    setup.summarize(*folder);
    summaryCsv = FileText(folder->Dir() / "summary.csv");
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
  result["refused"] = setup.refused;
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
      .def_readwrite("model", &CampaignOptions::model)
      .def_readwrite("landmarks", &CampaignOptions::landmarks)
      .def_readwrite("duration", &CampaignOptions::duration)
      .def_readwrite("rate", &CampaignOptions::rate)
      .def_readwrite("command_rate", &CampaignOptions::commandRate)
      .def_readwrite("truth_rate", &CampaignOptions::truthRate)
      .def_readwrite("speed", &CampaignOptions::speed)
      .def_readwrite("outlier_kinds", &CampaignOptions::outlierKinds)
      .def_readwrite("input_noise", &CampaignOptions::inputNoise)
      .def_readwrite("input_errors", &CampaignOptions::inputErrors)
      .def_readwrite("measurement_errors", &CampaignOptions::measurementErrors)
      .def_readwrite("max_range", &CampaignOptions::maxRange)
      .def_readwrite("field_of_view", &CampaignOptions::fieldOfView)
      .def_readwrite("scenarios", &CampaignOptions::scenarios)
      .def_readwrite("scenario_list", &CampaignOptions::scenarioList)
      .def_readwrite("bound_scale", &CampaignOptions::boundScale)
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
