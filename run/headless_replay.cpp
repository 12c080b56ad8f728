#include "run/headless_replay.h"

#include <new>

#include "observer/context.h"

namespace ordavex {

namespace {

constexpr double kSpeedError = 0.1;
constexpr double kHeadingError = 0.01;
constexpr double kBearingError = 0.02;
// Every flag passed to the step marks the measurement as an outlier for the report's count.
constexpr int kStepFlag = 0;
constexpr double kInlierProbability = 0.9;

// A measured value widened by its error bound: [centre - error, centre + error], in the rigorous
// arithmetic enclosing the decimal error bound and rounded outwards.
template <class R>
interval Measured(double centre, double error) {
  return Add<R>(interval(centre), Decimal<R>(-error, error));
}

interval Measured(Arithmetic arithmetic, double centre, double error) {
  return arithmetic == Arithmetic::kRigorous ? Measured<RoundOutward>(centre, error)
                                             : Measured<RoundNearest>(centre, error);
}

}  // namespace

std::string OutOfMemoryAt(int k, const observer& obs) {
  return "out of memory at step " + std::to_string(k) +
         " (bisectionLimit = " + std::to_string(obs.bisectionLimit) +
         ", m = " + std::to_string(obs.m) + "): the run stopped after step " +
         std::to_string(k - 1);
}

StepMeasurements MeasurementsOf(const ScenarioData& data, std::size_t r, Arithmetic arithmetic) {
  return {Measured(arithmetic, data.speed[r], kSpeedError),
          Measured(arithmetic, data.heading[r], kHeadingError),
          Measured(arithmetic, data.bearing[r], kBearingError)};
}

void ReplayHeadless(const ScenarioData& data, const ObserverSettings& settings, Paver& paver,
                    const ObserverStepHook& hook, Arithmetic arithmetic,
                    const std::atomic<bool>* stop) {
  // Frames without panels and no memo: the estimator's drawing calls do nothing.
  ScenarioContext ctx;
  ctx.dt = data.dt;
  ctx.landmark = {data.xLandmark, data.yLandmark};
  ctx.inlierProbability = kInlierProbability;
  ctx.paver = &paver;
  ctx.arithmetic = arithmetic;
  ctx.stop = stop;
  observer obs(settings, ctx.inlierProbability);
  obs.Reset();
  for (int k = 1; data.recordCount - 3 >= k; ++k) {
    ctx.t = ctx.t + ctx.dt;
    const auto r = static_cast<std::size_t>(k);
    const StepMeasurements measured = MeasurementsOf(data, r, ctx.arithmetic);
    StepOutcome outcome;
    try {
      outcome = obs.Step(ctx, data.u1[r], data.u2[r], measured.bearing, kStepFlag, measured.heading,
                         measured.speed);
    } catch (const std::bad_alloc&) {
      throw RunError(OutOfMemoryAt(k, obs));
    }
    if (hook) {
      hook(k, outcome, obs, ctx);
    }
    if (StopAsked(ctx)) {
      throw StepInterrupted();
    }
  }
}

}  // namespace ordavex
