// Costs of the interval operations on the estimator's hot paths.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <random>
#include <span>
#include <vector>

#include "interval/box.h"
#include "interval/interval.h"
#include "interval/relaxed_intersection.h"
#include "interval/trigonometry.h"

namespace ordavex {
namespace {

constexpr std::size_t kSamples = 1024;  // a power of two, cycled through with a mask

// Headings and bearings as the estimator meets them: a few turns either way, narrow to wide.
std::vector<interval> Angles() {
  std::mt19937 rng(1);
  std::uniform_real_distribution<double> centre(-10, 10);
  std::uniform_real_distribution<double> halfWidth(0.001, 1.5);
  std::vector<interval> out;
  for (std::size_t k = 0; k < kSamples; ++k) {
    const double c = centre(rng);
    const double h = halfWidth(rng);
    out.emplace_back(c - h, c + h);
  }
  return out;
}

// Operands of every sign class, with zero-containing divisors now and then.
std::vector<interval> Operands(unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> bound(-5, 5);
  std::vector<interval> out;
  for (std::size_t k = 0; k < kSamples; ++k) {
    const double a = bound(rng);
    const double b = bound(rng);
    out.emplace_back(a, b);
  }
  return out;
}

void BM_Sin(benchmark::State& state) {
  const std::vector<interval> xs = Angles();
  std::size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Sin(xs[k++ & (kSamples - 1)]));
  }
}
BENCHMARK(BM_Sin);

// The maths library's own cost, the floor under the estimator: one sin or asin of a double, on
// the arguments the interval functions pass (the bounds of the angles, and sines in [-1, 1]).
void BM_LibmSin(benchmark::State& state) {
  const std::vector<interval> xs = Angles();
  std::size_t k = 0;
  for (auto _ : state) {
    const interval& x = xs[k++ & (kSamples - 1)];
    benchmark::DoNotOptimize(std::sin(k & 1 ? x.inf : x.sup));
  }
}
BENCHMARK(BM_LibmSin);

void BM_LibmAsin(benchmark::State& state) {
  std::vector<double> ys;
  for (const interval& x : Angles()) {
    ys.push_back(std::sin(x.inf));
  }
  std::size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::asin(ys[k++ & (kSamples - 1)]));
  }
}
BENCHMARK(BM_LibmAsin);

// The rigorous operations beside the reference ones.
void BM_SinRigorous(benchmark::State& state) {
  const std::vector<interval> xs = Angles();
  std::size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Sin<RoundOutward>(xs[k++ & (kSamples - 1)]));
  }
}
BENCHMARK(BM_SinRigorous);

void BM_CsinBackward(benchmark::State& state) {
  const std::vector<interval> xs = Angles();
  std::mt19937 rng(2);
  std::uniform_real_distribution<double> lower(-1.2, 0.9);
  std::uniform_real_distribution<double> width(0.02, 0.5);
  std::vector<interval> ys;
  for (std::size_t k = 0; k < kSamples; ++k) {
    const double lo = lower(rng);
    ys.emplace_back(lo, lo + width(rng));
  }
  std::size_t k = 0;
  for (auto _ : state) {
    const std::size_t i = k++ & (kSamples - 1);
    interval Y = ys[i];
    interval X = xs[i];
    Csin(Y, X, -1);
    benchmark::DoNotOptimize(X);
    benchmark::DoNotOptimize(Y);
  }
}
BENCHMARK(BM_CsinBackward);

void BM_Multiply(benchmark::State& state) {
  const std::vector<interval> a = Operands(3);
  const std::vector<interval> b = Operands(4);
  std::size_t k = 0;
  for (auto _ : state) {
    const std::size_t i = k++ & (kSamples - 1);
    benchmark::DoNotOptimize(a[i] * b[i]);
  }
}
BENCHMARK(BM_Multiply);

void BM_Divide(benchmark::State& state) {
  const std::vector<interval> a = Operands(5);
  const std::vector<interval> b = Operands(6);
  std::size_t k = 0;
  for (auto _ : state) {
    const std::size_t i = k++ & (kSamples - 1);
    benchmark::DoNotOptimize(a[i] / b[i]);
  }
}
BENCHMARK(BM_Divide);

// n four-component boxes around one state, each already intersected with X as the measurement
// contractor leaves them; one in ten is an outlier off to one side.
struct RelaxedFixture {
  box X{4};
  std::vector<box> list;

  explicit RelaxedFixture(int n) {
    const double truth[4] = {10.0, -4.0, 0.8, 3.0};
    const double spread[4] = {2.0, 2.0, 0.3, 0.5};
    for (int i = 1; i <= 4; ++i) {
      X[i] = interval(truth[i - 1] - 4 * spread[i - 1], truth[i - 1] + 4 * spread[i - 1]);
    }
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int m = 0; m < n; ++m) {
      box B(4);
      const bool outlier = m % 10 == 5;
      for (int i = 1; i <= 4; ++i) {
        const double shift = outlier ? 3 * spread[i - 1] : 0.3 * spread[i - 1] * u(rng);
        const double c = truth[i - 1] + shift;
        const double h = spread[i - 1] * (0.5 + 0.5 * (u(rng) + 1));
        B[i] = interval(c - h, c + h) & X[i];
      }
      list.push_back(B);
    }
  }
};

// As the contractor calls it: p = n - 2n/5, with the scratch vector reused.
void BM_RelaxedIntersectionBoxes(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const RelaxedFixture f(n);
  const int p = n - (2 * n) / 5;
  std::vector<borne> scratch;
  for (auto _ : state) {
    box X = f.X;
    RelaxedIntersection(X, p, std::span<const box>(f.list), scratch);
    benchmark::DoNotOptimize(X);
  }
}
BENCHMARK(BM_RelaxedIntersectionBoxes)->ArgName("m")->Arg(10)->Arg(20)->Arg(40);

// Twenty boxes through the plain form, which allocates its working vectors at every call.
void BM_RelaxedIntersectionTwentyBoxes(benchmark::State& state) {
  const RelaxedFixture f(20);
  const int p = static_cast<int>(state.range(0));
  for (auto _ : state) {
    box X = f.X;
    RelaxedIntersection(X, p, f.list);
    benchmark::DoNotOptimize(X);
  }
}
BENCHMARK(BM_RelaxedIntersectionTwentyBoxes)->Arg(18)->Arg(20);

}  // namespace
}  // namespace ordavex
