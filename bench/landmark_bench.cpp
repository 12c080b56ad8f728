// The landmark model's estimator on synthetic runs: a robot driving among 15 landmarks with
// odometry at 67 Hz, one measurement every third of a second (about 3 a second, the landmarks in
// turn), inputs and measurements at the edges of their bounds and 5 % gross outliers; m = 20,
// q = 4, a budget of 40 bisections. Whole runs of 150 to 900 s, and one contraction by a window.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdio>
#include <map>
#include <memory>

#include "landmarks/estimator.h"
#include "landmarks/evaluation.h"
#include "landmarks/measurement.h"
#include "tests/landmarks/simulator.h"
#include "tests/support/allocation_counter.h"

namespace ordavex {
namespace {

struct Drive {
  LandmarkSettings settings;
  std::unique_ptr<testing::Simulator> sim;
  LandmarkScenario scenario;
};

LandmarkSettings DriveSettings() {
  LandmarkSettings s = testing::SimulatedSettings(true, 0.0);
  s.m = 20;
  s.q = 4;
  s.bisectionLimit = 40;
  s.turnRateError = 0.31;
  s.turnRateDrift = {true, 0.03, 0.02, {}};
  return s;
}

// One drive per duration, made once.
const Drive& DriveOf(double duration) {
  static std::map<double, std::unique_ptr<Drive>> drives;
  auto& d = drives[duration];
  if (!d) {
    d = std::make_unique<Drive>();
    d->settings = DriveSettings();
    d->sim = std::make_unique<testing::Simulator>(d->settings, testing::Straying::kBangBang,
                                                  duration, 67.0);
    const LandmarkScenario all = d->sim->Scenario(testing::Simulator::Ring(15, 6.0, 1.0, 0.0));
    d->scenario = all;
    d->scenario.measurements.clear();
    std::size_t turn = 0;
    for (std::size_t i = 0; i < all.measurements.size(); ++turn) {
      std::size_t j = i;
      while (j < all.measurements.size() && all.measurements[j].t == all.measurements[i].t) {
        ++j;
      }
      d->scenario.measurements.push_back(all.measurements[i + turn % (j - i)]);
      i = j;
    }
    d->sim->ToTheEdges(d->scenario);
    for (std::size_t i = 10; i < d->scenario.measurements.size(); i += 20) {
      d->scenario.measurements[i].range *= 0.5;
    }
  }
  return *d;
}

// Resident memory in KiB.
long ResidentKiB() {
  long pages = 0;
  long resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) {
      resident = 0;
    }
    std::fclose(f);
  }
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// A whole run: `duration` seconds, `threads` paving threads, the rigorous arithmetic when asked.
void BM_LandmarkRun(benchmark::State& state) {
  const double duration = static_cast<double>(state.range(0));
  const int threads = static_cast<int>(state.range(1));
  const Arithmetic arithmetic =
      state.range(2) != 0 ? Arithmetic::kRigorous : Arithmetic::kReference;
  const Drive& d = DriveOf(duration);
  long steps = 0;
  long estimated = 0;
  long contained = 0;
  double widthX = 0;
  long secondHalfAllocations = 0;
  long secondHalfSteps = 0;
  long growth = 0;
  for (auto _ : state) {
    const long before = ResidentKiB();
    LandmarkEstimator estimator(d.scenario, d.settings, threads, arithmetic);
    const int half = estimator.StepCount() / 2;
    long atHalf = 0;
    while (estimator.HasNextStep()) {
      const LandmarkStep& step = estimator.NextStep();
      if (step.k == half) {
        atHalf = testing::Allocations();
      }
      ++steps;
      if (!IsEmpty(step.estimate)) {
        ++estimated;
        contained += HoldsPose(step.estimate, d.sim->At(step.t)) ? 1 : 0;
        widthX += Width(step.estimate[1]);
      }
    }
    secondHalfAllocations += testing::Allocations() - atHalf;
    secondHalfSteps += estimator.StepCount() - half;
    growth = std::max(growth, ResidentKiB() - before);
  }
  state.counters["x real time"] =
      benchmark::Counter(duration, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["steps"] = static_cast<double>(steps) / static_cast<double>(state.iterations());
  state.counters["contained"] = static_cast<double>(contained) / static_cast<double>(estimated);
  state.counters["mean width x"] = widthX / static_cast<double>(estimated);
  // Allocations per step over the second half of each run: the memory a step takes is given
  // back, the count stays the same whatever the run's length.
  state.counters["allocs/step"] =
      static_cast<double>(secondHalfAllocations) / static_cast<double>(secondHalfSteps);
  state.counters["RSS growth KiB"] = static_cast<double>(growth);
}
BENCHMARK(BM_LandmarkRun)
    ->ArgNames({"seconds", "threads", "rigorous"})
    ->Args({150, 1, 0})
    ->Args({300, 1, 0})
    ->Args({600, 1, 0})
    ->Args({900, 1, 0})
    ->Args({900, 1, 1})
    ->Args({900, 2, 0})
    ->Args({900, 4, 0})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(3);

// One contraction of the prior box's neighbourhood of the truth by a full window of m = 20, as
// the paving makes it (the relaxed intersection of the 20 contracted copies).
void BM_LandmarkMeasurementContraction(benchmark::State& state) {
  const Drive& d = DriveOf(150);
  Odometry<RoundNearest> odometry(d.scenario.commands, d.settings);
  const double t = 60.0;
  odometry.Reach(t);
  const OdometryAnchor now = odometry.At(t);
  std::vector<MeasurementConstraint> window;
  for (const auto& m : d.scenario.measurements) {
    if (m.t <= t && m.t > t - 7.0) {
      const auto& l = d.scenario.landmarks[static_cast<std::size_t>(m.landmark - 10)];
      window.push_back(ConstrainMeasurement<RoundNearest>(
          m, l.x, l.y, odometry.Between(odometry.At(m.t), now), d.settings));
    }
  }
  const Pose p = d.sim->At(t);
  box start(3);
  start[1] = interval(p.x - 1, p.x + 1);
  start[2] = interval(p.y - 1, p.y + 1);
  start[3] = interval(p.theta - 0.5, p.theta + 0.5);
  for (auto _ : state) {
    for (const MeasurementConstraint& c : window) {
      box b = start;
      ContractMeasurement<RoundNearest>(b, c);
      benchmark::DoNotOptimize(b);
    }
  }
  state.counters["measurements"] = static_cast<double>(window.size());
  state.SetItemsProcessed(state.iterations() * static_cast<long>(window.size()));
}
BENCHMARK(BM_LandmarkMeasurementContraction);

}  // namespace
}  // namespace ordavex
