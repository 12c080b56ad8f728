// The maths library's floor under a replay: the sin and asin calls that the generated 300-step
// loop of BM_ReplayLoop makes (ordavex-bench-observer), recorded once, then made again in tight
// loops. The reference arithmetic needs these calls' own bits, so no change to the estimator can
// make them cheaper; bench/libm-floor.sh sets the replay's time against this.
//
// This program defines sin and asin itself: the estimator's calls bind to these, which record
// the argument while a recording is on and call the maths library's functions. The recording is
// process-wide state, as the functions cannot be handed a context; it is the only such state,
// and it lives in this benchmark alone.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <array>
#include <stdexcept>
#include <vector>

#include "bench/scenario_folder.h"
#include "generator/generator.h"
#include "run/scenario_app.h"

namespace {

using MathFunction = double (*)(double);

MathFunction Next(const char* name) {
  auto* f = reinterpret_cast<MathFunction>(::dlsym(RTLD_NEXT, name));
  if (f == nullptr) {
    throw std::runtime_error(std::string("the maths library has no ") + name);
  }
  return f;
}

struct Recording {
  MathFunction sin = Next("sin");
  MathFunction asin = Next("asin");
  bool on = false;
  std::vector<double> sinArguments;
  std::vector<double> asinArguments;
};

Recording& TheRecording() {
  static Recording recording;
  return recording;
}

}  // namespace

extern "C" double sin(double x) {
  Recording& r = TheRecording();
  if (r.on) {
    r.sinArguments.push_back(x);
  }
  return r.sin(x);
}

extern "C" double asin(double x) {
  Recording& r = TheRecording();
  if (r.on) {
    r.asinArguments.push_back(x);
  }
  return r.asin(x);
}

namespace ordavex {
namespace {

// The calls of one replay of the loop (m, q, bisectionLimit, one thread).
void BM_LibmFloor(benchmark::State& state) {
  GeneratorOptions options;
  options.steps = 300;
  options.outlierRate = 0.05;
  const ScenarioFolder folder(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                              static_cast<int>(state.range(2)), GenerateScenario(options));
  Recording& r = TheRecording();
  r.sinArguments.clear();
  r.asinArguments.clear();
  {
    ScenarioApp app(std::array<Panel*, kFrameCount>{}, nullptr);
    app.SetThreads(1);
    r.on = true;
    app.RunScenarioCommand(1);
    r.on = false;
  }
  const MathFunction realSin = r.sin;
  const MathFunction realAsin = r.asin;
  for (auto _ : state) {
    double sum = 0;
    for (const double x : r.sinArguments) {
      sum += realSin(x);
    }
    for (const double x : r.asinArguments) {
      sum += realAsin(x);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["sin"] = static_cast<double>(r.sinArguments.size());
  state.counters["asin"] = static_cast<double>(r.asinArguments.size());
  state.counters["ns/call"] = benchmark::Counter(
      static_cast<double>(r.sinArguments.size() + r.asinArguments.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LibmFloor)
    ->ArgNames({"m", "q", "limit"})
    ->Args({10, 2, 30})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace ordavex
