// The rigorous policy against exact arithmetic: every operation's result over RoundOutward must
// contain the exact image of its exact operands, computed with MPFR at 256 bits (bounds rounded
// outwards there too), and be at most a few ulps wider. Special values first, then random
// operands of every magnitude.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "interval/interval.h"
#include "interval/rounding.h"
#include "interval/trigonometry.h"

namespace ordavex {
namespace {

using R = RoundOutward;
constexpr mpfr_prec_t kBits = 256;
constexpr int kRandomCases = 100000;
constexpr double kInf = std::numeric_limits<double>::infinity();

// A 256-bit number.
class Big {
 public:
  Big() { mpfr_init2(v_, kBits); }
  explicit Big(double x) : Big() { mpfr_set_d(v_, x, MPFR_RNDN); }  // exact
  Big(const Big& o) : Big() { mpfr_set(v_, o.v_, MPFR_RNDN); }
  Big& operator=(const Big& o) {
    mpfr_set(v_, o.v_, MPFR_RNDN);
    return *this;
  }
  ~Big() { mpfr_clear(v_); }
  mpfr_ptr get() { return v_; }
  mpfr_srcptr get() const { return v_; }
  double Down() const { return mpfr_get_d(v_, MPFR_RNDD); }
  double Up() const { return mpfr_get_d(v_, MPFR_RNDU); }

 private:
  mpfr_t v_;
};

bool operator<(const Big& a, const Big& b) {
  return mpfr_less_p(a.get(), b.get()) != 0;
}
bool operator<=(const Big& a, const Big& b) {
  return mpfr_lessequal_p(a.get(), b.get()) != 0;
}
const Big& Min(const Big& a, const Big& b) {
  return b < a ? b : a;
}
const Big& Max(const Big& a, const Big& b) {
  return a < b ? b : a;
}

// Results of binary operations rounded down or up (rounding only beyond 256 bits).
Big Op(int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t), const Big& a, const Big& b,
       mpfr_rnd_t rnd) {
  Big r;
  f(r.get(), a.get(), b.get(), rnd);
  return r;
}
Big Fn(int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t), const Big& a, mpfr_rnd_t rnd) {
  Big r;
  f(r.get(), a.get(), rnd);
  return r;
}
Big Pi(mpfr_rnd_t rnd) {
  Big r;
  mpfr_const_pi(r.get(), rnd);
  return r;
}

// An exact image [lo, hi] (lo rounded down, hi up), or the empty set.
struct Image {
  bool empty = false;
  Big lo;
  Big hi;
};

std::string Show(double x) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%a", x);
  return buffer;
}

std::string Show(const interval& a) {
  if (a.isEmpty) {
    return "empty";
  }
  std::ostringstream out;
  out << '[' << Show(a.inf) << ", " << Show(a.sup) << ']';
  return out.str();
}

// The distance from x to its next double away from zero: the ulp there.
double Ulp(double x) {
  const double a = std::fabs(x);
  return std::isfinite(a) ? NextUp(a) - a : 0;
}

// r contains the image, and is wider by at most `ulps` ulps of each exact bound plus `slack`.
::testing::AssertionResult Encloses(const interval& r, const Image& exact, int ulps,
                                    double slack = 0) {
  if (exact.empty) {
    return ::testing::AssertionSuccess();
  }
  const double lo = exact.lo.Down();
  const double hi = exact.hi.Up();
  if (r.isEmpty) {
    return ::testing::AssertionFailure()
           << "empty result, exact [" << Show(lo) << ", " << Show(hi) << "]";
  }
  // Compared in 256 bits: a double bound below the exact lower bound.
  if (!(Big(r.inf) <= exact.lo) || !(exact.hi <= Big(r.sup))) {
    return ::testing::AssertionFailure()
           << "result " << Show(r) << " misses the exact [" << Show(lo) << ", " << Show(hi) << "]";
  }
  const double loTolerance = ulps * Ulp(lo) + slack;
  const double hiTolerance = ulps * Ulp(hi) + slack;
  if ((std::isfinite(lo) && lo - r.inf > loTolerance) ||
      (std::isfinite(hi) && r.sup - hi > hiTolerance)) {
    return ::testing::AssertionFailure()
           << "result " << Show(r) << " is wider than " << ulps << " ulps beyond the exact ["
           << Show(lo) << ", " << Show(hi) << "]";
  }
  return ::testing::AssertionSuccess();
}

