// Costs of the estimator on a realistic state: the window and state box of a shipped scenario at
// a step well into the run, and whole replays.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "bench/scenario_folder.h"
#include "generator/generator.h"
#include "observer/cache_lines.h"
#include "observer/contractor.h"
#include "observer/paving.h"
#include "run/layout.h"
#include "run/qt_panel.h"
#include "run/scenario_app.h"
#include "tests/support/allocation_counter.h"

namespace ordavex {
namespace {

namespace fs = std::filesystem;

constexpr int kCaptureStep = 300;

struct StopReplay {};

// The observer and the box it paves at step `step` + 1, built as the step builds them.
struct Captured {
  observer obs;
  box X;
  ScenarioContext ctx;
};

Captured Capture(int m, int q, int step = kCaptureStep) {
  const ScenarioFolder workspace(m, q, -1);
  std::array<Panel*, kFrameCount> none{};
  ScenarioApp app(none, nullptr);
  app.SetThreads(1);
  Captured c;
  try {
    app.RunScenarioCommand(1, [&](int k, const StepOutcome&) {
      if (k == step)
        throw StopReplay{};
    });
  } catch (const StopReplay&) {
  }
  c.obs = app.obs;
  c.ctx = app.ctx;
  const auto r = static_cast<std::size_t>(step + 1);
  const ScenarioData& d = app.data;
  observer& o = c.obs;
  o.PushWindows(d.u1[r], d.u2[r], interval(d.bearing[r]) + interval(-0.02, 0.02), 0);
  o.NarrowHeadingAndSpeed(interval(d.heading[r]) + interval(-0.01, 0.01),
                          interval(d.speed[r]) + interval(-0.1, 0.1));
  c.X = o.stateBox;
  c.ctx.showStep = false;
  c.ctx.paver = nullptr;
  c.ctx.memo = nullptr;
  c.ctx.frames = {};
  if (IsEmpty(c.X))
    throw std::runtime_error("empty state box at the capture step");
  return c;
}

void BM_PredictForward(benchmark::State& state) {
  const Captured c = Capture(20, 8);
  const box& X = c.X;
  interval x1, y1, th1, v1;
  for (auto _ : state) {
    PredictForward(x1, y1, th1, v1, X[1], X[2], X[3], X[4], 0.1, 0.05, 0.1);
    benchmark::DoNotOptimize(x1);
    benchmark::DoNotOptimize(y1);
  }
}
BENCHMARK(BM_PredictForward);

void BM_ContractBearing(benchmark::State& state) {
  const Captured c = Capture(20, 8);
  for (auto _ : state) {
    interval x = c.X[1], y = c.X[2], th = c.X[3], b = c.obs.bearingWindow.back();
    ContractBearing(x, y, th, b, c.ctx.landmark);
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(th);
  }
}
BENCHMARK(BM_ContractBearing);

void ContractMeasurementsWith(benchmark::State& state, bool windowNoise) {
  const int m = static_cast<int>(state.range(0));
  // As many tolerated outliers, relative to the window, as the shipped settings.
  Captured c = Capture(m, (2 * m) / 5);
  c.obs.windowNoise = windowNoise;
  ContractWorkspace ws;
  box X = c.X;
  ContractMeasurements(c.obs, c.ctx.dt, c.ctx.landmark, X, ws);
  long allocations = 0;
  ws.trigHits = 0;
  ws.trigMisses = 0;
  for (auto _ : state) {
    X = c.X;
    // The same box again and again would find every heading of the last call in the cache;
    // start each call with a cold one, as a new box of the paving does.
    ws.trig.clear();
    const long before = testing::Allocations();
    ContractMeasurements(c.obs, c.ctx.dt, c.ctx.landmark, X, ws);
    allocations += testing::Allocations() - before;
    benchmark::DoNotOptimize(X);
  }
  state.counters["heading cache hits"] =
      static_cast<double>(ws.trigHits) / static_cast<double>(ws.trigHits + ws.trigMisses);
  state.counters["allocs/call"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
void BM_ContractMeasurements(benchmark::State& state) {
  ContractMeasurementsWith(state, false);
}
BENCHMARK(BM_ContractMeasurements)->Arg(10)->Arg(20)->Arg(40);

// The same with the window carrying the process noise (run --window-noise).
void BM_ContractMeasurementsWindowNoise(benchmark::State& state) {
  ContractMeasurementsWith(state, true);
}
BENCHMARK(BM_ContractMeasurementsWindowNoise)->Arg(10)->Arg(20)->Arg(40);

// One paving of the captured state with a window of m, q tolerated outliers and a budget.
void BM_Pave(benchmark::State& state) {
  const int m = static_cast<int>(state.range(0));
  const int q = static_cast<int>(state.range(1));
  const int limit = static_cast<int>(state.range(2));
  const int threads = static_cast<int>(state.range(3));
  // Scenario 1 has more than 4 outliers in some window of 16 from step 27 on: capture that
  // setting early.
  Captured c = Capture(m, q, m == 16 && q == 4 ? 24 : kCaptureStep);
  Paver paver(threads);
  for (auto _ : state) {
    benchmark::DoNotOptimize(paver.Pave(c.obs, c.ctx, c.X, limit));
  }
  state.counters["threads"] = paver.Threads();
  state.counters["boxes"] = static_cast<double>(paver.LastCounts().bisections * 2 + 1);
}
BENCHMARK(BM_Pave)
    ->ArgNames({"m", "q", "limit", "threads"})
    ->Args({20, 8, 50, 1})
    ->Args({20, 8, 200, 1})
    ->Args({20, 8, 200, 2})
    ->Args({20, 8, 200, 4})
    ->Args({20, 8, 200, 0})
    ->Args({16, 4, 40, 1})
    ->Args({16, 4, 40, 8})
    ->Args({16, 4, 200, 1})
    ->Args({16, 4, 200, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// What this machine gives a parallel paving at best: `threads` threads pave side by side, each
// with a one-thread Paver and its own copy of the state of BM_Pave, sharing nothing and never
// waiting for one another. The time is that of the slowest thread for 100 pavings; "mean" is the
// mean over the threads, per paving. With 1 thread as the reference, threads x (1 thread) / mean
// is the speed-up that work needing no exchange at all reaches on these cores.
void BM_IndependentPavings(benchmark::State& state) {
  const int limit = static_cast<int>(state.range(0));
  const int threads = static_cast<int>(state.range(1));
  constexpr int kPavings = 100;
  const Captured c = Capture(16, 4, 24);
  std::vector<double> seconds(static_cast<std::size_t>(threads));
  double meanSum = 0.0;
  for (auto _ : state) {
    std::barrier start(threads);
    std::vector<std::thread> team;
    for (int t = 0; t < threads; ++t) {
      team.emplace_back([&, t] {
        // The copy is made, and first touched, by the thread that uses it.
        Captured mine = c;
        Paver paver(1);
        benchmark::DoNotOptimize(paver.Pave(mine.obs, mine.ctx, mine.X, limit));
        start.arrive_and_wait();
        const auto begin = std::chrono::steady_clock::now();
        for (int i = 0; i < kPavings; ++i) {
          benchmark::DoNotOptimize(paver.Pave(mine.obs, mine.ctx, mine.X, limit));
        }
        seconds[static_cast<std::size_t>(t)] =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
      });
    }
    for (std::thread& member : team) {
      member.join();
    }
    double slowest = 0.0;
    double sum = 0.0;
    for (double s : seconds) {
      slowest = std::max(slowest, s);
      sum += s;
    }
    state.SetIterationTime(slowest / kPavings);
    meanSum += sum / threads / kPavings;
  }
  state.counters["mean"] = benchmark::Counter(meanSum * 1e3, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_IndependentPavings)
    ->ArgNames({"limit", "threads"})
    ->Args({40, 1})
    ->Args({40, 8})
    ->Args({200, 1})
    ->Args({200, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

// What handing a value from one thread to another costs on these cores, the smallest part of
// every box a parallel paving passes on: two threads bounce a counter on a cache line of its
// own and wait for each other's write. The time is one round trip, two transfers of the line.
void BM_HandOver(benchmark::State& state) {
  // On one core each trip would wait for the scheduler to switch threads.
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < 2) {
    state.SkipWithError("needs two cores");
    return;
  }
  constexpr long kTrips = 20000;
  struct alignas(kCacheLineSpan) Line {
    std::atomic<long> value{0};
  };
  Line there;
  Line back;
  for (auto _ : state) {
    there.value.store(0);
    back.value.store(0);
    std::thread other([&] {
      for (long i = 1; i <= kTrips; ++i) {
        while (there.value.load(std::memory_order_acquire) != i) {
        }
        back.value.store(i, std::memory_order_release);
      }
    });
    const auto begin = std::chrono::steady_clock::now();
    for (long i = 1; i <= kTrips; ++i) {
      there.value.store(i, std::memory_order_release);
      while (back.value.load(std::memory_order_acquire) != i) {
      }
    }
    const auto end = std::chrono::steady_clock::now();
    other.join();
    state.SetIterationTime(std::chrono::duration<double>(end - begin).count() / kTrips);
  }
}
BENCHMARK(BM_HandOver)->Unit(benchmark::kNanosecond)->UseManualTime()->Iterations(20);

// A whole replay of scenario 1 as a click makes it, with the shipped settings.
void Replay(benchmark::State& state, bool draw) {
  const int threads = static_cast<int>(state.range(0));
  const ScenarioFolder workspace(0, 0, -1);
  // Undrawn, the replay gets no panels at all.
  std::unique_ptr<LayoutRasters> rasters;
  std::array<Panel*, kFrameCount> panels{};
  if (draw) {
    rasters = std::make_unique<LayoutRasters>();
    panels = rasters->panels;
  }
  ScenarioApp app(panels, nullptr);
  app.SetThreads(threads);
  long steps = 0;
  long allocations = 0;
  long stepAllocations = 0;
  long countedSteps = 0;
  for (auto _ : state) {
    // Allocations of the steps themselves, from the first estimation on: loading the file and
    // filling the windows are left out.
    long first = -1;
    long last = 0;
    const long before = testing::Allocations();
    app.RunScenarioCommand(1, [&](int k, const StepOutcome&) {
      if (k == app.obs.m) {
        first = testing::Allocations();
      } else if (k > app.obs.m) {
        last = testing::Allocations();
        ++countedSteps;
      }
    });
    allocations += testing::Allocations() - before;
    if (first >= 0) {
      stepAllocations += last - first;
    }
    steps += app.k;
  }
  state.counters["steps/s"] =
      benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
  state.counters["allocs/run"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
  state.counters["allocs/step"] = static_cast<double>(stepAllocations) /
                                  static_cast<double>(countedSteps > 0 ? countedSteps : 1);
}

void BM_ReplayNoDraw(benchmark::State& state) {
  Replay(state, false);
}
void BM_ReplayDrawn(benchmark::State& state) {
  Replay(state, true);
}
BENCHMARK(BM_ReplayNoDraw)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_ReplayDrawn)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// A whole undrawn replay of a generated 300-step loop (5 % outlier bearings, seed 1) with a window
// of m, q tolerated outliers and a budget, in this process: the paving's share of a replay
// without the start of a process.
void ReplayLoop(benchmark::State& state, bool windowNoise) {
  GeneratorOptions options;
  options.steps = 300;
  options.outlierRate = 0.05;
  const ScenarioFolder workspace(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                                 static_cast<int>(state.range(2)), GenerateScenario(options));
  ScenarioApp app(std::array<Panel*, kFrameCount>{}, nullptr);
  app.SetThreads(static_cast<int>(state.range(3)));
  app.windowNoise = windowNoise;
  for (auto _ : state) {
    app.RunScenarioCommand(1);
  }
  state.counters["threads"] = app.PavingThreads();
}

void BM_ReplayLoop(benchmark::State& state) {
  ReplayLoop(state, false);
}

// The same loop with the window carrying the process noise.
void BM_ReplayLoopWindowNoise(benchmark::State& state) {
  ReplayLoop(state, true);
}
BENCHMARK(BM_ReplayLoopWindowNoise)
    ->ArgNames({"m", "q", "limit", "threads"})
    ->Args({16, 4, 40, 1})
    ->Args({16, 4, 40, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_ReplayLoop)
    ->ArgNames({"m", "q", "limit", "threads"})
    ->Args({10, 2, 30, 1})
    ->Args({16, 4, 40, 1})
    ->Args({16, 4, 40, 8})
    ->Args({16, 4, 200, 1})
    ->Args({16, 4, 200, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
}  // namespace ordavex
