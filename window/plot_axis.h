// The axes of a plot: a range of data values, ticks at round values (1, 2 or 5 times a power of
// ten) and their labels.
#pragma once

#include <QString>
#include <vector>

namespace ordavex {

// A closed range of data values on one axis.
struct PlotRange {
  double lo = 0.0;
  double hi = 1.0;

  double Width() const { return hi - lo; }
  // Both ends finite and lo < hi.
  bool Valid() const;
  bool operator==(const PlotRange&) const = default;
};

// The range grown by `share` of its width on either side; a range of zero width (one value) is
// grown by share of the value's magnitude, or by 0.5 around 0, so that it can be shown.
PlotRange Padded(PlotRange range, double share);

// Round tick values in [lo, hi]: the multiples of the smallest step of the form 1, 2 or 5 times a
// power of ten that puts at most `most` of them in the range. None for an invalid range, for
// `most` < 2, or where the range is too narrow for its magnitude for ticks that read apart (a
// step below 1e-14 of it).
struct AxisTicks {
  std::vector<double> values;
  double step = 0.0;
};
AxisTicks NiceTicks(PlotRange range, int most);

// A tick's label: as many decimals as the step needs and no more (2.5, 3, 3.5 for a step of 0.5),
// in exponent form for very large or very small steps; never "-0".
QString TickLabel(double value, double step);

}  // namespace ordavex