// Operands: special values, then doubles of every magnitude.
class Operands {
 public:
  explicit Operands(unsigned seed) : rng_(seed) {}

  double Any() {
    switch (rng_() % 6) {
      case 0: {
        static constexpr double kSpecial[] = {0.0,
                                              -0.0,
                                              1.0,
                                              -1.0,
                                              std::numeric_limits<double>::denorm_min(),
                                              -std::numeric_limits<double>::denorm_min(),
                                              std::numeric_limits<double>::min(),
                                              std::numeric_limits<double>::max(),
                                              -std::numeric_limits<double>::max(),
                                              0.1,
                                              1e-5,
                                              PI};
        return kSpecial[rng_() % std::size(kSpecial)];
      }
      case 1:
      case 2:
        return std::uniform_real_distribution<double>(-10, 10)(rng_);
      default: {
        // Random sign, exponent and mantissa, subnormals included; no infinity or NaN.
        double x = 0;
        do {
          x = std::bit_cast<double>(static_cast<std::uint64_t>(rng_()));
        } while (!std::isfinite(x));
        return x;
      }
    }
  }

  // An interval with finite bounds: a point, one straddling zero, a narrow or a wide one.
  interval Interval() {
    const double a = Any();
    switch (rng_() % 4) {
      case 0:
        return interval(a);
      case 1:
        return interval(-std::fabs(Any()), std::fabs(Any()));
      case 2: {
        const double b = a + std::uniform_real_distribution<double>(0, 1e-3)(rng_) * a;
        return std::isfinite(b) ? interval(a, b) : interval(a);
      }
      default:
        return interval(a, Any());
    }
  }

  // An angle interval for the trigonometry: within 1e7 of zero (or far out), of every width up
  // to and beyond a period.
  interval Angle() {
    double centre = std::uniform_real_distribution<double>(-20, 20)(rng_);
    switch (rng_() % 8) {
      case 0:
        centre = std::uniform_real_distribution<double>(-1e7, 1e7)(rng_);
        break;
      case 1:  // near a multiple of pi / 2, where the extrema and zeros are
        centre = static_cast<double>(static_cast<int>(rng_() % 40) - 20) * HALF_PI +
                 std::uniform_real_distribution<double>(-1e-12, 1e-12)(rng_);
        break;
      default:
        break;
    }
    const double widths[] = {0.0, 1e-15, 1e-9, 1e-4, 0.1, 1.0, 3.0, 6.2, 6.3, 10.0};
    const double w =
        widths[rng_() % std::size(widths)] * std::uniform_real_distribution<double>(0.5, 1.0)(rng_);
    return interval(centre, centre + w);
  }

  // A band of sine values, some reaching beyond [-1, 1].
  interval Band() {
    std::uniform_real_distribution<double> u(-1.2, 1.2);
    const double a = u(rng_);
    switch (rng_() % 3) {
      case 0:
        return interval(a);
      case 1:
        return interval(a, a + std::uniform_real_distribution<double>(0, 0.05)(rng_));
      default:
        return interval(a, u(rng_));
    }
  }

 private:
  std::mt19937_64 rng_;
};

// The exact images of the arithmetic.

Image ExactAdd(const interval& a, const interval& b) {
  return {false, Op(mpfr_add, Big(a.inf), Big(b.inf), MPFR_RNDD),
          Op(mpfr_add, Big(a.sup), Big(b.sup), MPFR_RNDU)};
}

Image ExactSub(const interval& a, const interval& b) {
  return {false, Op(mpfr_sub, Big(a.inf), Big(b.sup), MPFR_RNDD),
          Op(mpfr_sub, Big(a.sup), Big(b.inf), MPFR_RNDU)};
}

Image ExactMul(const interval& a, const interval& b) {
  // Products of two doubles are exact in 256 bits.
  Big p[4] = {Op(mpfr_mul, Big(a.inf), Big(b.inf), MPFR_RNDN),
              Op(mpfr_mul, Big(a.inf), Big(b.sup), MPFR_RNDN),
              Op(mpfr_mul, Big(a.sup), Big(b.inf), MPFR_RNDN),
              Op(mpfr_mul, Big(a.sup), Big(b.sup), MPFR_RNDN)};
  return {false, Min(Min(p[0], p[1]), Min(p[2], p[3])), Max(Max(p[0], p[1]), Max(p[2], p[3]))};
}

