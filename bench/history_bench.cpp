// The timeline's history on a long run: memory held after a 2000-step drawn replay at the
// shipped settings, and the time to show a step again. Each snapshot interval replays the run
// once (a few seconds), then jumps to steps spread over the run, the farthest from a snapshot
// included.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>

#include "generator/generator.h"
#include "run/layout.h"
#include "run/qt_panel.h"
#include "run/run_history.h"
#include "run/scenario_app.h"
#include "tests/support/scratch_dir.h"

namespace ordavex {
namespace {

namespace fs = std::filesystem;

constexpr int kSteps = 2000;

double PeakRssMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A recorded drawn replay ("Continuous" checked, the heaviest drawing) of a 2000-step run of
// scenario 1's kind, with the shipped settings.
struct RecordedRun {
  explicit RecordedRun(int snapshotEvery) {
    const fs::path& dir = scratch.Path();
    GeneratorOptions options;
    options.shape = "loop";
    options.steps = kSteps;
    options.landmark = PlanePoint{12, 6};
    options.output = (dir / "data1.txt").string();
    WriteScenarioFile(options.output, GenerateScenario(options));
    fs::copy_file(fs::path(ORDAVEX_DATA_DIR) / "observer.txt", dir / "observer.txt");

    std::array<QtPanel*, kFrameCount> rasterPointers{};
    for (std::size_t i = 0; i < kFrameCount; ++i) {
      rasterPointers[i] = rasters.rasters[i].get();
    }
    history = std::make_unique<RunHistory>(rasterPointers, rasters.panels, snapshotEvery);
    app = std::make_unique<ScenarioApp>(history->Panels(), &memo);
    const double rssBefore = PeakRssMegabytes();
    const auto started = std::chrono::steady_clock::now();
    history->BeginRun();
    app->RunScenarioCommand(1, [&](int k, const StepOutcome& outcome) {
      history->EndStep({app->ctx.t, app->obs.bk, memo.Text(), outcome.paving,
                        DescribeStep(app->obs, app->ctx, app->data, k, outcome)});
    });
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    rssGrowth = PeakRssMegabytes() - rssBefore;
  }
  // First, so that it is the working folder before anything runs and is removed last.
  testing::ScratchDir scratch;
  StringSink memo;
  LayoutRasters rasters;
  std::unique_ptr<RunHistory> history;
  std::unique_ptr<ScenarioApp> app;
  double rssGrowth = 0.0;
  double seconds = 0.0;
};

RecordedRun& Recorded(int snapshotEvery) {
  static std::map<int, std::unique_ptr<RecordedRun>> runs;
  auto& run = runs[snapshotEvery];
  if (!run) {
    run = std::make_unique<RecordedRun>(snapshotEvery);
  }
  return *run;
}

void Counters(benchmark::State& state, const RecordedRun& run) {
  state.counters["history MB"] = static_cast<double>(run.history->Bytes()) / 1e6;
  state.counters["peak RSS growth MB"] = run.rssGrowth;
  state.counters["steps"] = run.history->Steps();
  state.counters["recorded run s"] = run.seconds;
}

// A jump to the step just before a snapshot: the most calls to replay.
void BM_JumpFarthest(benchmark::State& state) {
  const int every = static_cast<int>(state.range(0));
  RecordedRun& run = Recorded(every);
  const int k = (run.history->Steps() / every - 1) * every + every - 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(run.history->Pictures(k));
  }
  Counters(state, run);
}

// Jumps back and forth over the whole run, as a slider dragged through it.
void BM_JumpSweep(benchmark::State& state) {
  const int every = static_cast<int>(state.range(0));
  RecordedRun& run = Recorded(every);
  const int steps = run.history->Steps();
  int k = 0;
  for (auto _ : state) {
    k = (k + 137) % (steps + 1);
    benchmark::DoNotOptimize(run.history->Pictures(k));
  }
  Counters(state, run);
}

// The same drawn replay without a history, for the cost of recording.
void BM_PlainRun(benchmark::State& state) {
  RecordedRun& recorded = Recorded(RunHistory::kDefaultSnapshotEvery);
  const fs::path previous = fs::current_path();
  fs::current_path(recorded.scratch.Path());
  LayoutRasters rasters;
  StringSink memo;
  ScenarioApp app(rasters.panels, &memo);
  for (auto _ : state) {
    app.RunScenarioCommand(1);
  }
  fs::current_path(previous);
}

BENCHMARK(BM_PlainRun)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_JumpFarthest)
    ->Arg(10)
    ->Arg(20)
    ->Arg(RunHistory::kDefaultSnapshotEvery)
    ->Arg(80)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JumpSweep)
    ->Arg(10)
    ->Arg(20)
    ->Arg(RunHistory::kDefaultSnapshotEvery)
    ->Arg(80)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ordavex
