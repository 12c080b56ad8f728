#pragma once

#include <algorithm>
#include <cmath>

#include "interval/interval.h"

namespace ordavex {

inline constexpr double PI = 3.141592653589793;
inline constexpr double HALF_PI = 1.5707963267948966;
inline constexpr double THREE_HALF_PI = 3 * HALF_PI;
inline constexpr double FIVE_HALF_PI = 5 * HALF_PI;
inline constexpr double SEVEN_HALF_PI = 7 * HALF_PI;
inline constexpr double TWO_PI = 4 * HALF_PI;
inline constexpr double THREE_PI = 6 * HALF_PI;
inline constexpr double FOUR_PI = 8 * HALF_PI;

// The multiples of pi as the policy sees them: each constant above in the reference; in the
// rigorous policy its two neighbours, which enclose the exact multiple of pi (each constant lies
// within one ulp of it; the containment tests check this against 256-bit values).
template <class R>
struct PiBounds {
  static constexpr double Lo(double c) { return R::kRigorous ? NextDown(c) : c; }
  static constexpr double Hi(double c) { return R::kRigorous ? NextUp(c) : c; }
  static constexpr interval Enclose(double c) {
    return R::kRigorous ? interval(NextDown(c), NextUp(c)) : interval(c);
  }
};

namespace trigonometry_detail {

// An integral double converted to int, or false when the conversion would be undefined
// (NaN, infinite or outside the int range). The period counts are taken in int, so a count that
// does not fit one means the reduction cannot be carried out.
inline bool ToInt(double integral, int& out) {
  if (!(integral >= -2147483648.0 && integral <= 2147483647.0)) {
    return false;
  }
  out = static_cast<int>(integral);
  return true;
}

// k times 2 pi, rounded down or up (the plain product k TWO_PI in the reference).
template <class R>
double TurnsDown(int k) {
  const double lo = PiBounds<R>::Lo(TWO_PI);
  const double hi = PiBounds<R>::Hi(TWO_PI);
  return R::Down(k >= 0 ? k * lo : k * hi);
}

template <class R>
double TurnsUp(int k) {
  const double lo = PiBounds<R>::Lo(TWO_PI);
  const double hi = PiBounds<R>::Hi(TWO_PI);
  return R::Up(k >= 0 ? k * hi : k * lo);
}

// n / (2 pi), rounded down or up (the plain quotient n / TWO_PI in the reference).
template <class R>
double PeriodsDown(double n) {
  return R::Down(n >= 0 ? n / PiBounds<R>::Hi(TWO_PI) : n / PiBounds<R>::Lo(TWO_PI));
}

template <class R>
double PeriodsUp(double n) {
  return R::Up(n >= 0 ? n / PiBounds<R>::Lo(TWO_PI) : n / PiBounds<R>::Hi(TWO_PI));
}

// X shifted by k periods of sin so that its lower bound lies in [0, TWO_PI) (in the rigorous
// policy, an enclosure of the exact shift by 2 pi k, whose lower bound may fall a few ulps below
// 0); false (Y untouched) when the number of periods does not fit an int.
template <class R>
bool Reduce(const interval& X, double period, interval& Y) {
  if (0 <= X.inf && X.inf < period) {
    Y = X;
    return true;
  }
  int k = 0;
  if (!ToInt(std::floor(X.inf / period), k)) {
    return false;
  }
  if constexpr (R::kRigorous) {
    // Only the period of sin has an exact value to enclose; any other is taken as written.
    const bool turns = period == TWO_PI;
    const double shiftLo = turns ? TurnsDown<R>(k) : R::Down(k * period);
    const double shiftHi = turns ? TurnsUp<R>(k) : R::Up(k * period);
    Y = interval(R::Down(X.inf - shiftHi), R::Up(X.sup - shiftLo));
  } else {
    Y = interval(X.inf - k * period, X.sup - k * period);
  }
  return true;
}

// First point at or above xInf where sin meets the band [sin a1, sin a2], or in the rigorous
// policy a lower bound of it, a1 in [a1Lo, a1Hi] and a2 in [a2Lo, a2Hi]. Each period count is
// then taken from a lower bound of its quotient, so it is never above the exact count and the
// candidate never beyond the exact crossing. lo is left unchanged when a count does not fit an
// int.
template <class R>
void FirstCrossing(double xInf, double a1Lo, double a1Hi, double a2Lo, double a2Hi, double& lo) {
  const double pi = PiBounds<R>::Lo(PI);
  const double piHi = PiBounds<R>::Hi(PI);
  int k1 = 0;
  int k2 = 0;
  int k3 = 0;
  int k4 = 0;
  if (!ToInt(std::ceil(PeriodsDown<R>(R::Down(xInf - a1Hi))), k1) ||
      !ToInt(std::ceil(PeriodsDown<R>(R::Down(R::Down(xInf + a1Lo) - piHi))), k2) ||
      !ToInt(std::ceil(PeriodsDown<R>(R::Down(xInf - a2Hi))), k3) ||
      !ToInt(std::ceil(PeriodsDown<R>(R::Down(R::Down(xInf + a2Lo) - piHi))), k4)) {
    return;
  }
  const double c1 = R::Down(TurnsDown<R>(k1) + a1Lo);
  const double c2 = R::Down(R::Down(pi - a1Hi) + TurnsDown<R>(k2));
  const double c3 = R::Down(TurnsDown<R>(k3) + a2Lo);
  const double c4 = R::Down(R::Down(pi - a2Hi) + TurnsDown<R>(k4));
  lo = std::min(std::min(std::min(c1, c2), c3), c4);
}

// Last point at or below xSup where sin meets the band, or an upper bound of it; hi is left
// unchanged as above.
template <class R>
void LastCrossing(double xSup, double a1Lo, double a1Hi, double a2Lo, double a2Hi, double& hi) {
  const double piLo = PiBounds<R>::Lo(PI);
  const double pi = PiBounds<R>::Hi(PI);
  int k1 = 0;
  int k2 = 0;
  int k3 = 0;
  int k4 = 0;
  if (!ToInt(std::floor(PeriodsUp<R>(R::Up(xSup - a1Lo))), k1) ||
      !ToInt(std::floor(PeriodsUp<R>(R::Up(R::Up(xSup + a1Hi) - piLo))), k2) ||
      !ToInt(std::floor(PeriodsUp<R>(R::Up(xSup - a2Lo))), k3) ||
      !ToInt(std::floor(PeriodsUp<R>(R::Up(R::Up(xSup + a2Hi) - piLo))), k4)) {
    return;
  }
  const double d1 = R::Up(TurnsUp<R>(k1) + a1Hi);
  const double d2 = R::Up(R::Up(pi - a1Lo) + TurnsUp<R>(k2));
  const double d3 = R::Up(TurnsUp<R>(k3) + a2Hi);
  const double d4 = R::Up(R::Up(pi - a2Lo) + TurnsUp<R>(k4));
  hi = std::max(std::max(std::max(d1, d2), d3), d4);
}

// True when sin(x), computed as s, may lie in Inflate(Yw, 1e-6): In(s, Yw) in the reference; in
// the rigorous policy the test also holds when the exact sine might lie there.
template <class R>
bool MayBeIn(double s, const interval& Yw) {
  if constexpr (R::kRigorous) {
    return !Yw.isEmpty && R::Down(Yw.inf - 1e-6) <= R::LibmUp(s) &&
           R::LibmDown(s) <= R::Up(Yw.sup + 1e-6);
  } else {
    return In(s, Yw);
  }
}

}  // namespace trigonometry_detail

// X shifted by a whole number of periods so that its lower bound lies in [0, period). Empty if X
// is empty; X itself, unshifted, when the number of periods is not finite or does not fit an int.
template <class R>
interval Modulo(const interval& X, double period) {
  if (X.isEmpty) {
    return interval();
  }
  interval Y;
  if (!trigonometry_detail::Reduce<R>(X, period, Y)) {
    return X;
  }
  return Y;
}

// Enclosure of sin over X; empty if X is empty. [-1, 1] when X cannot be reduced (a lower bound
// beyond 2^31 periods, infinite or NaN). In the rigorous policy the reduction by 2 pi and the
// extrema are enclosed, and each computed sine is widened by the maths library's error bound.
template <class R>
interval Sin(const interval& X) {
  if (X.isEmpty) {
    return interval();
  }
  if (X.sup == X.inf) {
    const double s = std::sin(X.inf);
    if constexpr (R::kRigorous) {
      return interval(R::LibmDown(s), R::LibmUp(s)) & interval(-1.0, 1.0);
    } else {
      return interval(s);
    }
  }
  interval Y;
  // Beyond 2^31 periods the lower bound cannot be reduced faithfully; the whole range of sin is
  // the only safe answer there (also for infinite and NaN bounds).
  if (!trigonometry_detail::Reduce<R>(X, TWO_PI, Y) || Width(X) > TWO_PI) {
    return interval(-1.0, 1.0);
  }
  using P = PiBounds<R>;
  const double s1 = std::sin(Y.inf);
  const double s2 = std::sin(Y.sup);
  // An extremum strictly inside Y gives the bound; in the rigorous policy one that may be inside.
  const double lo = (Y.inf < P::Hi(THREE_HALF_PI) && Y.sup > P::Lo(THREE_HALF_PI)) ||
                            (Y.inf < P::Hi(SEVEN_HALF_PI) && Y.sup > P::Lo(SEVEN_HALF_PI))
                        ? -1.0
                        : R::LibmDown(std::min(s1, s2));
  const double hi = (Y.inf < P::Hi(HALF_PI) && Y.sup > P::Lo(HALF_PI)) ||
                            (Y.inf < P::Hi(FIVE_HALF_PI) && Y.sup > P::Lo(FIVE_HALF_PI))
                        ? 1.0
                        : R::LibmUp(std::max(s1, s2));
  return interval(lo, hi) & interval(-1.0, 1.0);
}

// Enclosures of sin and of cos over X in one pass (one reduction, both functions at each end);
// both empty if X is empty, both [-1, 1] where Sin gives [-1, 1]. The cosine is that of X itself,
// not Sin(X + pi/2), so its bits may differ from Cos(X) in the last place.
template <class R>
void SinCos(const interval& X, interval& S, interval& C) {
  const interval whole(-1.0, 1.0);
  if (X.isEmpty) {
    S = C = interval();
    return;
  }
  if (X.sup == X.inf) {
    const double s = std::sin(X.inf);
    const double c = std::cos(X.inf);
    if constexpr (R::kRigorous) {
      S = interval(R::LibmDown(s), R::LibmUp(s)) & whole;
      C = interval(R::LibmDown(c), R::LibmUp(c)) & whole;
    } else {
      S = interval(s);
      C = interval(c);
    }
    return;
  }
  interval Y;
  if (!trigonometry_detail::Reduce<R>(X, TWO_PI, Y) || Width(X) > TWO_PI) {
    S = C = whole;
    return;
  }
  using P = PiBounds<R>;
  const auto inside = [&Y](double c) { return Y.inf < P::Hi(c) && Y.sup > P::Lo(c); };
  const double s1 = std::sin(Y.inf);
  const double s2 = std::sin(Y.sup);
  const double c1 = std::cos(Y.inf);
  const double c2 = std::cos(Y.sup);
  S = interval(
          inside(THREE_HALF_PI) || inside(SEVEN_HALF_PI) ? -1.0 : R::LibmDown(std::min(s1, s2)),
          inside(HALF_PI) || inside(FIVE_HALF_PI) ? 1.0 : R::LibmUp(std::max(s1, s2))) &
      whole;
  // The reduced lower bound lies in [0, 2 pi), a few ulps below 0 at worst in the rigorous policy.
  C = interval(
          inside(PI) || inside(THREE_PI) ? -1.0 : R::LibmDown(std::min(c1, c2)),
          inside(0.0) || inside(TWO_PI) || inside(FOUR_PI) ? 1.0 : R::LibmUp(std::max(c1, c2))) &
      whole;
}

// Sin(X + [HALF_PI, HALF_PI]); empty if X is empty.
template <class R>
interval Cos(const interval& X) {
  if (X.isEmpty) {
    return interval();
  }
  return Sin<R>(Add<R>(X, PiBounds<R>::Enclose(HALF_PI)));
}

// Contractors of Y = sin(X), Y = cos(X) and Z = X + Y: dir = 1 narrows the result variable,
// dir = -1 the arguments, any other dir changes nothing. The backward sine keeps a bound of X
// whose distance in periods is not finite or does not fit an int.
template <class R>
void Csin(interval& Y, interval& X, int dir) {
  if (dir == 1) {
    Y = Y & Sin<R>(X);
    return;
  }
  if (dir != -1) {
    return;
  }
  Y = Y & interval(-1.0, 1.0);
  if (Y.isEmpty) {
    X = interval();
    return;
  }
  // The band is widened so that the new bounds fall just outside the exact preimage.
  const interval Yw = Inflate<R>(Y, 1e-5) & interval(-1.0, 1.0);
  const double a1 = std::asin(Yw.inf);
  const double a2 = std::asin(Yw.sup);
  const double a1Lo = R::LibmDown(a1);
  const double a1Hi = R::LibmUp(a1);
  const double a2Lo = R::LibmDown(a2);
  const double a2Hi = R::LibmUp(a2);

  // Where the periods cannot be counted in int, the bound is kept: no narrowing is safe.
  double lo = X.inf;
  if (!trigonometry_detail::MayBeIn<R>(std::sin(X.inf), Yw)) {
    trigonometry_detail::FirstCrossing<R>(X.inf, a1Lo, a1Hi, a2Lo, a2Hi, lo);
  }
  if (lo > X.sup) {
    X = interval();
    return;
  }
  double hi = X.sup;
  if (!trigonometry_detail::MayBeIn<R>(std::sin(X.sup), Yw)) {
    trigonometry_detail::LastCrossing<R>(X.sup, a1Lo, a1Hi, a2Lo, a2Hi, hi);
  }
  X = X & interval(lo, hi);
}

template <class R>
void Ccos(interval& Y, interval& X, int dir) {
  if (dir == 1) {
    Y = Y & Cos<R>(X);
    return;
  }
  if (dir != -1) {
    return;
  }
  const interval halfPi = PiBounds<R>::Enclose(HALF_PI);
  interval P = Add<R>(X, halfPi);
  Csin<R>(Y, P, -1);
  X = X & Sub<R>(P, halfPi);
}

template <class R>
void Cplus(interval& Z, interval& X, interval& Y, int dir) {
  if (dir == 1) {
    Z = Z & Add<R>(X, Y);
    return;
  }
  if (dir != -1) {
    return;
  }
  X = X & Sub<R>(Z, Y);
  Y = Y & Sub<R>(Z, X);
}

namespace trigonometry_detail {

// sin(a) / a for a >= 0, rounded down (or up with `up`). Below 1e-4 from the alternating series:
// 1 - a²/6 <= sin(a) / a <= 1 - a²/6 + a⁴/120; above, the quotient of the enclosed sine.
template <class R>
double SincOf(double a, bool up) {
  if (a < 1e-4) {
    if (!up) {
      return R::Down(1 - R::Up(R::Up(a * a) / 6));
    }
    const double a2 = R::Up(a * a);
    const double hi = R::Up(R::Up(1 - R::Down(R::Down(a * a) / 6)) + R::Up(R::Up(a2 * a2) / 120));
    return hi < 1 ? hi : 1.0;
  }
  const double s = std::sin(a);
  return up ? R::Up(R::LibmUp(s) / a) : R::Down(R::LibmDown(s) / a);
}

// The angle of the point (x, y), x > 0, as asin(y / |(x, y)|): an enclosure in the rigorous
// policy (only the sine's inverse, whose error the policy bounds, is taken from the maths
// library). Both coordinates are first scaled by the same power of 2, exactly, so that the squares
// neither overflow nor vanish.
template <class R>
interval AngleOfPoint(double x, double y) {
  const double larger = std::max(x, std::fabs(y));
  if (!(larger > 1e-150 && larger < 1e150)) {
    int e = 0;
    std::frexp(larger, &e);
    x = std::ldexp(x, -e);
    y = std::ldexp(y, -e);
  }
  const double n2Lo = R::Down(R::Down(x * x) + R::Down(y * y));
  const double n2Hi = R::Up(R::Up(x * x) + R::Up(y * y));
  // The larger coordinate's square is a normal number, so nLo is never 0.
  const double nLo = R::Down(std::sqrt(n2Lo));
  const double nHi = R::Up(std::sqrt(n2Hi));
  double lo = R::Down(y >= 0 ? y / nHi : y / nLo);
  double hi = R::Up(y >= 0 ? y / nLo : y / nHi);
  lo = std::clamp(lo, -1.0, 1.0);
  hi = std::clamp(hi, -1.0, 1.0);
  return interval(std::max(R::LibmDown(std::asin(lo)), -PiBounds<R>::Hi(HALF_PI)),
                  std::min(R::LibmUp(std::asin(hi)), PiBounds<R>::Hi(HALF_PI)));
}

// The angles of a box in the right half-plane (x.inf > 0): from its corner of least angle to its
// corner of largest (atan(y / x) grows with y, and falls with x where y > 0).
template <class R>
interval AngleOfRightBox(const interval& x, const interval& y) {
  const interval lo = AngleOfPoint<R>(y.inf >= 0 ? x.sup : x.inf, y.inf);
  const interval hi = AngleOfPoint<R>(y.sup >= 0 ? x.inf : x.sup, y.sup);
  return interval(lo.inf, hi.sup);
}

}  // namespace trigonometry_detail

// sin(x) / x (1 at 0) over X; empty if X is empty. Even, and falling in |x| on [0, pi]; beyond pi
// its values lie in [-0.2173, 1/|x|].
template <class R>
interval Sinc(const interval& X) {
  if (X.isEmpty) {
    return interval();
  }
  using trigonometry_detail::SincOf;
  const double least = X.inf > 0 ? X.inf : (X.sup < 0 ? -X.sup : 0.0);
  const double most = std::max(std::fabs(X.inf), std::fabs(X.sup));
  if (least == most) {
    return interval(SincOf<R>(least, false), SincOf<R>(least, true));
  }
  const double pi = PiBounds<R>::Lo(PI);
  if (most <= pi) {
    return interval(SincOf<R>(most, false), SincOf<R>(least, true));
  }
  const double tail = R::Up(1 / std::max(least, pi));
  return interval(-0.2173, least <= pi ? std::max(SincOf<R>(least, true), tail) : tail);
}

// The angles of the points of the box (x, y), as one interval of width below 2 pi, up to whole
// turns: every point of the box but the origin has an angle in it modulo 2 pi. [-pi, pi] when the
// box holds the origin; empty if a side is empty.
template <class R>
interval Arg(const interval& x, const interval& y) {
  if (x.isEmpty || y.isEmpty) {
    return interval();
  }
  using P = PiBounds<R>;
  // The box turned by a quarter or a half turn into the right half-plane, the turn chosen so
  // that the box lies closest to the positive x axis, where asin is best conditioned.
  struct Turned {
    interval x;
    interval y;
    interval back;  // the angle to add back
  };
  Turned best{};
  double bestScore = -std::numeric_limits<double>::infinity();
  const auto consider = [&](const interval& tx, const interval& ty, const interval& back) {
    const double score = tx.inf - std::max(std::fabs(ty.inf), std::fabs(ty.sup));
    if (tx.inf > 0 && score > bestScore) {
      best = {tx, ty, back};
      bestScore = score;
    }
  };
  consider(x, y, interval(0.0));
  consider(y, Negate(x), P::Enclose(HALF_PI));
  consider(Negate(y), x, Negate(P::Enclose(HALF_PI)));
  consider(Negate(x), Negate(y), P::Enclose(PI));
  if (bestScore == -std::numeric_limits<double>::infinity()) {
    return interval(-P::Hi(PI), P::Hi(PI));
  }
  const interval angle = trigonometry_detail::AngleOfRightBox<R>(best.x, best.y);
  return best.back.inf == 0 && best.back.sup == 0 ? angle : Add<R>(angle, best.back);
}

// The reference operations.
inline interval Modulo(const interval& X, double period) {
  return Modulo<RoundNearest>(X, period);
}
inline interval Sin(const interval& X) {
  return Sin<RoundNearest>(X);
}
inline interval Cos(const interval& X) {
  return Cos<RoundNearest>(X);
}
inline void Csin(interval& Y, interval& X, int dir) {
  Csin<RoundNearest>(Y, X, dir);
}
inline void Ccos(interval& Y, interval& X, int dir) {
  Ccos<RoundNearest>(Y, X, dir);
}
inline void Cplus(interval& Z, interval& X, interval& Y, int dir) {
  Cplus<RoundNearest>(Z, X, Y, dir);
}

}  // namespace ordavex
