#include "observer/contractor.h"

#include <cstring>
#include <span>

#include "interval/trigonometry.h"
#include "observer/observer.h"

namespace ordavex {

template <class R>
void PredictForward(interval& x1, interval& y1, interval& th1, interval& v1, const interval& x,
                    const interval& y, const interval& th, const interval& v, double u1, double u2,
                    double dt) {
  const ForwardState next = ForwardStep<R>(x, y, th, v, Cos<R>(th), Sin<R>(th), u1, u2, dt);
  x1 = next.x;
  y1 = next.y;
  th1 = next.th;
  v1 = next.v;
}

namespace {

bool SameBits(const interval& a, const interval& b) {
  return std::memcmp(&a.inf, &b.inf, sizeof(double)) == 0 &&
         std::memcmp(&a.sup, &b.sup, sizeof(double)) == 0 && a.isEmpty == b.isEmpty;
}

}  // namespace

namespace {

// Cos and Sin of an interval, taken from the cache entry when it holds the same interval bit for
// bit: the result is the same by construction.
template <class R>
const ContractWorkspace::Trig& CachedTrig(ContractWorkspace::Trig& entry, const interval& angle,
                                          double dt, ContractWorkspace& ws,
                                          const ContractWorkspace::Trig* other = nullptr) {
  if (SameBits(entry.heading, angle)) {
    ++ws.trigHits;
  } else if (other != nullptr && SameBits(other->heading, angle)) {
    ++ws.trigHits;
    entry = *other;
  } else {
    ++ws.trigMisses;
    entry.heading = angle;
    entry.cos = Cos<R>(angle);
    entry.sin = Sin<R>(angle);
    entry.dtCos = Scale<R>(dt, entry.cos);
    entry.dtSin = Scale<R>(dt, entry.sin);
  }
  return entry;
}

// The backward step once θ and the products dt cosθ, dt sinθ and [dt u2] are known.
template <class R>
void BackwardStepFrom(const interval& x1, const interval& y1, const interval& v1, interval& x,
                      interval& y, interval& v, const interval& dtCosTh, const interval& dtSinTh,
                      const interval& dtU2) {
  v = Sub<R>(v1, dtU2);
  x = Sub<R>(x1, Mul<R>(dtCosTh, v));
  y = Sub<R>(y1, Mul<R>(dtSinTh, v));
}

// The bearing contraction once α = b + θ and its sine and cosine are known.
template <class R>
void ContractBearingFrom(interval& x, interval& y, interval& th, interval& b,
                         const Landmark& landmark, interval alpha, interval s, interval c) {
  const interval o = Sub<R>(Scale<R>(landmark.y, c), Scale<R>(landmark.x, s));
  // A divisor that holds 0 (s or c near 0, or a position component holding 0) makes a quotient
  // the whole line, and the intersection gives the finite component back unchanged: no unbounded
  // interval reaches the products that follow. A box of finite bounds can still overflow to an
  // infinite bound (a prior of huge bounds); its products with a bound 0 are NaN in the
  // reference, and 0 in the rigorous arithmetic, which thus keeps every bound ordered.
  x = x & Div<R>(Sub<R>(Mul<R>(c, y), o), s);
  y = y & Div<R>(Add<R>(o, Mul<R>(s, x)), c);
  c = c & Div<R>(Add<R>(o, Mul<R>(s, x)), y);
  s = s & Div<R>(Sub<R>(Mul<R>(c, y), o), x);
  Csin<R>(s, alpha, -1);
  Ccos<R>(c, alpha, -1);
  Cplus<R>(alpha, b, th, -1);
}

}  // namespace

template <class R>
void PredictBackward(const interval& x1, const interval& y1, const interval& th1,
                     const interval& v1, interval& x, interval& y, interval& th, interval& v,
                     double u1, double u2, double dt) {
  th = Sub<R>(th1, Times<R>(dt, u1));
  BackwardStepFrom<R>(x1, y1, v1, x, y, v, Scale<R>(dt, Cos<R>(th)), Scale<R>(dt, Sin<R>(th)),
                      Times<R>(dt, u2));
}

template <class R>
void ContractBearing(interval& x, interval& y, interval& th, interval& b,
                     const Landmark& landmark) {
  const interval alpha = Add<R>(b, th);
  ContractBearingFrom<R>(x, y, th, b, landmark, alpha, Sin<R>(alpha), Cos<R>(alpha));
}

namespace {

// The window's process noise. With it the estimator's motion is s(k + 1) = f(s(k), u(k)) + n(k),
// every component of n(k) in N = dt [-0.02, 0.02], the noise the prediction adds.
// - Backward: the states of time k whose noisy step lands in B(k + 1) are those with f(s) in
//   B(k + 1) - N, which is B(k + 1) + N as N is symmetric; PredictBackward of that widened box
//   encloses them. So the later box is widened first, and x and y are carried back with the
//   heading and speed found from it. (Widening the earlier box afterwards would miss what the
//   noise on the heading and the speed does to x and y through cos θ v.)
// - Forward: the states of time j + 1 that the contracted box of time j reaches are f(box) + N,
//   widened before the intersection with B(j + 1).
// By induction from X, each B(k) holds the state of time k of every trajectory with its noise in
// N that ends in X (the truth among them when its noise stays within the bound), each bearing
// removes only states inconsistent with it, and the forward boxes keep every such trajectory
// that the bearing allows. Without window noise (kNoise false) the code is the noise-free one.
template <class R, bool kNoise>
[[gnu::always_inline]] inline const interval& Widened(const interval& x, const interval& noise,
                                                      interval& scratch) {
  if constexpr (kNoise) {
    scratch = Add<R>(x, noise);
    return scratch;
  } else {
    return x;
  }
}

template <class R, bool kNoise>
void ContractWindow(const observer& obs, double dt, const Landmark& landmark, box& X,
                    ContractWorkspace& ws) {
  const int m = obs.m;
  const auto n = static_cast<std::size_t>(m);
  if (ws.trigRigorous != R::kRigorous || ws.trigDt != dt) {
    ws.trig.clear();
    ws.backwardTrig.clear();
    ws.bearingTrig.clear();
    ws.trigRigorous = R::kRigorous;
    ws.trigDt = dt;
  }
  ws.B.resize(n);
  ws.C.resize(n);
  ws.trig.resize(n);
  ws.backwardTrig.resize(n);
  ws.bearingTrig.resize(n);
  const double* U1 = obs.turnRateWindow.data();
  const double* U2 = obs.accelerationWindow.data();
  const interval* Y = obs.bearingWindow.data();
  CacheLineVector<box>& B = ws.B;
  ws.dtU1.resize(n);
  ws.dtU2.resize(n);
  ws.bornes.resize(RelaxedIntersectionScratch(n));
  for (std::size_t k = 0; k < n; ++k) {
    ws.dtU1[k] = Times<R>(dt, U1[k]);
    ws.dtU2[k] = Times<R>(dt, U2[k]);
  }

  const interval noise = kNoise ? ProcessNoise<R>(dt) : interval();
  interval w1;
  interval w2;
  interval w3;
  interval w4;

  B[n - 1] = X;
  for (int k = m - 2; k >= 0; --k) {
    const box& later = B[static_cast<std::size_t>(k + 1)];
    box& earlier = B[static_cast<std::size_t>(k)];
    // Every component is written below.
    if (earlier.Size() != 4) {
      earlier = box(4);
    }
    interval& th = earlier[3];
    th = Sub<R>(Widened<R, kNoise>(later[3], noise, w3), ws.dtU1[static_cast<std::size_t>(k)]);
    const ContractWorkspace::Trig& trig =
        CachedTrig<R>(ws.backwardTrig[static_cast<std::size_t>(k)], th, dt, ws);
    BackwardStepFrom<R>(Widened<R, kNoise>(later[1], noise, w1),
                        Widened<R, kNoise>(later[2], noise, w2),
                        Widened<R, kNoise>(later[4], noise, w4), earlier[1], earlier[2], earlier[4],
                        trig.dtCos, trig.dtSin, ws.dtU2[static_cast<std::size_t>(k)]);
  }

  for (int i = 0; i < m; ++i) {
    const box& Bi = B[static_cast<std::size_t>(i)];
    interval x = Bi[1];
    interval y = Bi[2];
    interval th = Bi[3];
    interval v = Bi[4];
    interval b = Y[i];
    const interval alpha = Add<R>(b, th);
    const ContractWorkspace::Trig& bearing =
        CachedTrig<R>(ws.bearingTrig[static_cast<std::size_t>(i)], alpha, dt, ws);
    ContractBearingFrom<R>(x, y, th, b, landmark, alpha, bearing.sin, bearing.cos);
    for (int j = i; j <= m - 2; ++j) {
      const box& next = B[static_cast<std::size_t>(j + 1)];
      if (x.isEmpty && y.isEmpty && th.isEmpty) {
        // An inconsistent measurement: x, y and θ stay the empty interval to the end of the
        // window, and only the speed is carried on.
        for (; j <= m - 2; ++j) {
          const interval moved = Add<R>(v, ws.dtU2[static_cast<std::size_t>(j)]);
          v = Widened<R, kNoise>(moved, noise, w4) & B[static_cast<std::size_t>(j + 1)][4];
        }
        break;
      }
      // Most headings of the forward propagations are the backward propagation's heading at the
      // same step, which this call has just computed.
      const ContractWorkspace::Trig& trig =
          CachedTrig<R>(ws.trig[static_cast<std::size_t>(j)], th, dt, ws,
                        &ws.backwardTrig[static_cast<std::size_t>(j)]);
      const auto at = static_cast<std::size_t>(j);
      const ForwardState step =
          ForwardStepOfProducts<R>(x, y, th, v, trig.dtCos, trig.dtSin, ws.dtU1[at], ws.dtU2[at]);
      x = Widened<R, kNoise>(step.x, noise, w1) & next[1];
      y = Widened<R, kNoise>(step.y, noise, w2) & next[2];
      th = Widened<R, kNoise>(step.th, noise, w3) & next[3];
      v = Widened<R, kNoise>(step.v, noise, w4) & next[4];
    }
    box& Ci = ws.C[static_cast<std::size_t>(i)];
    Ci = X;
    Ci[1] = x;
    Ci[2] = y;
    Ci[3] = th;
    Ci[4] = v;
  }

  // Rigorous: the contracted boxes are closed sets, so two that only touch share their common
  // point; the reference keeps its own order of equal bounds.
  RelaxedIntersection(X, m - obs.q, std::span<const box>(ws.C), std::span<borne>(ws.bornes),
                      R::kRigorous ? EqualBounds::kTouchingMeet : EqualBounds::kInOrder);
}

}  // namespace

template <class R>
void ContractMeasurements(const observer& obs, double dt, const Landmark& landmark, box& X,
                          ContractWorkspace& ws) {
  // One test per call: the window's loops are compiled once with the noise and once without.
  if (obs.windowNoise) {
    ContractWindow<R, true>(obs, dt, landmark, X, ws);
  } else {
    ContractWindow<R, false>(obs, dt, landmark, X, ws);
  }
}

void ContractMeasurements(const observer& obs, double dt, const Landmark& landmark, box& X) {
  ContractWorkspace ws;
  ContractMeasurements<RoundNearest>(obs, dt, landmark, X, ws);
}

void ContractMeasurements(const observer& obs, double dt, const Landmark& landmark, box& X,
                          ContractWorkspace& ws) {
  ContractMeasurements<RoundNearest>(obs, dt, landmark, X, ws);
}

void PredictForward(interval& x1, interval& y1, interval& th1, interval& v1, const interval& x,
                    const interval& y, const interval& th, const interval& v, double u1, double u2,
                    double dt) {
  PredictForward<RoundNearest>(x1, y1, th1, v1, x, y, th, v, u1, u2, dt);
}

void PredictBackward(const interval& x1, const interval& y1, const interval& th1,
                     const interval& v1, interval& x, interval& y, interval& th, interval& v,
                     double u1, double u2, double dt) {
  PredictBackward<RoundNearest>(x1, y1, th1, v1, x, y, th, v, u1, u2, dt);
}

void ContractBearing(interval& x, interval& y, interval& th, interval& b,
                     const Landmark& landmark) {
  ContractBearing<RoundNearest>(x, y, th, b, landmark);
}

#define ORDAVEX_INSTANTIATE(R)                                                                   \
  template void PredictForward<R>(interval&, interval&, interval&, interval&, const interval&,   \
                                  const interval&, const interval&, const interval&, double,     \
                                  double, double);                                               \
  template void PredictBackward<R>(const interval&, const interval&, const interval&,            \
                                   const interval&, interval&, interval&, interval&, interval&,  \
                                   double, double, double);                                      \
  template void ContractBearing<R>(interval&, interval&, interval&, interval&, const Landmark&); \
  template void ContractMeasurements<R>(const observer&, double, const Landmark&, box&,          \
                                        ContractWorkspace&);
ORDAVEX_INSTANTIATE(RoundNearest)
ORDAVEX_INSTANTIATE(RoundOutward)
#undef ORDAVEX_INSTANTIATE

}  // namespace ordavex