Image ExactDiv(const interval& a, const interval& b) {
  if (b.inf <= 0 && 0 <= b.sup) {
    return {false, Big(-kInf), Big(kInf)};
  }
  Big lo[4];
  Big hi[4];
  const double as[2] = {a.inf, a.sup};
  const double bs[2] = {b.inf, b.sup};
  for (int i = 0; i < 4; ++i) {
    lo[i] = Op(mpfr_div, Big(as[i / 2]), Big(bs[i % 2]), MPFR_RNDD);
    hi[i] = Op(mpfr_div, Big(as[i / 2]), Big(bs[i % 2]), MPFR_RNDU);
  }
  return {false, Min(Min(lo[0], lo[1]), Min(lo[2], lo[3])),
          Max(Max(hi[0], hi[1]), Max(hi[2], hi[3]))};
}

// sin over [x1, x2] (x1 <= x2 in 256 bits): the end values, or -1 / 1 where a minimum or a
// maximum lies inside.
Image ExactSin(const Big& x1, const Big& x2) {
  Big twoPi = Pi(MPFR_RNDN);
  mpfr_mul_2ui(twoPi.get(), twoPi.get(), 1, MPFR_RNDN);
  Big halfPi = Pi(MPFR_RNDN);
  mpfr_div_2ui(halfPi.get(), halfPi.get(), 1, MPFR_RNDN);
  // Some point offset + 2 pi k lies in [x1, x2].
  const auto reaches = [&](const Big& offset) {
    Big first = Op(mpfr_sub, x1, offset, MPFR_RNDN);
    mpfr_div(first.get(), first.get(), twoPi.get(), MPFR_RNDN);
    mpfr_ceil(first.get(), first.get());
    Big last = Op(mpfr_sub, x2, offset, MPFR_RNDN);
    mpfr_div(last.get(), last.get(), twoPi.get(), MPFR_RNDN);
    mpfr_floor(last.get(), last.get());
    return first <= last;
  };
  Big minusHalfPi = halfPi;
  mpfr_neg(minusHalfPi.get(), minusHalfPi.get(), MPFR_RNDN);
  Image r;
  r.lo = reaches(minusHalfPi) ? Big(-1.0)
                              : Min(Fn(mpfr_sin, x1, MPFR_RNDD), Fn(mpfr_sin, x2, MPFR_RNDD));
  r.hi = reaches(halfPi) ? Big(1.0) : Max(Fn(mpfr_sin, x1, MPFR_RNDU), Fn(mpfr_sin, x2, MPFR_RNDU));
  return r;
}

// The backward sine over exact real numbers, as the algorithm defines it: the band Yw is Y & [-1,
// 1] widened by 1e-5 and clipped to [-1, 1]; an end of X is kept when its sine lies within 1e-6
// of Yw, and otherwise moves to the first (last) point where sin meets Yw. Rounded outwards, so
// that the rigorous result must contain it.
Image ExactCsinBackward(const Big& x1, const Big& x2, const interval& Y) {
  Image r;
  const interval Yc = Y & interval(-1.0, 1.0);
  if (Yc.isEmpty) {
    r.empty = true;
    return r;
  }
  Big w1 = Op(mpfr_sub, Big(Yc.inf), Big(1e-5), MPFR_RNDD);
  Big w2 = Op(mpfr_add, Big(Yc.sup), Big(1e-5), MPFR_RNDU);
  w1 = Max(w1, Big(-1.0));
  w2 = Min(w2, Big(1.0));
  const Big tolLo = Op(mpfr_sub, w1, Big(1e-6), MPFR_RNDN);
  const Big tolHi = Op(mpfr_add, w2, Big(1e-6), MPFR_RNDN);
  const auto kept = [&](const Big& x) {
    const Big s = Fn(mpfr_sin, x, MPFR_RNDN);
    return tolLo <= s && s <= tolHi;
  };
  const Big pi = Pi(MPFR_RNDN);
  Big twoPi = pi;
  mpfr_mul_2ui(twoPi.get(), twoPi.get(), 1, MPFR_RNDN);
  // The solutions of sin x = w: a + 2 pi k and (pi - a) + 2 pi k, a = asin w.
  const Big a[2] = {Fn(mpfr_asin, w1, MPFR_RNDN), Fn(mpfr_asin, w2, MPFR_RNDN)};
  const auto crossing = [&](const Big& x, bool first) {
    Big best(first ? kInf : -kInf);
    for (const Big& ai : a) {
      const Big offsets[2] = {ai, Op(mpfr_sub, pi, ai, MPFR_RNDN)};
      for (const Big& offset : offsets) {
        Big k = Op(mpfr_sub, x, offset, MPFR_RNDN);
        mpfr_div(k.get(), k.get(), twoPi.get(), MPFR_RNDN);
        if (first) {
          mpfr_ceil(k.get(), k.get());
        } else {
          mpfr_floor(k.get(), k.get());
        }
        Big c = Op(mpfr_mul, k, twoPi, MPFR_RNDN);
        mpfr_add(c.get(), c.get(), offset.get(), MPFR_RNDN);
        best = first ? Min(best, c) : Max(best, c);
      }
    }
    return best;
  };
  r.lo = kept(x1) ? x1 : crossing(x1, true);
  if (x2 < r.lo) {
    r.empty = true;
    return r;
  }
  r.hi = kept(x2) ? x2 : crossing(x2, false);
  r.lo = Max(r.lo, x1);
  r.hi = Min(r.hi, x2);
  return r;
}

