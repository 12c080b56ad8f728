"""The interval core from Python: exact reprs, the reference bits, and rigorous enclosures
checked against exact rational arithmetic."""

import math
import pickle
import random
from fractions import Fraction

import pytest

import ordavex
from ordavex import Box, Interval

SPECIAL = {
    "positive": (0.1, 0.7),
    "negative": (-3.3, -0.2),
    "zero-straddling": (-1.1, 2.9),
    "degenerate": (1.0 / 3.0, 1.0 / 3.0),
    "touching-zero": (0.0, 5e-324),
    "huge": (1e300, 1.7e308),
    "tiny": (-1e-310, 3e-320),
}


def random_intervals(count, seed):
    rng = random.Random(seed)
    out = []
    for _ in range(count):
        scale = 10.0 ** rng.randint(-12, 12)
        a, b = rng.uniform(-1, 1) * scale, rng.uniform(-1, 1) * scale
        out.append((a, b))
    return out


PAIRS = [(a, b) for a in SPECIAL.values() for b in SPECIAL.values()] + list(
    zip(random_intervals(300, 1), random_intervals(300, 2))
)


def exact(op, x, y):
    """The exact extremes of x op y over the corner points (enough for + - * and for / by an
    interval that excludes 0)."""
    corners = [op(Fraction(p), Fraction(q)) for p in x for q in y]
    return min(corners), max(corners)


OPS = {
    "add": (lambda a, b: a + b, lambda p, q: p + q),
    "sub": (lambda a, b: a - b, lambda p, q: p - q),
    "mul": (lambda a, b: a * b, lambda p, q: p * q),
    "div": (lambda a, b: a / b, lambda p, q: p / q),
}


@pytest.mark.parametrize("name", OPS)
def test_rigorous_operations_enclose_the_exact_result(name):
    interval_op, exact_op = OPS[name]
    for x, y in PAIRS:
        if name == "div" and min(y) <= 0 <= max(y):
            continue
        a = Interval(*x, arithmetic="rigorous")
        b = Interval(*y, arithmetic="rigorous")
        r = interval_op(a, b)
        lo, hi = exact(exact_op, (a.inf, a.sup), (b.inf, b.sup))
        # An infinite bound encloses whatever lies beyond the largest double.
        assert r.inf == -math.inf or Fraction(r.inf) <= lo, (name, x, y, r)
        assert r.sup == math.inf or hi <= Fraction(r.sup), (name, x, y, r)
        # Outward rounding costs a few ulps on each side, no more.
        if math.isfinite(r.inf) and math.isfinite(r.sup):
            assert float(lo) - r.inf <= 4 * math.ulp(float(lo)) + 4 * 5e-324
            assert r.sup - float(hi) <= 4 * math.ulp(float(hi)) + 4 * 5e-324


@pytest.mark.parametrize("name", OPS)
def test_reference_operations_are_the_plain_double_operations(name):
    interval_op, _ = OPS[name]
    for x, y in PAIRS:
        a, b = Interval(*x), Interval(*y)
        r = interval_op(a, b)
        if name == "div" and b.inf <= 0 <= b.sup:
            assert (r.inf, r.sup) == (-math.inf, math.inf)
            continue
        corners = [interval_op(p, q) for p in (a.inf, a.sup) for q in (b.inf, b.sup)]
        assert (r.inf, r.sup) == (min(corners), max(corners)), (name, x, y)


def test_sin_and_cos_enclose_sampled_values_in_both_arithmetics():
    rng = random.Random(5)
    for _ in range(400):
        lo = rng.uniform(-20, 20)
        hi = lo + rng.choice([0.0, 1e-9, 0.01, 0.5, 2.0, 7.0])
        for arithmetic in ("reference", "rigorous"):
            x = Interval(lo, hi, arithmetic=arithmetic)
            s, c = ordavex.sin(x), ordavex.cos(x)
            for t in (lo, hi, (lo + hi) / 2):
                # The rigorous sine encloses the reduction by 2 pi and the maths library's
                # error; the reference one rounds the reduction to nearest, which at |x| = 20
                # may move the bound by some 1e-15.
                slack = 0.0 if arithmetic == "rigorous" else 1e-14
                assert s.inf - slack <= math.sin(t) <= s.sup + slack
                assert c.inf - slack <= math.sin(t + math.pi / 2) <= c.sup + slack


