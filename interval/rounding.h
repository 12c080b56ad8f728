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
};

// Outward rounding without switching the processor's rounding mode: each bound computed to
// nearest is moved one double outwards. An IEEE operation rounded to nearest lies within half an
// ulp of the exact result, so the neighbour on the outer side is a bound of it; an exact result is
// widened by one ulp needlessly, which is the price of not testing exactness.
struct RoundOutward {
  static constexpr bool kRigorous = true;
  // Ulps by which a result of sin, cos, asin or acos is widened. The GNU C Library manual,
  // section "Known Maximum Errors in Math Functions", gives at most 1 ulp for these functions in
  // double on x86_64 (round to nearest, the only mode used here); four ulps leave a margin for
  // errors the library's test suite has not met, and for how an ulp is counted near a power of 2.
  static constexpr int kLibmUlps = 4;

  static constexpr double Down(double x) { return NextDown(x); }
  static constexpr double Up(double x) { return NextUp(x); }
  static constexpr double LibmDown(double x) {
    for (int i = 0; i < kLibmUlps; ++i) {
      x = NextDown(x);
    }
    return x;
  }
  static constexpr double LibmUp(double x) {
    for (int i = 0; i < kLibmUlps; ++i) {
      x = NextUp(x);
    }
    return x;
  }
  // A decimal constant of the model (a measurement error, the process noise) is read as the
  // double nearest to it, within half an ulp: its two neighbours enclose the decimal.
  static constexpr double DecimalDown(double x) { return NextDown(x); }
  static constexpr double DecimalUp(double x) { return NextUp(x); }
};

}  // namespace ordavex