Big HalfPiExact() {
  Big h = Pi(MPFR_RNDN);
  mpfr_div_2ui(h.get(), h.get(), 1, MPFR_RNDN);
  return h;
}

// The special operands every table starts with.
std::vector<interval> EdgeIntervals() {
  const double tiny = std::numeric_limits<double>::denorm_min();
  const double huge = std::numeric_limits<double>::max();
  return {interval(0.0),        interval(-0.0, 0.0),      interval(1.0),
          interval(-1.0, 1.0),  interval(-tiny, tiny),    interval(tiny, 2 * tiny),
          interval(0.1, 0.3),   interval(-huge, huge),    interval(huge / 2, huge),
          interval(-3.0, -2.0), interval(1e-300, 1e-200), interval(-1e300, 1e-300),
          interval(2.0, 3.0),   interval(1.0 / 3.0)};
}

std::vector<interval> EdgeAngles() {
  std::vector<interval> angles = {interval(0.0),
                                  interval(PI),
                                  interval(HALF_PI),
                                  interval(-HALF_PI),
                                  interval(0.0, PI),
                                  interval(0.0, TWO_PI),
                                  interval(-PI, PI),
                                  interval(HALF_PI - 1e-15, HALF_PI + 1e-15),
                                  interval(THREE_HALF_PI, THREE_HALF_PI + 1e-9),
                                  interval(PI - 1e-12, PI + 1e-12),
                                  interval(7.0, 8.0),
                                  interval(2.0, 3.0),
                                  interval(1e6, 1e6 + 1),
                                  interval(-1e7 - 0.5, -1e7),
                                  interval(1e-300),
                                  interval(-1e-310, 1e-310),
                                  interval(1e9, 1e9 + 1e-6)};
  return angles;
}

TEST(RigorousPolicy, PiConstantsEncloseTheExactMultiplesOfPi) {
  const struct {
    double constant;
    unsigned long halves;
  } cases[] = {{HALF_PI, 1},      {PI, 2},       {THREE_HALF_PI, 3}, {TWO_PI, 4},
               {FIVE_HALF_PI, 5}, {THREE_PI, 6}, {SEVEN_HALF_PI, 7}, {FOUR_PI, 8}};
  for (const auto& c : cases) {
    Big exact = HalfPiExact();
    mpfr_mul_ui(exact.get(), exact.get(), c.halves, MPFR_RNDN);
    EXPECT_TRUE(Big(PiBounds<R>::Lo(c.constant)) < exact) << c.halves;
    EXPECT_TRUE(exact < Big(PiBounds<R>::Hi(c.constant))) << c.halves;
  }
}

