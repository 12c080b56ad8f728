#pragma once

#include <cmath>
#include <limits>

#include "interval/rounding.h"

namespace ordavex {

// Closed real interval [inf, sup] with an explicit emptiness flag. The reference operations
// (the operators below) are plain double arithmetic with rounding to nearest: no bound is ever
// rounded outwards. The same operations over RoundOutward enclose the exact result.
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

// The operations over a rounding policy R (RoundNearest: the reference bits; RoundOutward: an
// enclosure of the exact result). Each follows the reference operation's case table, with every
// computed lower bound rounded by R::Down and every upper bound by R::Up.

// a + b; empty if a or b is empty.
template <class R>
constexpr interval Add(const interval& a, const interval& b) {
  if (a.isEmpty || b.isEmpty) {
    return interval();
  }
  return interval(R::Down(a.inf + b.inf), R::Up(a.sup + b.sup));
}

// -a (exact in either policy); empty if a is empty.
constexpr interval Negate(const interval& a) {
  if (a.isEmpty) {
    return interval();
  }
  return interval(-a.sup, -a.inf);
}

// a - b, computed as a + (-b); empty if a or b is empty.
template <class R>
constexpr interval Sub(const interval& a, const interval& b) {
  if (a.isEmpty || b.isEmpty) {
    return interval();
  }
  return Add<R>(a, Negate(b));
}

// x a; empty if a is empty. In the rigorous policy 0 times an infinite bound contributes 0.
template <class R>
constexpr interval Scale(double x, const interval& a) {
  if (a.isEmpty) {
    return interval();
  }
  if constexpr (R::kRigorous) {
    const double p = R::Product(x, a.inf);
    const double q = R::Product(x, a.sup);
    return interval(R::Down(p < q ? p : q), R::Up(p < q ? q : p));
  } else {
    return interval(x * a.inf, x * a.sup);
  }
}

// The product of two computed doubles as an interval: [x y, x y] rounded to nearest, or its
// outward enclosure.
template <class R>
constexpr interval Times(double x, double y) {
  if constexpr (R::kRigorous) {
    const double p = R::Product(x, y);
    return interval(R::Down(p), R::Up(p));
  } else {
    return interval(x * y);
  }
}

// The interval between two decimal constants of the model, each read as its nearest double
// (enclosed in the rigorous policy).
template <class R>
constexpr interval Decimal(double lo, double hi) {
  return interval(R::DecimalDown(lo), R::DecimalUp(hi));
}

// a b; empty if a or b is empty. A bound 0 times an infinite bound ([0, 0] [1, +inf], say) is
// NaN in the reference, whose constructor then orders a NaN bound arbitrarily; in the rigorous
// policy it contributes 0, so that every product has ordered bounds that enclose the exact set.
template <class R>
[[gnu::always_inline]] constexpr interval Mul(const interval& a, const interval& b) {
  if (a.isEmpty || b.isEmpty) {
    return interval();
  }
  const double a1 = a.inf;
  const double a2 = a.sup;
  const double b1 = b.inf;
  const double b2 = b.sup;
  // Sign classes, tested in this order: non-negative, non-positive, straddling zero.
  if (a1 >= 0) {
    if (b1 >= 0) {
      return interval(R::Down(R::Product(a1, b1)), R::Up(R::Product(a2, b2)));
    }
    if (b2 <= 0) {
      return interval(R::Down(R::Product(a2, b1)), R::Up(R::Product(a1, b2)));
    }
    return interval(R::Down(R::Product(a2, b1)), R::Up(R::Product(a2, b2)));
  }
  if (a2 <= 0) {
    if (b1 >= 0) {
      return interval(R::Down(R::Product(a1, b2)), R::Up(R::Product(a2, b1)));
    }
    if (b2 <= 0) {
      return interval(R::Down(R::Product(a2, b2)), R::Up(R::Product(a1, b1)));
    }
    return interval(R::Down(R::Product(a1, b2)), R::Up(R::Product(a1, b1)));
  }
  if (b1 >= 0) {
    return interval(R::Down(R::Product(a1, b2)), R::Up(R::Product(a2, b2)));
  }
  if (b2 <= 0) {
    return interval(R::Down(R::Product(a2, b1)), R::Up(R::Product(a1, b1)));
  }
  // Both straddle zero: no bound is 0, so no product is 0 times an infinity.
  const double p = a1 * b2;
  const double q = a2 * b1;
  const double r = a1 * b1;
  const double s = a2 * b2;
  return interval(R::Down(q < p ? q : p), R::Up(r < s ? s : r));
}

// a / b; empty if a or b is empty; [-inf, +inf] when b contains 0 (b.inf <= 0 <= b.sup),
// whatever a is. Otherwise each quotient divides by a non-zero bound and pairs an infinite bound
// only with a finite one, so no bound is NaN in either policy.
template <class R>
constexpr interval Div(const interval& a, const interval& b) {
  if (a.isEmpty || b.isEmpty) {
    return interval();
  }
  const double a1 = a.inf;
  const double a2 = a.sup;
  const double b1 = b.inf;
  const double b2 = b.sup;
  if (b1 > 0) {
    if (a1 >= 0) {
      return interval(R::Down(a1 / b2), R::Up(a2 / b1));
    }
    if (a2 >= 0) {
      return interval(R::Down(a1 / b1), R::Up(a2 / b1));
    }
    return interval(R::Down(a1 / b1), R::Up(a2 / b2));
  }
  if (b2 >= 0) {
    // The divisor contains zero (possibly as a bound): the quotient is the whole line.
    return interval(-std::numeric_limits<double>::infinity(),
                    std::numeric_limits<double>::infinity());
  }
  if (a1 >= 0) {
    return interval(R::Down(a2 / b2), R::Up(a1 / b1));
  }
  if (a2 >= 0) {
    return interval(R::Down(a2 / b2), R::Up(a1 / b2));
  }
  return interval(R::Down(a2 / b1), R::Up(a1 / b2));
}

// a² (never below 0, unlike a * a for an a that holds 0); empty if a is empty.
template <class R>
constexpr interval Sqr(const interval& a) {
  if (a.isEmpty) {
    return interval();
  }
  if (a.inf >= 0) {
    return interval(R::Down(a.inf * a.inf), R::Up(a.sup * a.sup));
  }
  if (a.sup <= 0) {
    return interval(R::Down(a.sup * a.sup), R::Up(a.inf * a.inf));
  }
  const double lo = a.inf * a.inf;
  const double hi = a.sup * a.sup;
  return interval(0.0, R::Up(lo < hi ? hi : lo));
}

// The square roots of the non-negative part of a; empty if a is empty or below 0. The square root
// is correctly rounded, so the policy's one step outwards encloses it.
template <class R>
interval Sqrt(const interval& a) {
  if (a.isEmpty || a.sup < 0) {
    return interval();
  }
  const double lo = a.inf > 0 ? R::Down(std::sqrt(a.inf)) : 0.0;
  return interval(lo > 0 ? lo : 0.0, R::Up(std::sqrt(a.sup)));
}

// [inf - eps, sup + eps] with the emptiness flag of a kept (an empty a stays empty).
template <class R>
constexpr interval Inflate(const interval& a, double eps) {
  interval r(R::Down(a.inf - eps), R::Up(a.sup + eps));
  r.isEmpty = a.isEmpty;
  return r;
}

// The reference operations.
constexpr interval operator+(const interval& a, const interval& b) {
  return Add<RoundNearest>(a, b);
}
constexpr interval operator-(const interval& a) {
  return Negate(a);
}
constexpr interval operator-(const interval& a, const interval& b) {
  return Sub<RoundNearest>(a, b);
}
constexpr interval operator*(double x, const interval& a) {
  return Scale<RoundNearest>(x, a);
}
constexpr interval operator*(const interval& a, const interval& b) {
  return Mul<RoundNearest>(a, b);
}
// [-inf, +inf] when b contains 0 (b.inf <= 0 <= b.sup), whatever a is, unless a is empty.
constexpr interval operator/(const interval& a, const interval& b) {
  return Div<RoundNearest>(a, b);
}

// Intersection (exact in either policy); two intervals that only touch meet in a non-empty point
// interval.
constexpr interval operator&(const interval& a, const interval& b) {
  if (a.isEmpty || b.isEmpty || a.inf > b.sup || b.inf > a.sup) {
    return interval();
  }
  const double lo = a.inf > b.inf ? a.inf : b.inf;
  const double hi = a.sup >= b.sup ? b.sup : a.sup;
  return interval(lo, hi);
}

// Hull (smallest enclosing interval, not the union; exact in either policy).
constexpr interval operator|(const interval& a, const interval& b) {
  if (a.isEmpty) {
    return b;
  }
  if (b.isEmpty) {
    return a;
  }
  const double lo = b.inf < a.inf ? b.inf : a.inf;
  const double hi = b.sup > a.sup ? b.sup : a.sup;
  return interval(lo, hi);
}

// sup - inf; -1 if a is empty.
constexpr double Width(const interval& a) {
  if (a.isEmpty) {
    return -1.0;
  }
  return a.sup - a.inf;
}

// (inf + sup) * 0.5; +infinity if a is empty.
constexpr double Center(const interval& a) {
  if (a.isEmpty) {
    return std::numeric_limits<double>::infinity();
  }
  return (a.inf + a.sup) * 0.5;
}

// [inf - eps, sup + eps] with the emptiness flag of a kept (an empty a stays empty).
constexpr interval Inflate(const interval& a, double eps) {
  return Inflate<RoundNearest>(a, eps);
}

// True when a is non-empty and x lies in Inflate(a, 1e-6).
constexpr bool In(double x, const interval& a) {
  if (a.isEmpty) {
    return false;
  }
  return a.inf - 1e-6 <= x && x <= a.sup + 1e-6;
}

}  // namespace ordavex
