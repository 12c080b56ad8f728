#include "interval/trigonometry.h"

#include <algorithm>
#include <cmath>

namespace ordavex {

namespace {

// An integral double converted to int, or false when the conversion would be undefined
// (NaN, infinite or outside the int range). The period counts below are taken in int, so a
// count that does not fit one means the reduction cannot be carried out.
bool ToInt(double integral, int& out) {
  if (!(integral >= -2147483648.0 && integral <= 2147483647.0)) {
    return false;
  }
  out = static_cast<int>(integral);
  return true;
}

// Shifts X so that its lower bound lies in [0, period); false (Y untouched) when the number of
// periods does not fit an int.
bool Reduce(const interval& X, double period, interval& Y) {
  if (0 <= X.inf && X.inf < period) {
    Y = X;
    return true;
  }
  int k = 0;
  if (!ToInt(std::floor(X.inf / period), k)) {
    return false;
  }
  Y = interval(X.inf - k * period, X.sup - k * period);
  return true;
}

// ceil(q) * TWO_PI and floor(q) * TWO_PI with the count taken as an int; false when it does not
// fit one.
bool CeilTurns(double q, double& out) {
  int k = 0;
  if (!ToInt(std::ceil(q), k)) {
    return false;
  }
  out = k * TWO_PI;
  return true;
}

bool FloorTurns(double q, double& out) {
  int k = 0;
  if (!ToInt(std::floor(q), k)) {
    return false;
  }
  out = k * TWO_PI;
  return true;
}

// First point at or above xInf where sin meets the band [sin a1, sin a2]. lo is left unchanged
// when a period count does not fit an int.
void FirstCrossing(double xInf, double a1, double a2, double& lo) {
  double t1 = 0;
  double t2 = 0;
  double t3 = 0;
  double t4 = 0;
  if (!CeilTurns((xInf - a1) / TWO_PI, t1) || !CeilTurns((xInf + a1 - PI) / TWO_PI, t2) ||
      !CeilTurns((xInf - a2) / TWO_PI, t3) || !CeilTurns((xInf + a2 - PI) / TWO_PI, t4)) {
    return;
  }
  const double c1 = t1 + a1;
  const double c2 = (PI - a1) + t2;
  const double c3 = t3 + a2;
  const double c4 = (PI - a2) + t4;
  lo = std::min(std::min(std::min(c1, c2), c3), c4);
}

// Last point at or below xSup where sin meets the band; hi is left unchanged as above.
void LastCrossing(double xSup, double a1, double a2, double& hi) {
  double t1 = 0;
  double t2 = 0;
  double t3 = 0;
  double t4 = 0;
  if (!FloorTurns((xSup - a1) / TWO_PI, t1) || !FloorTurns((xSup + a1 - PI) / TWO_PI, t2) ||
      !FloorTurns((xSup - a2) / TWO_PI, t3) || !FloorTurns((xSup + a2 - PI) / TWO_PI, t4)) {
    return;
  }
  const double d1 = t1 + a1;
  const double d2 = (PI - a1) + t2;
  const double d3 = t3 + a2;
  const double d4 = (PI - a2) + t4;
  hi = std::max(std::max(std::max(d1, d2), d3), d4);
}

}  // namespace

interval Modulo(const interval& X, double period) {
  if (X.isEmpty) {
    return interval();
  }
  interval Y;
  if (!Reduce(X, period, Y)) {
    return X;
  }
  return Y;
}

interval Sin(const interval& X) {
  if (X.isEmpty) {
    return interval();
  }
  if (X.sup == X.inf) {
    return interval(std::sin(X.inf));
  }
  interval Y;
  // Beyond 2^31 periods the lower bound cannot be reduced faithfully; the whole range of sin is
  // the only safe answer there (also for infinite and NaN bounds).
  if (!Reduce(X, TWO_PI, Y) || Width(X) > TWO_PI) {
    return interval(-1.0, 1.0);
  }
  const double s1 = std::sin(Y.inf);
  const double s2 = std::sin(Y.sup);
  const double lo = (Y.inf < THREE_HALF_PI && Y.sup > THREE_HALF_PI) ||
                            (Y.inf < SEVEN_HALF_PI && Y.sup > SEVEN_HALF_PI)
                        ? -1.0
                        : std::min(s1, s2);
  const double hi =
      (Y.inf < HALF_PI && Y.sup > HALF_PI) || (Y.inf < FIVE_HALF_PI && Y.sup > FIVE_HALF_PI)
          ? 1.0
          : std::max(s1, s2);
  return interval(lo, hi) & interval(-1.0, 1.0);
}

interval Cos(const interval& X) {
  if (X.isEmpty) {
    return interval();
  }
  return Sin(X + interval(HALF_PI));
}

void Csin(interval& Y, interval& X, int dir) {
  if (dir == 1) {
    Y = Y & Sin(X);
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
  const interval Yw = Inflate(Y, 1e-5) & interval(-1.0, 1.0);
  const double a1 = std::asin(Yw.inf);
  const double a2 = std::asin(Yw.sup);

  // Where the periods cannot be counted in int, the bound is kept: no narrowing is safe.
  double lo = X.inf;
  if (!In(std::sin(X.inf), Yw)) {
    FirstCrossing(X.inf, a1, a2, lo);
  }
  if (lo > X.sup) {
    X = interval();
    return;
  }
  double hi = X.sup;
  if (!In(std::sin(X.sup), Yw)) {
    LastCrossing(X.sup, a1, a2, hi);
  }
  X = X & interval(lo, hi);
}

void Ccos(interval& Y, interval& X, int dir) {
  if (dir == 1) {
    Y = Y & Cos(X);
    return;
  }
  if (dir != -1) {
    return;
  }
  interval P = X + interval(HALF_PI);
  Csin(Y, P, -1);
  X = X & (P - interval(HALF_PI));
}

void Cplus(interval& Z, interval& X, interval& Y, int dir) {
  if (dir == 1) {
    Z = Z & (X + Y);
    return;
  }
  if (dir != -1) {
    return;
  }
  X = X & (Z - Y);
  Y = Y & (Z - X);
}

}  // namespace ordavex