TEST(RigorousPolicy, EachBoundMovesOutwardsByOneOrTwoDoubles) {
  Operands ops(11);
  const double huge = std::numeric_limits<double>::max();
  std::vector<double> xs = {0.0,
                            -0.0,
                            std::numeric_limits<double>::denorm_min(),
                            -std::numeric_limits<double>::denorm_min(),
                            std::numeric_limits<double>::min(),
                            1.0,
                            -1.0,
                            0x1p-1000,
                            0x1.fffffffffffffp0,
                            huge,
                            -huge};
  for (int i = 0; i < kRandomCases; ++i) {
    xs.push_back(ops.Any());
  }
  for (double x : xs) {
    ASSERT_GE(R::Up(x), NextUp(x)) << Show(x);
    ASSERT_LE(R::Up(x), NextUp(NextUp(x))) << Show(x);
    ASSERT_LE(R::Down(x), NextDown(x)) << Show(x);
    ASSERT_GE(R::Down(x), NextDown(NextDown(x))) << Show(x);
    // The maths library's results: at least 4 doubles out.
    double four = x;
    for (int k = 0; k < 4; ++k) {
      four = NextUp(four);
    }
    ASSERT_GE(R::LibmUp(x), four) << Show(x);
  }
  // An overflowed bound stands for a finite value beyond the largest double.
  EXPECT_EQ(R::Down(kInf), huge);
  EXPECT_EQ(R::Up(-kInf), -huge);
  EXPECT_EQ(R::Up(kInf), kInf);
}

TEST(RigorousPolicy, DecimalConstantsAreEnclosed) {
  // 0.01, 0.02 and 0.1 are not doubles; their enclosures must hold the decimal value.
  for (const char* text : {"0.01", "0.02", "0.1", "1e-5"}) {
    Big exact;
    mpfr_set_str(exact.get(), text, 10, MPFR_RNDN);
    const double nearest = exact.Down() == exact.Up() ? exact.Down() : std::stod(text);
    const interval r = Decimal<R>(-nearest, nearest);
    Big minusExact = exact;
    mpfr_neg(minusExact.get(), minusExact.get(), MPFR_RNDN);
    EXPECT_TRUE(Encloses(r, Image{false, minusExact, exact}, 2)) << text;
  }
}

// One operation checked on the edge table (every pair) and on random operands.
template <typename Check>
void OnEdgesAndRandomPairs(unsigned seed, Check check) {
  const std::vector<interval> edges = EdgeIntervals();
  for (const interval& a : edges) {
    for (const interval& b : edges) {
      check(a, b);
    }
  }
  Operands ops(seed);
  for (int i = 0; i < kRandomCases; ++i) {
    check(ops.Interval(), ops.Interval());
  }
}

TEST(RigorousArithmetic, AddAndSubEncloseTheExactSumAndDifference) {
  OnEdgesAndRandomPairs(1, [](const interval& a, const interval& b) {
    ASSERT_TRUE(Encloses(Add<R>(a, b), ExactAdd(a, b), 2)) << Show(a) << " + " << Show(b);
    ASSERT_TRUE(Encloses(Sub<R>(a, b), ExactSub(a, b), 2)) << Show(a) << " - " << Show(b);
  });
}

TEST(RigorousArithmetic, MulEnclosesTheExactProduct) {
  OnEdgesAndRandomPairs(2, [](const interval& a, const interval& b) {
    ASSERT_TRUE(Encloses(Mul<R>(a, b), ExactMul(a, b), 2)) << Show(a) << " * " << Show(b);
    ASSERT_TRUE(Encloses(Scale<R>(a.inf, b), ExactMul(interval(a.inf), b), 2))
        << Show(a.inf) << " * " << Show(b);
    ASSERT_TRUE(Encloses(Times<R>(a.inf, b.sup), ExactMul(interval(a.inf), interval(b.sup)), 2))
        << Show(a.inf) << " * " << Show(b.sup);
  });
}

TEST(RigorousArithmetic, DivEnclosesTheExactQuotient) {
  OnEdgesAndRandomPairs(3, [](const interval& a, const interval& b) {
    ASSERT_TRUE(Encloses(Div<R>(a, b), ExactDiv(a, b), 2)) << Show(a) << " / " << Show(b);
  });
}

TEST(RigorousArithmetic, InflateEnclosesTheExactWidening) {
  OnEdgesAndRandomPairs(4, [](const interval& a, const interval& b) {
    const double eps = std::fabs(b.inf);
    const Image exact{false, Op(mpfr_sub, Big(a.inf), Big(eps), MPFR_RNDD),
                      Op(mpfr_add, Big(a.sup), Big(eps), MPFR_RNDU)};
    ASSERT_TRUE(Encloses(Inflate<R>(a, eps), exact, 2)) << Show(a) << " inflated by " << eps;
  });
}

