#include "observer/rejection.h"

#include "observer/contractor.h"
#include "observer/observer.h"

namespace ordavex {

namespace {

template <class R>
std::vector<bool> RejectedWith(const observer& obs, double dt, const Landmark& landmark,
                               const box& X) {
  const auto n = static_cast<std::size_t>(obs.m);
  std::vector<bool> rejected(n, true);
  if (IsEmpty(X)) {
    return rejected;
  }
  // One contraction as the estimator makes it: its box for measurement i is empty exactly when
  // bearing i, carried back and forward alone, rejects the estimate. The copy of X it narrows is
  // thrown away.
  box contracted = X;
  ContractWorkspace ws;
  ContractMeasurements<R>(obs, dt, landmark, contracted, ws);
  for (std::size_t i = 0; i < n; ++i) {
    rejected[i] = IsEmpty(ws.C[i]);
  }
  return rejected;
}

}  // namespace

std::vector<bool> RejectedBearings(const observer& obs, double dt, const Landmark& landmark,
                                   const box& X, Arithmetic arithmetic) {
  if (arithmetic == Arithmetic::kRigorous) {
    return RejectedWith<RoundOutward>(obs, dt, landmark, X);
  }
  return RejectedWith<RoundNearest>(obs, dt, landmark, X);
}

}  // namespace ordavex
