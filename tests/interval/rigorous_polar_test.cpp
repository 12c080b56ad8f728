// The rigorous policy's square, square root, sinc and angles of a box against MPFR at 256 bits:
// the result must hold the exact value at every point tried (the ends, the corners, random points
// inside) and stay within a few ulps of it.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <random>

#include "interval/interval.h"
#include "interval/rounding.h"
#include "interval/trigonometry.h"

namespace ordavex {
namespace {

using R = RoundOutward;

class Exact {
 public:
  explicit Exact(double x = 0) {
    mpfr_init2(v_, 256);
    mpfr_set_d(v_, x, MPFR_RNDN);
  }
  ~Exact() { mpfr_clear(v_); }
  Exact(const Exact&) = delete;
  Exact& operator=(const Exact&) = delete;
  mpfr_ptr get() { return v_; }
  // Whether the exact value lies in [lo, hi].
  bool In(const interval& I) const {
    return !I.isEmpty && mpfr_cmp_d(v_, I.inf) >= 0 && mpfr_cmp_d(v_, I.sup) <= 0;
  }
  double Nearest() const { return mpfr_get_d(v_, MPFR_RNDN); }

 private:
  mpfr_t v_;
};

double Random(std::mt19937_64& gen, double lo, double hi) {
  return std::uniform_real_distribution<double>(lo, hi)(gen);
}

TEST(RigorousPolar, SquareAndSquareRootEncloseTheExactImages) {
  std::mt19937_64 gen(11);
  for (int i = 0; i < 20000; ++i) {
    const double a = Random(gen, -1e3, 1e3) * std::pow(10.0, Random(gen, -8, 8) / 2);
    const double b = a + std::fabs(Random(gen, 0, 1e3));
    const interval X(a, b);
    const interval S = Sqr<R>(X);
    for (double x : {a, b, 0.5 * (a + b)}) {
      if (x < a || x > b) {
        continue;
      }
      Exact e(x);
      mpfr_sqr(e.get(), e.get(), MPFR_RNDN);
      ASSERT_TRUE(e.In(S)) << a << " " << b << " at " << x;
      if (x >= 0) {
        Exact r(x);
        mpfr_sqrt(r.get(), r.get(), MPFR_RNDN);
        ASSERT_TRUE(r.In(Sqrt<R>(X))) << a << " " << b << " at " << x;
      }
    }
    if (a <= 0 && b >= 0) {
      ASSERT_EQ(S.inf, 0.0);
    }
  }
  EXPECT_TRUE(Sqrt<R>(interval(-2, -1)).isEmpty);
  EXPECT_EQ(Sqrt<R>(interval(-2, 4)).inf, 0.0);
}

TEST(RigorousPolar, SincEnclosesTheExactValues) {
  std::mt19937_64 gen(12);
  for (int i = 0; i < 20000; ++i) {
    // Around 0 (the series), up to a few turns, points and narrow and wide intervals.
    const double scale = std::pow(10.0, Random(gen, -9, 1.3));
    const double a = Random(gen, -1, 1) * scale;
    const double width = i % 3 == 0 ? 0.0 : std::fabs(Random(gen, 0, 1)) * scale;
    const interval X(a, a + width);
    const interval S = Sinc<R>(X);
    for (int k = 0; k < 5; ++k) {
      const double x = k == 0 ? X.inf : (k == 1 ? X.sup : Random(gen, X.inf, X.sup));
      Exact e(x);
      if (x == 0) {
        mpfr_set_d(e.get(), 1.0, MPFR_RNDN);
      } else {
        Exact s(x);
        mpfr_sin(s.get(), s.get(), MPFR_RNDN);
        mpfr_div(e.get(), s.get(), e.get(), MPFR_RNDN);
      }
      ASSERT_TRUE(e.In(S)) << X.inf << " " << X.sup << " at " << x;
      if (width == 0.0) {
        ASSERT_LE(S.sup - S.inf, 1e-14 * std::fabs(e.Nearest()) + 1e-300);
      }
    }
  }
}

TEST(RigorousPolar, AnglesOfABoxHoldTheExactAngleOfEachOfItsPoints) {
  std::mt19937_64 gen(13);
  for (int i = 0; i < 20000; ++i) {
    const double scale = std::pow(10.0, Random(gen, -6, 6));
    const double x0 = Random(gen, -1, 1) * scale;
    const double y0 = Random(gen, -1, 1) * scale;
    const interval X(x0, x0 + (i % 4 == 0 ? 0.0 : Random(gen, 0, 0.5) * scale));
    const interval Y(y0, y0 + (i % 5 == 0 ? 0.0 : Random(gen, 0, 0.5) * scale));
    const interval A = Arg<R>(X, Y);
    ASSERT_FALSE(A.isEmpty);
    ASSERT_LT(A.sup - A.inf, 2 * M_PI + 1e-9);
    const bool origin = X.inf <= 0 && X.sup >= 0 && Y.inf <= 0 && Y.sup >= 0;
    for (int k = 0; k < 6; ++k) {
      const double x = k < 4 ? (k % 2 == 0 ? X.inf : X.sup) : Random(gen, X.inf, X.sup);
      const double y = k < 4 ? (k < 2 ? Y.inf : Y.sup) : Random(gen, Y.inf, Y.sup);
      if (x == 0 && y == 0) {
        continue;
      }
      Exact e(y);
      Exact ex(x);
      mpfr_atan2(e.get(), e.get(), ex.get(), MPFR_RNDN);
      // The exact angle, or a whole turn away from it, lies in A.
      Exact turn(0);
      mpfr_const_pi(turn.get(), MPFR_RNDN);
      mpfr_mul_2ui(turn.get(), turn.get(), 1, MPFR_RNDN);
      bool found = e.In(A);
      for (int n = 0; n < 2 && !found; ++n) {
        mpfr_add(e.get(), e.get(), turn.get(), MPFR_RNDN);
        found = e.In(A);
      }
      ASSERT_TRUE(found) << "[" << X.inf << ", " << X.sup << "] x [" << Y.inf << ", " << Y.sup
                         << "] at (" << x << ", " << y << ")";
    }
    if (!origin && X.inf == X.sup && Y.inf == Y.sup) {
      // A point: a few ulps wide.
      ASSERT_LT(A.sup - A.inf, 1e-13);
    }
  }
}

TEST(RigorousPolar, SinCosEnclosesBothExactImagesAndItsSineIsSin) {
  std::mt19937_64 gen(14);
  for (int i = 0; i < 20000; ++i) {
    const double a = Random(gen, -40, 40) * (i % 7 == 0 ? 1e4 : 1.0);
    const double width = i % 4 == 0 ? 0.0 : Random(gen, 0, i % 3 == 0 ? 8.0 : 0.5);
    const interval X(a, a + width);
    interval S;
    interval C;
    SinCos<R>(X, S, C);
    const interval sin = Sin<R>(X);
    ASSERT_EQ(S.inf, sin.inf);
    ASSERT_EQ(S.sup, sin.sup);
    interval refS;
    interval refC;
    SinCos<RoundNearest>(X, refS, refC);
    ASSERT_EQ(refS.inf, Sin<RoundNearest>(X).inf);
    for (int k = 0; k < 5; ++k) {
      const double x = k == 0 ? X.inf : (k == 1 ? X.sup : Random(gen, X.inf, X.sup));
      Exact s(x);
      Exact c(x);
      mpfr_sin(s.get(), s.get(), MPFR_RNDN);
      mpfr_cos(c.get(), c.get(), MPFR_RNDN);
      ASSERT_TRUE(s.In(S)) << X.inf << " " << X.sup << " at " << x;
      ASSERT_TRUE(c.In(C)) << X.inf << " " << X.sup << " at " << x;
      // The reference reduces by the double 2 pi: off by about 2.4e-16 per turn.
      const double slack = 1e-15 * (1 + std::fabs(x));
      ASSERT_TRUE(refC.inf - slack <= c.Nearest() && c.Nearest() <= refC.sup + slack) << x;
    }
  }
  interval S;
  interval C;
  SinCos<R>(interval(), S, C);
  EXPECT_TRUE(S.isEmpty && C.isEmpty);
}

TEST(IntervalPolar, ReferenceValuesOfThePointForms) {
  EXPECT_EQ(Sinc<RoundNearest>(interval(0.0)).inf, 1.0);
  EXPECT_DOUBLE_EQ(Sinc<RoundNearest>(interval(2.0)).inf, std::sin(2.0) / 2.0);
  EXPECT_DOUBLE_EQ(Arg<RoundNearest>(interval(-1.0), interval(1.0)).inf, 0.75 * M_PI);
  EXPECT_DOUBLE_EQ(Arg<RoundNearest>(interval(0.0), interval(-2.0)).sup, -0.5 * M_PI);
  // Just below the negative x axis: pi, up to a whole turn.
  EXPECT_NEAR(
      std::remainder(Arg<RoundNearest>(interval(-3.0), interval(-1e-300)).inf - M_PI, 2 * M_PI),
      0.0, 1e-15);
  const interval whole = Arg<RoundNearest>(interval(-1, 1), interval(-1, 1));
  EXPECT_EQ(whole.inf, -PI);
  EXPECT_EQ(whole.sup, PI);
  EXPECT_TRUE(Arg<RoundNearest>(interval(), interval(1.0)).isEmpty);
  const interval s = Sqr<RoundNearest>(interval(-3, 2));
  EXPECT_EQ(s.inf, 0.0);
  EXPECT_EQ(s.sup, 9.0);
}

}  // namespace
}  // namespace ordavex
