#pragma once

namespace ordavex {

// Closed real interval [inf, sup] with an explicit emptiness flag. Plain double arithmetic with
// rounding to nearest: no bound is ever rounded outwards.
struct interval {
  double inf = -999.0;
  double sup = -999.0;
  bool isEmpty = true;

  // The empty interval; by convention its stored bounds are both -999.
  constexpr interval() = default;
  // The point interval [x, x].
  constexpr explicit interval(double x) : inf(x), sup(x), isEmpty(false) {}
  // [a, b] if a < b, otherwise [b, a]; never empty.
  constexpr interval(double a, double b) : inf(a < b ? a : b), sup(a < b ? b : a), isEmpty(false) {}
};

interval operator+(const interval& a, const interval& b);
interval operator-(const interval& a);
interval operator-(const interval& a, const interval& b);
interval operator*(double x, const interval& a);
interval operator*(const interval& a, const interval& b);
// [-inf, +inf] when b contains 0 (b.inf <= 0 <= b.sup), whatever a is, unless a is empty.
interval operator/(const interval& a, const interval& b);
// Intersection; two intervals that only touch meet in a non-empty point interval.
interval operator&(const interval& a, const interval& b);
// Hull (smallest enclosing interval, not the union).
interval operator|(const interval& a, const interval& b);

// sup - inf; -1 if a is empty.
double Width(const interval& a);
// (inf + sup) * 0.5; +infinity if a is empty.
double Center(const interval& a);
// [inf - eps, sup + eps] with the emptiness flag of a kept (an empty a stays empty).
interval Inflate(const interval& a, double eps);
// True when a is non-empty and x lies in Inflate(a, 1e-6).
bool In(double x, const interval& a);

}  // namespace ordavex
