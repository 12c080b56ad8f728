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
  const int exponent = static_cast<int>(std::floor(std::log10(raw)));
  const double power = std::pow(10.0, exponent);
  double multiple = 10.0;
  for (const double m : {1.0, 2.0, 5.0, 10.0}) {
    if (m * power >= raw) {
      multiple = m;
      break;
    }
  }
  const double step = multiple * power;
  if (!std::isfinite(step) || !(step > 0.0)) {
    return ticks;
  }
  // A range too narrow for its magnitude: the ticks' labels would all read the same.
  const double magnitude = std::max(std::abs(range.lo), std::abs(range.hi));
  if (step < magnitude * 1e-14) {
    return ticks;
  }
  const double first = std::ceil(range.lo / step);
  const double last = std::floor(range.hi / step);
  if (!(last - first < 4.0 * most)) {
    return ticks;
  }
  ticks.step = step;
  // Below 1, a tick is its multiple divided by a power of ten (exact up to 1e22), which gives
  // the double nearest the decimal value: 3 x 0.2 would be 0.6000000000000001.
  const double divisor = exponent < 0 ? std::pow(10.0, -exponent) : 0.0;
  for (double i = first; i <= last; i += 1.0) {
    // Each tick from its index, so that no rounding error builds up along the axis.
    const double v = exponent < 0 ? (i * multiple) / divisor : i * step;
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
