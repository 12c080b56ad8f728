#pragma once

#include "interval/box.h"
#include "interval/interval.h"
#include "interval/rounding.h"

namespace ordavex::python {

// An interval or a box as Python holds it: the value and the arithmetic it was made in.
struct Interval {
  interval value;
  Arithmetic arithmetic = Arithmetic::kReference;
};

struct Box {
  box value;
  Arithmetic arithmetic = Arithmetic::kReference;
};

}  // namespace ordavex::python
