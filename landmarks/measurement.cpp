#include "landmarks/measurement.h"

#include <algorithm>
#include <cmath>

#include "interval/trigonometry.h"

namespace ordavex {

namespace {

template <class R>
interval Norm(const interval& x, const interval& y) {
  return Sqrt<R>(Add<R>(Sqr<R>(x), Sqr<R>(y)));
}

}  // namespace

template <class R>
interval MeetModulo(const interval& X, const interval& A) {
  if (X.isEmpty || A.isEmpty) {
    return interval();
  }
  using trigonometry_detail::ToInt;
  using trigonometry_detail::TurnsDown;
  using trigonometry_detail::TurnsUp;
  int first = 0;
  int last = 0;
  if (!ToInt(std::ceil(trigonometry_detail::PeriodsDown<R>(R::Down(X.inf - A.sup))), first) ||
      !ToInt(std::floor(trigonometry_detail::PeriodsUp<R>(R::Up(X.sup - A.inf))), last)) {
    return X;
  }
  if (first > last) {
    return interval();
  }
  const double lo = std::max(X.inf, R::Down(A.inf + TurnsDown<R>(first)));
  const double hi = std::min(X.sup, R::Up(A.sup + TurnsUp<R>(last)));
  if (lo > hi) {
    return interval();
  }
  return interval(lo, hi);
}

// The polar coordinates of a = d̃ - r e^{iβ} are enclosed in the frame of the measured bearing β̃:
// a = -e^{iβ̃} z with z = r e^{iu} - d', u = β - β̃ in [-e_β, e_β] and d' = e^{-iβ̃} d̃, so that
// |a| = |z| and arg a = β̃ + π + arg z. Two enclosures of z are intersected: the box of
// r e^{iu} (r cos u, r sin u) moved by -d', tight when the measurement is old and d' long, and
// the disc of radius |d'| around r e^{iu} (|z| within r ± |d'|, arg z within u ± asin(|d'| / r)),
// exact for a measurement of the step itself (d' = 0).
template <class R>
MeasurementConstraint ConstrainMeasurement(const LandmarkScenario::Measurement& m, double lx,
                                           double ly, const Motion& motion,
                                           const LandmarkSettings& settings) {
  MeasurementConstraint c;
  c.landmarkX = lx;
  c.landmarkY = ly;
  const LandmarkSettings::RangeError& e = settings.rangeError;
  const double rLo = R::Down(R::Down(m.range - e.a1) - R::Up(e.b1 * m.range));
  const double rHi = R::Up(R::Up(m.range + e.a2) + R::Up(e.b2 * m.range));
  const interval r(std::max(0.0, rLo), rHi);
  const double eb = settings.bearingError;
  const interval u(-eb, eb);

  const interval cb = Cos<R>(interval(m.bearing));
  const interval sb = Sin<R>(interval(m.bearing));
  const interval px = Add<R>(Mul<R>(cb, motion.dx), Mul<R>(sb, motion.dy));
  const interval py = Sub<R>(Mul<R>(cb, motion.dy), Mul<R>(sb, motion.dx));

  const interval zx = Sub<R>(Mul<R>(r, Cos<R>(u)), px);
  const interval zy = Sub<R>(Mul<R>(r, Sin<R>(u)), py);
  interval norm = Norm<R>(zx, zy);
  interval angle = Arg<R>(zx, zy);

  const double shift = Norm<R>(px, py).sup;
  const interval discNorm(std::max(0.0, R::Down(r.inf - shift)), R::Up(r.sup + shift));
  if (const interval both = norm & discNorm; !both.isEmpty) {
    norm = both;
  }
  if (shift < r.inf) {
    const double half = R::Up(eb + R::LibmUp(std::asin(std::min(1.0, R::Up(shift / r.inf)))));
    const interval discAngle(-half, half);
    // Both in the principal branch only when the box lies right of the origin.
    const interval both = discAngle & angle;
    if (zx.inf > 0 && half < HALF_PI && !both.isEmpty) {
      angle = both;
    } else if (Width(discAngle) < Width(angle)) {
      angle = discAngle;
    }
  }

  const double rho = motion.positionError;
  c.distance = interval(std::max(0.0, R::Down(norm.inf - rho)), R::Up(norm.sup + rho));
  if (norm.inf > rho) {
    const interval gamma = Add<R>(Add<R>(interval(m.bearing), PiBounds<R>::Enclose(PI)), angle);
    const double spread =
        R::Up(motion.headingError + R::LibmUp(std::asin(std::min(1.0, R::Up(rho / norm.inf)))));
    c.offset = Inflate<R>(Sub<R>(gamma, motion.turn), spread);
    c.hasDirection = Width(c.offset) < TWO_PI;
  }
  return c;
}

template <class R>
void ContractMeasurement(box& b, const MeasurementConstraint& c) {
  interval dx = Sub<R>(b[1], interval(c.landmarkX));
  interval dy = Sub<R>(b[2], interval(c.landmarkY));
  const interval distance = c.distance & Norm<R>(dx, dy);
  if (distance.isEmpty) {
    b[1] = interval();
    return;
  }
  if (c.hasDirection) {
    // Ψ meets the angles of the box (dx, dy), modulo 2π; then the box meets D (cos Ψ, sin Ψ).
    interval psi = MeetModulo<R>(Add<R>(b[3], c.offset), Arg<R>(dx, dy));
    if (psi.isEmpty) {
      b[1] = interval();
      return;
    }
    interval sinPsi;
    interval cosPsi;
    SinCos<R>(psi, sinPsi, cosPsi);
    dx = dx & Mul<R>(distance, cosPsi);
    dy = dy & Mul<R>(distance, sinPsi);
    b[3] = b[3] & Sub<R>(psi, c.offset);
  } else {
    // On the ring only: |dx| <= sqrt(D² - dy²), and the same for dy (a root that rounding leaves
    // empty leaves no pose).
    const interval dxMost = Sqrt<R>(Sub<R>(Sqr<R>(distance), Sqr<R>(dy)));
    if (dxMost.isEmpty) {
      b[1] = interval();
      return;
    }
    dx = dx & interval(-dxMost.sup, dxMost.sup);
    const interval dyMost = Sqrt<R>(Sub<R>(Sqr<R>(distance), Sqr<R>(dx)));
    if (dyMost.isEmpty) {
      b[1] = interval();
      return;
    }
    dy = dy & interval(-dyMost.sup, dyMost.sup);
  }
  b[1] = b[1] & Add<R>(dx, interval(c.landmarkX));
  b[2] = b[2] & Add<R>(dy, interval(c.landmarkY));
}

#define ORDAVEX_INSTANTIATE(R)                                                                 \
  template MeasurementConstraint ConstrainMeasurement<R>(const LandmarkScenario::Measurement&, \
                                                         double, double, const Motion&,        \
                                                         const LandmarkSettings&);             \
  template void ContractMeasurement<R>(box&, const MeasurementConstraint&);                    \
  template interval MeetModulo<R>(const interval&, const interval&);
ORDAVEX_INSTANTIATE(RoundNearest)
ORDAVEX_INSTANTIATE(RoundOutward)
#undef ORDAVEX_INSTANTIATE

}  // namespace ordavex