TEST(RigorousArithmetic, EmptyOperandsGiveTheEmptyInterval) {
  const interval e;
  const interval a(1.0, 2.0);
  for (const interval& r : {Add<R>(e, a), Sub<R>(a, e), Mul<R>(e, a), Div<R>(a, e),
                            Scale<R>(2.0, e), Sin<R>(e), Cos<R>(e)}) {
    EXPECT_TRUE(r.isEmpty);
    EXPECT_EQ(r.inf, -999.0);
  }
  EXPECT_TRUE(Inflate<R>(e, 1.0).isEmpty);
}

// Products and quotients with an infinite bound, where a bound 0 meets an infinite one: the exact
// set by hand (x y for x in a and y in b; 0 times anything real is 0), so no NaN can stand in
// for it. The rigorous result must hold it, with ordered bounds within 2 ulps of it.
struct UnboundedCase {
  std::string name;
  interval (*op)(const interval&, const interval&);
  interval a;
  interval b;
  double lo;
  double hi;
  friend void PrintTo(const UnboundedCase& c, std::ostream* os) { *os << c.name; }
};

interval MulR(const interval& a, const interval& b) {
  return Mul<R>(a, b);
}
interval DivR(const interval& a, const interval& b) {
  return Div<R>(a, b);
}
// The first operand's lower bound as the double of Scale and Times.
interval ScaleR(const interval& a, const interval& b) {
  return Scale<R>(a.inf, b);
}
interval TimesR(const interval& a, const interval& b) {
  return Times<R>(a.inf, b.inf);
}

std::string UnboundedCaseName(const ::testing::TestParamInfo<UnboundedCase>& param) {
  return param.param.name;
}

class RigorousUnboundedOperands : public ::testing::TestWithParam<UnboundedCase> {};

TEST_P(RigorousUnboundedOperands, GiveOrderedBoundsAroundTheExactSet) {
  const UnboundedCase& c = GetParam();
  const interval r = c.op(c.a, c.b);
  ASSERT_FALSE(r.isEmpty);
  ASSERT_FALSE(std::isnan(r.inf) || std::isnan(r.sup)) << Show(r);
  ASSERT_LE(r.inf, r.sup) << Show(r);
  EXPECT_TRUE(Encloses(r, Image{false, Big(c.lo), Big(c.hi)}, 2)) << Show(r);
  // An infinite exact bound stays infinite; a finite one stays finite.
  EXPECT_EQ(std::isinf(r.inf), std::isinf(c.lo)) << Show(r);
  EXPECT_EQ(std::isinf(r.sup), std::isinf(c.hi)) << Show(r);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RigorousUnboundedOperands,
    ::testing::Values(
        UnboundedCase{"UnboundedTimesZero", MulR, {1, kInf}, interval(0.0), 0, 0},
        UnboundedCase{"ZeroTimesWholeLine", MulR, interval(0.0), {-kInf, kInf}, 0, 0},
        UnboundedCase{"ZeroTimesNegativeUnbounded", MulR, interval(0.0), {-kInf, -1}, 0, 0},
        UnboundedCase{"NonPositiveUnboundedTimesZero", MulR, {-kInf, 0}, interval(0.0), 0, 0},
        UnboundedCase{"ZeroTimesZero", MulR, interval(0.0), interval(0.0), 0, 0},
        UnboundedCase{"ZeroToOneTimesUnbounded", MulR, {0, 1}, {1, kInf}, 0, kInf},
        UnboundedCase{"ZeroToOneTimesWholeLine", MulR, {0, 1}, {-kInf, kInf}, -kInf, kInf},
        UnboundedCase{"MinusOneToZeroTimesUnbounded", MulR, {-1, 0}, {1, kInf}, -kInf, 0},
        UnboundedCase{"NonPositiveUnboundedTimesZeroToTwo", MulR, {-kInf, 0}, {0, 2}, -kInf, 0},
        UnboundedCase{"NonPositiveUnboundedTimesNonPositive", MulR, {-kInf, 0}, {-3, 0}, 0, kInf},
        UnboundedCase{"NonNegativeHalfLines", MulR, {0, kInf}, {0, kInf}, 0, kInf},
        UnboundedCase{"OppositeHalfLines", MulR, {0, kInf}, {-kInf, 0}, -kInf, 0},
        UnboundedCase{"StraddlingTimesHalfLine", MulR, {-1, 2}, {0, kInf}, -kInf, kInf},
        UnboundedCase{"NegativeTimesHalfLine", MulR, {-2, -1}, {0, kInf}, -kInf, 0},
        UnboundedCase{"WholeLines", MulR, {-kInf, kInf}, {-kInf, kInf}, -kInf, kInf},
        UnboundedCase{"ScaleZeroTimesUnbounded", ScaleR, interval(0.0), {1, kInf}, 0, 0},
        UnboundedCase{"ScaleZeroTimesWholeLine", ScaleR, interval(0.0), {-kInf, kInf}, 0, 0},
        UnboundedCase{"ScaleTwoTimesHalfLine", ScaleR, interval(2.0), {0, kInf}, 0, kInf},
        UnboundedCase{"TimesZeroAndInfinity", TimesR, interval(0.0), interval(kInf), 0, 0},
        UnboundedCase{"QuotientByUnbounded", DivR, {1, 2}, {1, kInf}, 0, 2},
        UnboundedCase{"UnboundedQuotient", DivR, {-kInf, 0}, {1, 2}, -kInf, 0},
        UnboundedCase{"ZeroByUnbounded", DivR, interval(0.0), {1, kInf}, 0, 0},
        UnboundedCase{"UnboundedByNegativeUnbounded", DivR, {1, kInf}, {-kInf, -1}, -kInf, 0},
        UnboundedCase{"WholeLineByPositive", DivR, {-kInf, kInf}, {2, 4}, -kInf, kInf},
        UnboundedCase{"HalfLineByHalfLine", DivR, {3, kInf}, {1, kInf}, 0, kInf},
        UnboundedCase{"ByZeroHoldingDivisor", DivR, {0, kInf}, {0, 1}, -kInf, kInf}),
    UnboundedCaseName);

