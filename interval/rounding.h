#pragma once

#include <bit>
#include <cstdint>
#include <limits>

namespace ordavex {

// Which arithmetic an estimator runs with: the reference rounds every bound to nearest (the
// reproducible results of the shipped programs); the rigorous one rounds every bound outwards, so
// that each interval encloses the exact result of its operation on its exact operands.
enum class Arithmetic { kReference, kRigorous };

// The neighbours of x among the doubles. NextUp(+inf) is +inf and NextDown(-inf) is -inf; a NaN
// stays NaN. NextUp(-0) and NextUp(+0) are the smallest positive subnormal.
constexpr double NextUp(double x) {
  if (x != x || x == std::numeric_limits<double>::infinity()) {
    return x;
  }
  if (x == 0) {
    return std::numeric_limits<double>::denorm_min();
  }
  const auto bits = std::bit_cast<std::uint64_t>(x);
  return std::bit_cast<double>(x > 0 ? bits + 1 : bits - 1);
}

constexpr double NextDown(double x) {
  return -NextUp(-x);
}

// The rounding policies of the interval operations. A policy says how a bound computed in double
// is rounded: Down for a lower bound, Up for an upper bound, and how the results of the maths
// library and the constants of pi are widened. The interval algorithms are written once, over a
// policy (interval/arithmetic.h, interval/trigonometry.h).

// Round to nearest: every operation is the plain double operation and every constant its double.
// This is the reference arithmetic, bit for bit.
struct RoundNearest {
  static constexpr bool kRigorous = false;
  static constexpr double Down(double x) { return x; }
  static constexpr double Up(double x) { return x; }
  static constexpr double LibmDown(double x) { return x; }
  static constexpr double LibmUp(double x) { return x; }
  // The double nearest a decimal constant of the model, unchanged.
  static constexpr double DecimalDown(double x) { return x; }
  static constexpr double DecimalUp(double x) { return x; }
  // The plain product of two bounds: 0 times an infinite bound is NaN, as the reference has
  // always computed it.
  static constexpr double Product(double x, double y) { return x * y; }
};

// Outward rounding without switching the processor's rounding mode: each bound computed to
// nearest is moved outwards by at least one double. An IEEE operation rounded to nearest lies
// within half an ulp of the exact result, so the neighbour on the outer side bounds it; an exact
// result is widened needlessly, which is the price of not testing exactness. The step is taken
// without branches on the sign, as r + (phi |r| + eta) with phi = 2^-53 (1 + 2^-52) and eta the
// smallest subnormal, all rounded to nearest: S. M. Rump, P. Zimmermann, S. Boldo and
// G. Melquiond, "Computing predecessor and successor in rounding to nearest", BIT Numerical
// Mathematics 49 (2009), show that this is the successor of r, or the one after it. An infinite
// result of a finite computation stands for a finite exact value beyond the largest double, so
// its inner bound is that largest double.
struct RoundOutward {
  static constexpr bool kRigorous = true;

  static constexpr double Magnitude(double x) { return x < 0 ? -x : x; }
  static constexpr double kStep = 0x1p-53 * (1 + 0x1p-52);
  static constexpr double kTiny = std::numeric_limits<double>::denorm_min();
  static constexpr double kLargest = std::numeric_limits<double>::max();
  static constexpr double kInfinity = std::numeric_limits<double>::infinity();

  static constexpr double Down(double x) {
    return x == kInfinity ? kLargest : x - (kStep * Magnitude(x) + kTiny);
  }
  static constexpr double Up(double x) {
    return x == -kInfinity ? -kLargest : x + (kStep * Magnitude(x) + kTiny);
  }

  // A result of sin, cos, asin or acos is widened by at least 4 and less than 8 ulps. The GNU C
  // Library manual, section "Known Maximum Errors in Math Functions", gives at most 1 ulp for
  // these functions in double on x86_64 (round to nearest, the only mode used here); the rest is
  // a margin for errors the library's test suite has not met, and for how an ulp is counted near
  // a power of 2.
  static constexpr double kLibmStep = 0x1p-50;
  static constexpr double LibmDown(double x) { return x - (kLibmStep * Magnitude(x) + 4 * kTiny); }
  static constexpr double LibmUp(double x) { return x + (kLibmStep * Magnitude(x) + 4 * kTiny); }

  // A decimal constant of the model (a measurement error, the process noise) is read as the
  // double nearest to it, within half an ulp: its two neighbours enclose the decimal.
  static constexpr double DecimalDown(double x) { return NextDown(x); }
  static constexpr double DecimalUp(double x) { return NextUp(x); }

  // The product of two bounds, where a bound 0 times an infinite bound contributes 0 (IEEE 1788):
  // the set [0, 0] times [1, +inf] is {0}, and the sign tables only pair an infinite bound with a
  // zero one where the zero is attained. Bounds are never NaN, so a NaN product is exactly 0 times
  // an infinity; one test instead of two keeps the common case cheap.
  static constexpr double Product(double x, double y) {
    const double p = x * y;
    return p == p ? p : 0.0;
  }
};

}  // namespace ordavex
