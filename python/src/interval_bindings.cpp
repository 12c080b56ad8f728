// Interval and Box for Python: the estimator's own values and operations, in either arithmetic.
// A value carries the arithmetic it was made in; operations between values of different
// arithmetics are refused rather than silently rounded one way.

#include <pybind11/operators.h>
#include <pybind11/stl.h>

#include <cmath>
#include <string>
#include <vector>

#include "interval/box.h"
#include "interval/interval.h"
#include "interval/relaxed_intersection.h"
#include "interval/trigonometry.h"
#include "python/src/bindings.h"
#include "python/src/values.h"

namespace ordavex::python {

namespace {

Arithmetic Common(Arithmetic a, Arithmetic b) {
  if (a != b) {
    throw py::value_error(
        "the operands are in different arithmetics (reference and rigorous); make both in one");
  }
  return a;
}

// Calls f<RoundNearest> or f<RoundOutward>.
template <class F>
auto WithPolicy(Arithmetic arithmetic, F&& f) {
  if (arithmetic == Arithmetic::kRigorous) {
    return f(RoundOutward{});
  }
  return f(RoundNearest{});
}

double CheckedBound(double x, const char* what) {
  if (std::isnan(x)) {
    throw py::value_error(std::string("an interval bound cannot be NaN (") + what + ")");
  }
  return x;
}

// The bound as Python writes it: the shortest decimal that reads back to the same double.
std::string Exact(double x) {
  return py::repr(py::float_(x)).cast<std::string>();
}

std::string ArithmeticSuffix(Arithmetic arithmetic) {
  return arithmetic == Arithmetic::kRigorous ? "arithmetic='rigorous'" : "";
}

std::string Repr(const Interval& x) {
  const std::string suffix = ArithmeticSuffix(x.arithmetic);
  if (x.value.isEmpty) {
    return "Interval(" + suffix + ")";
  }
  std::string text = "Interval(" + Exact(x.value.inf);
  if (x.value.sup != x.value.inf) {
    text += ", " + Exact(x.value.sup);
  }
  return text + (suffix.empty() ? "" : ", " + suffix) + ")";
}

std::string Repr(const Box& b) {
  std::string text = "Box([";
  for (int i = 1; i <= b.value.Size(); ++i) {
    text += (i > 1 ? ", " : "") + Repr(Interval{b.value[i], b.arithmetic});
  }
  text += "]";
  if (b.arithmetic == Arithmetic::kRigorous) {
    text += ", arithmetic='rigorous'";
  }
  return text + ")";
}

// Emptiness and both stored bounds of a non-empty interval; all empty intervals are equal.
bool Equal(const interval& a, const interval& b) {
  if (a.isEmpty || b.isEmpty) {
    return a.isEmpty && b.isEmpty;
  }
  return a.inf == b.inf && a.sup == b.sup;
}

bool Equal(const box& a, const box& b) {
  if (a.Size() != b.Size()) {
    return false;
  }
  for (int i = 1; i <= a.Size(); ++i) {
    if (!Equal(a[i], b[i])) {
      return false;
    }
  }
  return true;
}

int Index(const Box& b, long i) {
  const long n = b.value.Size();
  if (i < 0) {
    i += n;
  }
  if (i < 0 || i >= n) {
    throw py::index_error("Box index out of range");
  }
  return static_cast<int>(i) + 1;
}

Interval Binary(const Interval& a, const Interval& b, char op) {
  const Arithmetic arithmetic = Common(a.arithmetic, b.arithmetic);
  const interval r = WithPolicy(arithmetic, [&](auto policy) {
    using R = decltype(policy);
    switch (op) {
      case '+':
        return Add<R>(a.value, b.value);
      case '-':
        return Sub<R>(a.value, b.value);
      case '*':
        return Mul<R>(a.value, b.value);
      default:
        return Div<R>(a.value, b.value);
    }
  });
  return {r, arithmetic};
}

Interval ScaleBy(double x, const Interval& a) {
  CheckedBound(x, "the factor");
  return {
      WithPolicy(a.arithmetic, [&](auto policy) { return Scale<decltype(policy)>(x, a.value); }),
      a.arithmetic};
}

Interval Point(double x, Arithmetic arithmetic) {
  return {interval(CheckedBound(x, "the number")), arithmetic};
}

}  // namespace

void BindInterval(py::module_& m) {
  py::class_<Interval> cls(
      m, "Interval",
      "A closed interval [inf, sup] of doubles, or the empty interval, made "
      "in the reference arithmetic (bounds rounded to nearest, the estimator's "
      "reference results) or the rigorous one (bounds rounded outwards, so "
      "that each result encloses the exact one). Values are immutable; "
      "operations between two intervals need the same arithmetic.");
  cls.def(py::init([](const std::string& arithmetic) {
            return Interval{interval(), ParseArithmetic(arithmetic)};
          }),
          py::kw_only(), py::arg("arithmetic") = "reference", "The empty interval.")
      .def(py::init([](double x, const std::string& arithmetic) {
             return Interval{interval(CheckedBound(x, "x")), ParseArithmetic(arithmetic)};
           }),
           py::arg("x"), py::kw_only(), py::arg("arithmetic") = "reference",
           "The point interval [x, x].")
      .def(py::init([](double a, double b, const std::string& arithmetic) {
             return Interval{interval(CheckedBound(a, "a"), CheckedBound(b, "b")),
                             ParseArithmetic(arithmetic)};
           }),
           py::arg("a"), py::arg("b"), py::kw_only(), py::arg("arithmetic") = "reference",
           "[a, b], or [b, a] when b < a; never empty. Infinite bounds are allowed, NaN is not.")
      .def_property_readonly(
          "inf", [](const Interval& x) { return x.value.inf; },
          "Lower bound (-999 for the empty interval, as the estimator stores it).")
      .def_property_readonly(
          "sup", [](const Interval& x) { return x.value.sup; },
          "Upper bound (-999 for the empty interval).")
      .def_property_readonly(
          "is_empty", [](const Interval& x) { return x.value.isEmpty; }, "True for the empty set.")
      .def_property_readonly(
          "arithmetic", [](const Interval& x) { return ArithmeticName(x.arithmetic); },
          "\"reference\" or \"rigorous\".")
      .def(
          "width", [](const Interval& x) { return Width(x.value); },
          "sup - inf; -1 for the empty interval.")
      .def(
          "center", [](const Interval& x) { return Center(x.value); },
          "(inf + sup) * 0.5; +inf for the empty interval.")
      .def(
          "inflate",
          [](const Interval& x, double eps) {
            return Interval{
                WithPolicy(x.arithmetic,
                           [&](auto policy) { return Inflate<decltype(policy)>(x.value, eps); }),
                x.arithmetic};
          },
          py::arg("eps"), "[inf - eps, sup + eps]; the empty interval stays empty.")
      .def(
          "contains",
          [](const Interval& x, double v) {
            return !x.value.isEmpty && x.value.inf <= v && v <= x.value.sup;
          },
          py::arg("value"), "True when inf <= value <= sup (never for the empty interval).")
      .def(
          "__add__", [](const Interval& a, const Interval& b) { return Binary(a, b, '+'); },
          py::is_operator())
      .def(
          "__add__",
          [](const Interval& a, double b) { return Binary(a, Point(b, a.arithmetic), '+'); },
          py::is_operator())
      .def(
          "__radd__",
          [](const Interval& a, double b) { return Binary(Point(b, a.arithmetic), a, '+'); },
          py::is_operator())
      .def(
          "__sub__", [](const Interval& a, const Interval& b) { return Binary(a, b, '-'); },
          py::is_operator())
      .def(
          "__sub__",
          [](const Interval& a, double b) { return Binary(a, Point(b, a.arithmetic), '-'); },
          py::is_operator())
      .def(
          "__rsub__",
          [](const Interval& a, double b) { return Binary(Point(b, a.arithmetic), a, '-'); },
          py::is_operator())
      .def(
          "__mul__", [](const Interval& a, const Interval& b) { return Binary(a, b, '*'); },
          py::is_operator())
      .def(
          "__mul__", [](const Interval& a, double x) { return ScaleBy(x, a); }, py::is_operator())
      .def(
          "__rmul__", [](const Interval& a, double x) { return ScaleBy(x, a); }, py::is_operator())
      .def(
          "__truediv__", [](const Interval& a, const Interval& b) { return Binary(a, b, '/'); },
          py::is_operator())
      .def(
          "__truediv__",
          [](const Interval& a, double b) { return Binary(a, Point(b, a.arithmetic), '/'); },
          py::is_operator())
      .def(
          "__rtruediv__",
          [](const Interval& a, double b) { return Binary(Point(b, a.arithmetic), a, '/'); },
          py::is_operator())
      .def(
          "__neg__",
          [](const Interval& a) {
            return Interval{Negate(a.value), a.arithmetic};
          },
          py::is_operator())
      .def(
          "__and__",
          [](const Interval& a, const Interval& b) {
            return Interval{a.value & b.value, Common(a.arithmetic, b.arithmetic)};
          },
          py::is_operator())
      .def(
          "__or__",
          [](const Interval& a, const Interval& b) {
            return Interval{a.value | b.value, Common(a.arithmetic, b.arithmetic)};
          },
          py::is_operator())
      .def(
          "__eq__",
          [](const Interval& a, const Interval& b) {
            return a.arithmetic == b.arithmetic && Equal(a.value, b.value);
          },
          py::is_operator())
      .def(
          "__ne__",
          [](const Interval& a, const Interval& b) {
            return a.arithmetic != b.arithmetic || !Equal(a.value, b.value);
          },
          py::is_operator())
      .def("__hash__",
           [](const Interval& a) {
             return a.value.isEmpty ? py::hash(py::make_tuple(static_cast<int>(a.arithmetic)))
                                    : py::hash(py::make_tuple(a.value.inf, a.value.sup,
                                                              static_cast<int>(a.arithmetic)));
           })
      .def("__bool__", [](const Interval& a) { return !a.value.isEmpty; })
      .def("__repr__", [](const Interval& a) { return Repr(a); })
      .def(py::pickle(
          [](const Interval& a) {
            return py::make_tuple(a.value.inf, a.value.sup, a.value.isEmpty,
                                  ArithmeticName(a.arithmetic));
          },
          [](const py::tuple& t) {
            Interval a;
            a.value.inf = t[0].cast<double>();
            a.value.sup = t[1].cast<double>();
            a.value.isEmpty = t[2].cast<bool>();
            a.arithmetic = ParseArithmetic(t[3].cast<std::string>());
            return a;
          }));

  m.def(
      "sin",
      [](const Interval& x) {
        return Interval{
            WithPolicy(x.arithmetic, [&](auto policy) { return Sin<decltype(policy)>(x.value); }),
            x.arithmetic};
      },
      py::arg("x"),
      "An enclosure of sin over x (the estimator's sine); empty for the empty interval, [-1, 1] "
      "when x cannot be reduced.");
  m.def(
      "cos",
      [](const Interval& x) {
        return Interval{
            WithPolicy(x.arithmetic, [&](auto policy) { return Cos<decltype(policy)>(x.value); }),
            x.arithmetic};
      },
      py::arg("x"), "sin(x + pi / 2), as the estimator computes the cosine.");
  m.def(
      "csin",
      [](Interval y, Interval x, int dir) {
        const Arithmetic a = Common(y.arithmetic, x.arithmetic);
        WithPolicy(a, [&](auto policy) {
          Csin<decltype(policy)>(y.value, x.value, dir);
          return 0;
        });
        return py::make_tuple(y, x);
      },
      py::arg("y"), py::arg("x"), py::arg("dir"),
      "The contractor of y = sin(x): dir=1 narrows y, dir=-1 narrows x (and y to [-1, 1]); any "
      "other dir changes nothing. Returns the pair (y, x) narrowed.");
  m.def(
      "ccos",
      [](Interval y, Interval x, int dir) {
        const Arithmetic a = Common(y.arithmetic, x.arithmetic);
        WithPolicy(a, [&](auto policy) {
          Ccos<decltype(policy)>(y.value, x.value, dir);
          return 0;
        });
        return py::make_tuple(y, x);
      },
      py::arg("y"), py::arg("x"), py::arg("dir"),
      "The contractor of y = cos(x), as csin. Returns the pair (y, x) narrowed.");
  m.def(
      "cplus",
      [](Interval z, Interval x, Interval y, int dir) {
        const Arithmetic a = Common(Common(z.arithmetic, x.arithmetic), y.arithmetic);
        WithPolicy(a, [&](auto policy) {
          Cplus<decltype(policy)>(z.value, x.value, y.value, dir);
          return 0;
        });
        return py::make_tuple(z, x, y);
      },
      py::arg("z"), py::arg("x"), py::arg("y"), py::arg("dir"),
      "The contractor of z = x + y: dir=1 narrows z, dir=-1 narrows x then y. Returns the "
      "triple (z, x, y) narrowed.");

  py::class_<Box> boxClass(m, "Box",
                           "A vector of intervals (component 0 is the estimator's component 1: x, "
                           "then y, heading and speed for a state box). Empty when it has no "
                           "component or an empty one. Boxes are mutable: b[i] = Interval(...).");
  boxClass
      .def(py::init([](const std::vector<Interval>& components, const std::string& arithmetic) {
             const Arithmetic a = ParseArithmetic(arithmetic);
             Box b{box(static_cast<int>(components.size())), a};
             for (std::size_t i = 0; i < components.size(); ++i) {
               Common(components[i].arithmetic, a);
               b.value[static_cast<int>(i) + 1] = components[i].value;
             }
             return b;
           }),
           py::arg("components") = std::vector<Interval>{}, py::kw_only(),
           py::arg("arithmetic") = "reference",
           "A box of the given intervals, which must be in the box's arithmetic.")
      .def("__len__", [](const Box& b) { return b.value.Size(); })
      .def("__getitem__",
           [](const Box& b, long i) {
             return Interval{b.value[Index(b, i)], b.arithmetic};
           })
      .def("__setitem__",
           [](Box& b, long i, const Interval& x) {
             Common(x.arithmetic, b.arithmetic);
             b.value[Index(b, i)] = x.value;
           })
      .def_property_readonly(
          "is_empty", [](const Box& b) { return IsEmpty(b.value); },
          "True when the box has no component or an empty one.")
      .def_property_readonly(
          "arithmetic", [](const Box& b) { return ArithmeticName(b.arithmetic); },
          "\"reference\" or \"rigorous\".")
      .def(
          "width", [](const Box& b) { return Width(b.value); },
          "Width of the widest component, from its stored bounds.")
      .def(
          "widest_component",
          [](const Box& b) {
            if (b.value.Size() == 0) {
              throw py::value_error("a box of dimension 0 has no widest component");
            }
            return WidestComponent(b.value) - 1;
          },
          "Index of the widest component (ties to the lowest).")
      .def(
          "bisect",
          [](const Box& b, std::optional<long> component) {
            if (IsEmpty(b.value)) {
              throw py::value_error("an empty box cannot be bisected");
            }
            Box l{box(), b.arithmetic};
            Box r{box(), b.arithmetic};
            if (component) {
              Bisect(b.value, l.value, r.value, Index(b, *component));
            } else {
              Bisect(b.value, l.value, r.value);
            }
            return py::make_tuple(l, r);
          },
          py::arg("component") = py::none(),
          "Splits the box across its widest component (or the given one) at "
          "(inf + 1.01 sup) / 2.01, as the paving does; returns (lower, upper).")
      .def(
          "distance",
          [](const Box& a, const Box& b) {
            if (a.value.Size() != b.value.Size()) {
              throw py::value_error("the boxes have different dimensions");
            }
            return Distance(a.value, b.value);
          },
          py::arg("other"),
          "Largest bound difference (Hausdorff distance in the maximum norm); -1 when a "
          "component of either box is empty.")
      .def(
          "__or__",
          [](const Box& a, const Box& b) {
            if (a.value.Size() != b.value.Size()) {
              throw py::value_error("the boxes have different dimensions");
            }
            return Box{a.value | b.value, Common(a.arithmetic, b.arithmetic)};
          },
          py::is_operator())
      .def(
          "__and__",
          [](const Box& a, const Box& b) {
            if (a.value.Size() != b.value.Size()) {
              throw py::value_error("the boxes have different dimensions");
            }
            Box r{box(a.value.Size()), Common(a.arithmetic, b.arithmetic)};
            for (int i = 1; i <= a.value.Size(); ++i) {
              r.value[i] = a.value[i] & b.value[i];
            }
            return r;
          },
          py::is_operator())
      .def(
          "__add__",
          [](const Box& a, const Box& b) {
            if (a.value.Size() != b.value.Size()) {
              throw py::value_error("the boxes have different dimensions");
            }
            const Arithmetic arithmetic = Common(a.arithmetic, b.arithmetic);
            Box r{box(a.value.Size()), arithmetic};
            for (int i = 1; i <= a.value.Size(); ++i) {
              r.value[i] = WithPolicy(arithmetic, [&](auto policy) {
                return Add<decltype(policy)>(a.value[i], b.value[i]);
              });
            }
            return r;
          },
          py::is_operator())
      .def(
          "__eq__",
          [](const Box& a, const Box& b) {
            return a.arithmetic == b.arithmetic && Equal(a.value, b.value);
          },
          py::is_operator())
      .def(
          "__ne__",
          [](const Box& a, const Box& b) {
            return a.arithmetic != b.arithmetic || !Equal(a.value, b.value);
          },
          py::is_operator())
      .def("__repr__", [](const Box& b) { return Repr(b); })
      .def(py::pickle(
          [](const Box& b) {
            py::list components;
            for (int i = 1; i <= b.value.Size(); ++i) {
              components.append(Interval{b.value[i], b.arithmetic});
            }
            return py::make_tuple(components, ArithmeticName(b.arithmetic));
          },
          [](const py::tuple& t) {
            const auto components = t[0].cast<std::vector<Interval>>();
            Box b{box(static_cast<int>(components.size())),
                  ParseArithmetic(t[1].cast<std::string>())};
            for (std::size_t i = 0; i < components.size(); ++i) {
              b.value[static_cast<int>(i) + 1] = components[i].value;
            }
            return b;
          }));
  boxClass.attr("__hash__") = py::none();

  m.def(
      "hull",
      [](const std::vector<Box>& boxes) {
        if (boxes.empty()) {
          throw py::value_error("the hull of no box is not defined here");
        }
        std::vector<box> list;
        for (const Box& b : boxes) {
          Common(b.arithmetic, boxes.front().arithmetic);
          if (b.value.Size() != boxes.front().value.Size()) {
            throw py::value_error("the boxes have different dimensions");
          }
          list.push_back(b.value);
        }
        return Box{Hull(list), boxes.front().arithmetic};
      },
      py::arg("boxes"), "The component-wise hull of a list of boxes; empty boxes add nothing.");

  m.def(
      "relaxed_intersection",
      [](const Interval& x, int p, const std::vector<Interval>& list) {
        if (x.value.isEmpty) {
          return x;
        }
        std::vector<interval> values;
        for (const Interval& i : list) {
          Common(i.arithmetic, x.arithmetic);
          if (i.value.isEmpty) {
            throw py::value_error("an empty interval cannot be listed in a relaxed intersection");
          }
          values.push_back(i.value);
        }
        // The one-dimensional form of the estimator's box form, with its rule for equal bounds.
        box b(1);
        b[1] = x.value;
        std::vector<box> boxes;
        for (const interval& v : values) {
          box c(1);
          c[1] = v;
          boxes.push_back(c);
        }
        std::vector<borne> scratch(RelaxedIntersectionScratch(boxes.size()));
        RelaxedIntersection(b, p, std::span<const box>(boxes), std::span<borne>(scratch),
                            x.arithmetic == Arithmetic::kRigorous ? EqualBounds::kTouchingMeet
                                                                  : EqualBounds::kInOrder);
        return Interval{b[1], x.arithmetic};
      },
      py::arg("x"), py::arg("p"), py::arg("intervals"),
      "x narrowed to the hull of its points covered by at least p of the intervals (empty when "
      "there is none). In the rigorous arithmetic intervals that only touch meet at their "
      "common point; in the reference one an upper bound listed before an equal lower bound "
      "closes first, as the estimator does.");
  m.def(
      "relaxed_intersection",
      [](const Box& x, int p, const std::vector<Box>& list) {
        if (IsEmpty(x.value)) {
          return x;
        }
        std::vector<box> boxes;
        for (const Box& b : list) {
          Common(b.arithmetic, x.arithmetic);
          if (b.value.Size() != x.value.Size()) {
            throw py::value_error("the listed boxes must have the dimension of x");
          }
          if (IsEmpty(b.value)) {
            throw py::value_error("an empty box cannot be listed in a relaxed intersection");
          }
          boxes.push_back(b.value);
        }
        Box r = x;
        std::vector<borne> scratch(RelaxedIntersectionScratch(boxes.size()));
        RelaxedIntersection(r.value, p, std::span<const box>(boxes), std::span<borne>(scratch),
                            x.arithmetic == Arithmetic::kRigorous ? EqualBounds::kTouchingMeet
                                                                  : EqualBounds::kInOrder);
        return r;
      },
      py::arg("x"), py::arg("p"), py::arg("boxes"),
      "The box form: each component of x narrowed with the same components of the listed "
      "boxes.");
}

}  // namespace ordavex::python
