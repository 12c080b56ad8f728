// The maths library's floor under the estimators: the sin, cos and asin calls (and the sincos
// calls the compiler makes of a sine and a cosine of one argument) that the generated 300-step
// loop of BM_ReplayLoop makes (ordavex-bench-observer), and those of the landmark model's 150 s
// drive of BM_LandmarkRun (ordavex-bench-landmarks), recorded once, then made again in tight
// loops. The reference arithmetic needs these calls' own bits, so no change to the estimators can
// make them cheaper; bench/libm-floor.sh sets the runs' times against these.
//
// This program defines sin, cos, asin and sincos itself: the estimators' calls bind to these,
// which record the argument while a recording is on and call the maths library's functions. The
// recording is process-wide state, as the functions cannot be handed a context; it is the only
// such state, and it lives in this benchmark alone.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <array>
#include <stdexcept>
#include <vector>

#include "bench/landmark_drive.h"
#include "bench/scenario_folder.h"
#include "generator/generator.h"
#include "landmarks/estimator.h"
#include "run/scenario_app.h"

namespace {

using MathFunction = double (*)(double);
using SinCosFunction = void (*)(double, double*, double*);

template <class F = MathFunction>
F Next(const char* name) {
  auto* f = reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
  if (f == nullptr) {
    throw std::runtime_error(std::string("the maths library has no ") + name);
  }
  return f;
}

struct Recording {
  MathFunction sin = Next("sin");
  MathFunction cos = Next("cos");
  MathFunction asin = Next("asin");
  // The compiler makes one call of sin and cos of the same argument.
  SinCosFunction sincos = Next<SinCosFunction>("sincos");
  bool on = false;
  std::vector<double> sinArguments;
  std::vector<double> cosArguments;
  std::vector<double> asinArguments;
  std::vector<double> sincosArguments;

  void Start() {
    sinArguments.clear();
    cosArguments.clear();
    asinArguments.clear();
    sincosArguments.clear();
    on = true;
  }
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

extern "C" double cos(double x) {
  Recording& r = TheRecording();
  if (r.on) {
    r.cosArguments.push_back(x);
  }
  return r.cos(x);
}

extern "C" double asin(double x) {
  Recording& r = TheRecording();
  if (r.on) {
    r.asinArguments.push_back(x);
  }
  return r.asin(x);
}

extern "C" void sincos(double x, double* s, double* c) {
  Recording& r = TheRecording();
  if (r.on) {
    r.sincosArguments.push_back(x);
  }
  r.sincos(x, s, c);
}

namespace ordavex {
namespace {

// Makes the recorded calls again, in tight loops, for as long as the benchmark asks.
void MakeTheCallsAgain(benchmark::State& state, const Recording& r) {
  const MathFunction realSin = r.sin;
  const MathFunction realCos = r.cos;
  const MathFunction realAsin = r.asin;
  const SinCosFunction realSinCos = r.sincos;
  for (auto _ : state) {
    double sum = 0;
    for (const double x : r.sinArguments) {
      sum += realSin(x);
    }
    for (const double x : r.cosArguments) {
      sum += realCos(x);
    }
    for (const double x : r.asinArguments) {
      sum += realAsin(x);
    }
    for (const double x : r.sincosArguments) {
      double sine = 0;
      double cosine = 0;
      realSinCos(x, &sine, &cosine);
      sum += sine + cosine;
    }
    benchmark::DoNotOptimize(sum);
  }
  const std::size_t calls = r.sinArguments.size() + r.cosArguments.size() + r.asinArguments.size() +
                            r.sincosArguments.size();
  state.counters["sin"] = static_cast<double>(r.sinArguments.size());
  state.counters["cos"] = static_cast<double>(r.cosArguments.size());
  state.counters["asin"] = static_cast<double>(r.asinArguments.size());
  state.counters["sincos"] = static_cast<double>(r.sincosArguments.size());
  state.counters["ns/call"] =
      benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

// The calls of one replay of the loop (m, q, bisectionLimit, one thread).
void BM_LibmFloor(benchmark::State& state) {
  GeneratorOptions options;
  options.steps = 300;
  options.outlierRate = 0.05;
  const ScenarioFolder folder(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                              static_cast<int>(state.range(2)), GenerateScenario(options));
  Recording& r = TheRecording();
  {
    ScenarioApp app(std::array<Panel*, kFrameCount>{}, nullptr);
    app.SetThreads(1);
    r.Start();
    app.RunScenarioCommand(1);
    r.on = false;
  }
  MakeTheCallsAgain(state, r);
}
BENCHMARK(BM_LibmFloor)
    ->ArgNames({"m", "q", "limit"})
    ->Args({10, 2, 30})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The calls of one landmark run of the drive (seconds, one thread, the reference arithmetic).
void BM_LandmarkLibmFloor(benchmark::State& state) {
  const Drive& d = DriveOf(static_cast<double>(state.range(0)));
  Recording& r = TheRecording();
  {
    LandmarkEstimator estimator(d.scenario, d.settings, 1, Arithmetic::kReference);
    r.Start();
    while (estimator.HasNextStep()) {
      estimator.NextStep();
    }
    r.on = false;
  }
  MakeTheCallsAgain(state, r);
}
BENCHMARK(BM_LandmarkLibmFloor)
    ->ArgNames({"seconds"})
    ->Arg(150)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace ordavex