// The reference keeps its plain products: 0 times an infinite bound stays NaN there.
TEST(ReferenceArithmetic, ZeroTimesAnInfiniteBoundStaysTheDoubleProduct) {
  const interval r = Mul<RoundNearest>(interval(1.0, kInf), interval(0.0));
  EXPECT_TRUE(std::isnan(r.inf) || std::isnan(r.sup)) << Show(r);
}

// The trigonometry: a few ulps of the result, plus the reduction's error in the argument, which
// grows with the number of periods taken off.
double ReductionSlack(const interval& X) {
  return 8 * Ulp(std::fmax(std::fabs(X.inf), std::fabs(X.sup)) + TWO_PI);
}

template <typename Check>
void OnEdgeAndRandomAngles(unsigned seed, Check check) {
  for (const interval& X : EdgeAngles()) {
    check(X);
  }
  Operands ops(seed);
  for (int i = 0; i < kRandomCases; ++i) {
    check(ops.Angle());
  }
}

TEST(RigorousTrigonometry, SinEnclosesTheExactRange) {
  OnEdgeAndRandomAngles(5, [](const interval& X) {
    const Image exact = ExactSin(Big(X.inf), Big(X.sup));
    ASSERT_TRUE(Encloses(Sin<R>(X), exact, 8, ReductionSlack(X))) << "Sin " << Show(X);
  });
}

TEST(RigorousTrigonometry, CosEnclosesTheExactRange) {
  OnEdgeAndRandomAngles(6, [](const interval& X) {
    // cos x = sin(x + pi/2), with pi/2 exact.
    const Big halfPi = HalfPiExact();
    const Image exact = ExactSin(Op(mpfr_add, Big(X.inf), halfPi, MPFR_RNDN),
                                 Op(mpfr_add, Big(X.sup), halfPi, MPFR_RNDN));
    ASSERT_TRUE(Encloses(Cos<R>(X), exact, 8, ReductionSlack(X))) << "Cos " << Show(X);
  });
}