def test_backward_contractors_keep_consistent_points_and_never_enlarge():
    for arithmetic in ("reference", "rigorous"):
        x = Interval(-1.0, 2.0, arithmetic=arithmetic)
        y = Interval(0.5, 0.6, arithmetic=arithmetic)
        y2, x2 = ordavex.csin(y, x, -1)
        # asin(0.5) and asin(0.6) lie in the narrowed x; its bounds stay within x.
        assert x2.contains(math.asin(0.5)) and x2.contains(math.asin(0.6))
        assert x.inf <= x2.inf and x2.sup <= x.sup and x2.width() < 0.2
        assert y2 == y
        _, xc = ordavex.ccos(Interval(-0.1, 0.1, arithmetic=arithmetic), x, -1)
        assert xc.contains(math.pi / 2) and xc.sup < 1.8
        z, a, b = ordavex.cplus(Interval(0.0, 1.0, arithmetic=arithmetic),
                                Interval(-5.0, 5.0, arithmetic=arithmetic),
                                Interval(0.5, 0.5, arithmetic=arithmetic), -1)
        assert a.inf <= -0.5 and a.sup >= 0.5 and a.sup < 0.6 and b == Interval(0.5, arithmetic=arithmetic)
        # Empty in, empty out; an impossible sine empties x.
        assert ordavex.csin(Interval(2.0, 3.0, arithmetic=arithmetic), x, -1)[1].is_empty
        assert ordavex.sin(Interval(arithmetic=arithmetic)).is_empty


def test_relaxed_intersection():
    listed = [Interval(0, 4), Interval(1, 5), Interval(3, 8), Interval(100, 101)]
    assert ordavex.relaxed_intersection(Interval(-10, 200), 2, listed) == Interval(1, 5)
    assert ordavex.relaxed_intersection(Interval(-10, 200), 3, listed) == Interval(3, 4)
    assert ordavex.relaxed_intersection(Interval(-10, 200), 4, listed).is_empty
    # Intervals that only touch: the rigorous rule counts the common point.
    touching = [Interval(0, 1, arithmetic="rigorous"), Interval(1, 2, arithmetic="rigorous")]
    assert ordavex.relaxed_intersection(Interval(-5, 5, arithmetic="rigorous"), 2, touching) == Interval(1, arithmetic="rigorous")
    boxes = [Box([Interval(0, 4), Interval(0, 1)]), Box([Interval(2, 6), Interval(0.5, 3)])]
    assert ordavex.relaxed_intersection(Box([Interval(-9, 9), Interval(-9, 9)]), 2, boxes) == Box([Interval(2, 4), Interval(0.5, 1)])


def test_reprs_show_the_bounds_exactly_and_read_back():
    values = [Interval(0.1, 0.30000000000000004), Interval(1 / 3), Interval(),
              Interval(-math.inf, 5e-324, arithmetic="rigorous"), Interval(arithmetic="rigorous")]
    namespace = {"Interval": Interval, "Box": Box, "inf": math.inf}
    for x in values:
        assert eval(repr(x), namespace) == x
        assert pickle.loads(pickle.dumps(x)) == x
    assert repr(Interval(0.1, 0.2)) == "Interval(0.1, 0.2)"
    assert repr(Interval(0.1, 0.2, arithmetic="rigorous") + 0.1) == "Interval(0.19999999999999998, 0.3000000000000001, arithmetic='rigorous')"
    b = Box([Interval(1, 2), Interval()])
    assert repr(b) == "Box([Interval(1.0, 2.0), Interval()])"
    assert eval(repr(b), namespace) == b


def test_equality_emptiness_and_mixing():
    assert Interval() == Interval() and not Interval()
    assert Interval(2, 1) == Interval(1, 2)
    assert Interval(1, 2) != Interval(1, 2, arithmetic="rigorous")
    assert hash(Interval(1, 2)) == hash(Interval(2, 1))
    assert (Interval(0, 1) & Interval(2, 3)).is_empty
    assert (Interval(0, 1) & Interval(1, 3)) == Interval(1)
    assert (Interval(0, 1) | Interval(2, 3)) == Interval(0, 3)
    assert Interval().width() == -1 and Interval().center() == math.inf
    with pytest.raises(ValueError, match="different arithmetics"):
        Interval(1, 2) + Interval(1, 2, arithmetic="rigorous")
    with pytest.raises(ValueError, match="NaN"):
        Interval(math.nan)
    b = Box([Interval(0, 4), Interval(1, 2)])
    assert not b.is_empty and Box().is_empty and Box([Interval(), Interval(1)]).is_empty
    lower, upper = b.bisect()
    assert lower[0].sup == upper[0].inf == (0 + 1.01 * 4) / 2.01
    assert (lower | upper) == b and b.widest_component() == 0
    with pytest.raises(IndexError):
        b[2]
    b[-1] = Interval(5, 6)
    assert b[1] == Interval(5, 6) and [c.inf for c in b] == [0, 5]
