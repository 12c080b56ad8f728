#include "interval/interval.h"

#include <limits>

namespace ordavex {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Sign class of a non-empty interval, tested in this order: non-negative, non-positive,
// straddling zero.
enum class Sign { kPositive, kNegative, kMixed };

Sign Classify(const interval& a) {
  if (a.inf >= 0) {
    return Sign::kPositive;
  }
  if (a.sup <= 0) {
    return Sign::kNegative;
  }
  return Sign::kMixed;
}

}  // namespace

interval operator+(const interval& a, const interval& b) {
  if (a.isEmpty || b.isEmpty) {
    return interval();
  }
  return interval(a.inf + b.inf, a.sup + b.sup);
}

interval operator-(const interval& a) {
  if (a.isEmpty) {
    return interval();
  }
  return interval(-a.sup, -a.inf);
}

interval operator-(const interval& a, const interval& b) {
  if (a.isEmpty || b.isEmpty) {
    return interval();
  }
  return a + (-b);
}

interval operator*(double x, const interval& a) {
  if (a.isEmpty) {
    return interval();
  }
  return interval(x * a.inf, x * a.sup);
}

interval operator*(const interval& a, const interval& b) {
  if (a.isEmpty || b.isEmpty) {
    return interval();
  }
  const double a1 = a.inf;
  const double a2 = a.sup;
  const double b1 = b.inf;
  const double b2 = b.sup;
  const Sign sa = Classify(a);
  const Sign sb = Classify(b);
  switch (sa) {
    case Sign::kPositive:
      switch (sb) {
        case Sign::kPositive:
          return interval(a1 * b1, a2 * b2);
        case Sign::kMixed:
          return interval(a2 * b1, a2 * b2);
        case Sign::kNegative:
          return interval(a2 * b1, a1 * b2);
      }
      break;
    case Sign::kNegative:
      switch (sb) {
        case Sign::kPositive:
          return interval(a1 * b2, a2 * b1);
        case Sign::kMixed:
          return interval(a1 * b2, a1 * b1);
        case Sign::kNegative:
          return interval(a2 * b2, a1 * b1);
      }
      break;
    case Sign::kMixed:
      switch (sb) {
        case Sign::kPositive:
          return interval(a1 * b2, a2 * b2);
        case Sign::kMixed: {
          const double p = a1 * b2;
          const double q = a2 * b1;
          const double r = a1 * b1;
          const double s = a2 * b2;
          return interval(q < p ? q : p, r < s ? s : r);
        }
        case Sign::kNegative:
          return interval(a2 * b1, a1 * b1);
      }
      break;
  }
  return interval();  // not reached: every sign pair is handled above
}

interval operator/(const interval& a, const interval& b) {
  if (a.isEmpty || b.isEmpty) {
    return interval();
  }
  const double a1 = a.inf;
  const double a2 = a.sup;
  const double b1 = b.inf;
  const double b2 = b.sup;
  if (b1 > 0) {
    if (a1 >= 0) {
      return interval(a1 / b2, a2 / b1);
    }
    if (a2 >= 0) {
      return interval(a1 / b1, a2 / b1);
    }
    return interval(a1 / b1, a2 / b2);
  }
  if (b2 >= 0) {
    // The divisor contains zero (possibly as a bound): the quotient is the whole line.
    return interval(-kInfinity, kInfinity);
  }
  if (a1 >= 0) {
    return interval(a2 / b2, a1 / b1);
  }
  if (a2 >= 0) {
    return interval(a2 / b2, a1 / b2);
  }
  return interval(a2 / b1, a1 / b2);
}

interval operator&(const interval& a, const interval& b) {
  if (a.isEmpty || b.isEmpty || a.inf > b.sup || b.inf > a.sup) {
    return interval();
  }
  const double lo = a.inf > b.inf ? a.inf : b.inf;
  const double hi = a.sup >= b.sup ? b.sup : a.sup;
  return interval(lo, hi);
}

interval operator|(const interval& a, const interval& b) {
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

double Width(const interval& a) {
  if (a.isEmpty) {
    return -1.0;
  }
  return a.sup - a.inf;
}

double Center(const interval& a) {
  if (a.isEmpty) {
    return kInfinity;
  }
  return (a.inf + a.sup) * 0.5;
}

interval Inflate(const interval& a, double eps) {
  interval r(a.inf - eps, a.sup + eps);
  r.isEmpty = a.isEmpty;
  return r;
}

bool In(double x, const interval& a) {
  if (a.isEmpty) {
    return false;
  }
  return a.inf - 1e-6 <= x && x <= a.sup + 1e-6;
}

}  // namespace ordavex
