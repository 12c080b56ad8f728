#include "observer/paving.h"

#include <span>

#include "observer/observer.h"

namespace ordavex {

namespace {

// The reference model as the shared paving sees it: one contraction is ContractMeasurements with
// the observer's window, the fixed point stops below 0.1, and boxes are cut across their widest
// component.
template <class Rounding>
struct ReferenceModel {
  const observer& obs;
  double dt;
  Landmark landmark;

  void Contract(box& b, ContractWorkspace& ws) const {
    ContractMeasurements<Rounding>(obs, dt, landmark, b, ws);
  }
  static constexpr double FixedPointStep() { return 0.1; }
  static int BisectComponent(const box& b) { return WidestComponent(b); }
  void Prepare(ContractWorkspace& ws, const box& sample) const {
    if (ws.B.size() != static_cast<std::size_t>(obs.m)) {
      box b = sample;
      ContractMeasurements<Rounding>(obs, dt, landmark, b, ws);
    }
  }
};

}  // namespace

box Paver::Pave(const observer& obs, ScenarioContext& ctx, const box& X0, int bisectionLimit) {
  if (ctx.arithmetic == Arithmetic::kRigorous) {
    return PaveWith<RoundOutward>(obs, ctx, X0, bisectionLimit);
  }
  return PaveWith<RoundNearest>(obs, ctx, X0, bisectionLimit);
}

template <class Rounding>
box Paver::PaveWith(const observer& obs, ScenarioContext& ctx, const box& X0, int bisectionLimit) {
  const ReferenceModel<Rounding> model{obs, ctx.dt, ctx.landmark};
  engine_.Pave(
      model, std::span<const box>(&X0, 1), bisectionLimit,
      [&ctx](const box& b) {
        if (ctx.showStep) {
          ctx.frames[0].DrawBox(b, kSilver, kGrey, kSolid, 1);
          ctx.frames[3].DrawBox(b, kSilver, kGrey, kSolid, 1);
        }
      },
      PavingBounds{ctx.stop, ctx.maxContractions});
  if (IsEmpty(X0)) {
    return X0;
  }
  return Hull(engine_.Kept());
}

box Pave(const observer& obs, ScenarioContext& ctx, const box& X0, int bisectionLimit,
         PavingCounts* counts) {
  Paver paver(1);
  box result = paver.Pave(obs, ctx, X0, bisectionLimit);
  if (counts != nullptr) {
    *counts = paver.LastCounts();
  }
  return result;
}

}  // namespace ordavex
