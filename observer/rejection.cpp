#include "observer/rejection.h"

#include "observer/contractor.h"
#include "observer/observer.h"

namespace ordavex {

namespace {

template <class R>
std::vector<bool> RejectedWith(const observer& obs, double dt, const Landmark& landmark,
                               const box& X) {
  const int m = obs.m;
  const auto n = static_cast<std::size_t>(m);
  std::vector<bool> rejected(n, true);
  if (IsEmpty(X)) {
    return rejected;
  }
  // The same back-propagation, bearing contraction and forward propagation as one measurement
  // of ContractMeasurements.
  std::vector<box> B(n);
  B[n - 1] = X;
  for (int k = m - 2; k >= 0; --k) {
    const box& later = B[static_cast<std::size_t>(k + 1)];
    box& earlier = B[static_cast<std::size_t>(k)];
    earlier = box(4);
    PredictBackward<R>(later[1], later[2], later[3], later[4], earlier[1], earlier[2], earlier[3],
                       earlier[4], obs.turnRateWindow[static_cast<std::size_t>(k)],
                       obs.accelerationWindow[static_cast<std::size_t>(k)], dt);
  }
  for (int i = 0; i < m; ++i) {
    const box& Bi = B[static_cast<std::size_t>(i)];
    interval x = Bi[1];
    interval y = Bi[2];
    interval th = Bi[3];
    interval v = Bi[4];
    interval b = obs.bearingWindow[static_cast<std::size_t>(i)];
    ContractBearing<R>(x, y, th, b, landmark);
    for (int j = i; j <= m - 2; ++j) {
      const auto s = static_cast<std::size_t>(j);
      interval x1, y1, th1, v1;
      PredictForward<R>(x1, y1, th1, v1, x, y, th, v, obs.turnRateWindow[s],
                        obs.accelerationWindow[s], dt);
      const box& next = B[s + 1];
      x = x1 & next[1];
      y = y1 & next[2];
      th = th1 & next[3];
      v = v1 & next[4];
    }
    rejected[static_cast<std::size_t>(i)] = x.isEmpty || y.isEmpty || th.isEmpty || v.isEmpty;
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