TEST(RigorousTrigonometry, WiderThanAPeriodOrBeyondTheIntRangeIsTheWholeRange) {
  for (const interval& X : {interval(0.0, 7.0), interval(1e300, 1e301), interval(-kInf, 0.0)}) {
    const interval s = Sin<R>(X);
    EXPECT_EQ(s.inf, -1.0) << Show(X);
    EXPECT_EQ(s.sup, 1.0) << Show(X);
  }
}

// The backward contractors: the rigorous result contains the exact one of the algorithm, which
// contains every x of X whose sine lies in Y. Near a crossing the exact result moves by the error
// of asin, amplified where sin is flat (|x| up to 1e7 and a band reaching +-1), hence the slack.
TEST(RigorousTrigonometry, BackwardSineEnclosesTheExactPreimage) {
  Operands ops(7);
  const auto check = [](const interval& X, const interval& Yin) {
    interval Y = Yin;
    interval Xr = X;
    Csin<R>(Y, Xr, -1);
    const Image exact = ExactCsinBackward(Big(X.inf), Big(X.sup), Yin);
    ASSERT_TRUE(Encloses(Xr, exact, 64, ReductionSlack(X) + 1e-7))
        << "Csin " << Show(Yin) << ", " << Show(X);
    // The band itself is only clipped to [-1, 1], which is exact.
    const interval clipped = Yin & interval(-1.0, 1.0);
    ASSERT_TRUE(Y.isEmpty == clipped.isEmpty &&
                (Y.isEmpty || (Y.inf == clipped.inf && Y.sup == clipped.sup)))
        << "band of " << Show(Yin);
  };
  for (const interval& X : EdgeAngles()) {
    for (const interval& Y : {interval(0.5, 1.0), interval(-1.0), interval(1.0), interval(0.0),
                              interval(-0.2, 0.2), interval(2.0, 3.0), interval(-1.0, 1.0)}) {
      check(X, Y);
    }
  }
  for (int i = 0; i < kRandomCases; ++i) {
    check(ops.Angle(), ops.Band());
  }
}

TEST(RigorousTrigonometry, BackwardCosineEnclosesTheExactPreimage) {
  Operands ops(8);
  const Big halfPi = HalfPiExact();
  for (int i = 0; i < kRandomCases; ++i) {
    const interval X = ops.Angle();
    const interval Yin = ops.Band();
    interval Y = Yin;
    interval Xr = X;
    Ccos<R>(Y, Xr, -1);
    // cos x in Y for x in X is sin p in Y for p in X + pi/2.
    Image exact = ExactCsinBackward(Op(mpfr_add, Big(X.inf), halfPi, MPFR_RNDD),
                                    Op(mpfr_add, Big(X.sup), halfPi, MPFR_RNDU), Yin);
    if (!exact.empty) {
      // Back to x, within X (the shift by pi/2 and back is rounded outwards).
      exact.lo = Max(Op(mpfr_sub, exact.lo, halfPi, MPFR_RNDD), Big(X.inf));
      exact.hi = Min(Op(mpfr_sub, exact.hi, halfPi, MPFR_RNDU), Big(X.sup));
    }
    ASSERT_TRUE(Encloses(Xr, exact, 64, ReductionSlack(X) + 1e-7))
        << "Ccos " << Show(Yin) << ", " << Show(X);
  }
}

TEST(RigorousTrigonometry, BackwardSumEnclosesTheExactProjections) {
  OnEdgesAndRandomPairs(9, [](const interval& x, const interval& y) {
    const interval z = Add<RoundNearest>(x, y) & interval(x.inf, y.sup);  // a narrower sum
    if (z.isEmpty || !std::isfinite(z.inf) || !std::isfinite(z.sup)) {
      return;  // the sum overflowed
    }
    interval Z = z;
    interval X = x;
    interval Y = y;
    Cplus<R>(Z, X, Y, -1);
    // X & (Z - Y), then Y & (Z - X) with the narrowed X, all exact.
    const Image zy = ExactSub(z, y);
    Image xExact{false, Max(Big(x.inf), zy.lo), Min(Big(x.sup), zy.hi)};
    xExact.empty = xExact.hi < xExact.lo;
    if (xExact.empty) {
      return;  // the rigorous X may still be a point or two wide
    }
    ASSERT_TRUE(Encloses(X, xExact, 2)) << Show(z) << " = " << Show(x) << " + " << Show(y);
  });
}

}  // namespace
}  // namespace ordavex
