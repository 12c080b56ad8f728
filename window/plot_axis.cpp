#include "window/plot_axis.h"

#include <algorithm>
#include <cmath>

namespace ordavex {

bool PlotRange::Valid() const {
  return std::isfinite(lo) && std::isfinite(hi) && lo < hi;
}

PlotRange Padded(PlotRange range, double share) {
  if (!std::isfinite(range.lo) || !std::isfinite(range.hi)) {
    return {};
  }
  if (range.hi < range.lo) {
    std::swap(range.lo, range.hi);
  }
  double pad = range.Width() * share;
  if (!(pad > 0.0)) {
    const double magnitude = std::max(std::abs(range.lo), std::abs(range.hi));
    pad = magnitude > 0.0 ? magnitude * std::max(share, 0.01) : 0.5;
  }
  PlotRange padded{range.lo - pad, range.hi + pad};
  // Near the end of the double range the padding can overflow or vanish.
  return padded.Valid() ? padded : PlotRange{};
}

AxisTicks NiceTicks(PlotRange range, int most) {
  AxisTicks ticks;
  if (!range.Valid() || most < 2) {
    return ticks;
  }
  const double raw = range.Width() / static_cast<double>(most - 1);
  if (!std::isfinite(raw) || !(raw > 0.0)) {
    return ticks;
  }
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  double step = 10.0 * power;
  for (const double m : {1.0, 2.0, 5.0, 10.0}) {
    if (m * power >= raw) {
      step = m * power;
      break;
    }
  }
  if (!std::isfinite(step) || !(step > 0.0)) {
    return ticks;
  }
  const double first = std::ceil(range.lo / step);
  const double last = std::floor(range.hi / step);
  // A range too narrow for its magnitude: the multiples are no longer distinct doubles.
  if (!(last - first < 4.0 * most) || first + 1.0 == first) {
    return ticks;
  }
  ticks.step = step;
  for (double i = first; i <= last; i += 1.0) {
    // Each tick from its index, so that no rounding error builds up along the axis.
    const double v = i * step;
    ticks.values.push_back(v == 0.0 ? 0.0 : v);
  }
  return ticks;
}

QString TickLabel(double value, double step) {
  if (value == 0.0 || (step > 0.0 && std::abs(value) < step * 1e-9)) {
    return QStringLiteral("0");
  }
  const double magnitude = std::abs(value);
  if (!(step > 0.0) || magnitude >= 1e7 || step < 1e-5) {
    // Enough significant digits to tell neighbouring ticks apart.
    const int digits =
        step > 0.0
            ? std::clamp(static_cast<int>(std::ceil(std::log10(magnitude / step))) + 1, 1, 17)
            : 6;
    return QString::number(value, 'g', digits);
  }
  const int decimals = std::clamp(static_cast<int>(-std::floor(std::log10(step) + 1e-9)), 0, 17);
  return QString::number(value, 'f', decimals);
}

}  // namespace ordavex
