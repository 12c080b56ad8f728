#include "run/run_description.h"

#include <cmath>
#include <limits>

namespace ordavex {

std::optional<int> RunDescription::RowOf(int k) const {
  // The rows are in step order, usually one per step from 1.
  if (k >= 1 && k <= Size() && steps[static_cast<std::size_t>(k - 1)] == k) {
    return k - 1;
  }
  for (int i = 0; i < Size(); ++i) {
    if (steps[static_cast<std::size_t>(i)] == k) {
      return i;
    }
  }
  return std::nullopt;
}

std::optional<int> RunDescription::RowNearTime(double t) const {
  std::optional<int> best;
  double distance = std::numeric_limits<double>::infinity();
  for (int i = 0; i < Size(); ++i) {
    const double d = std::abs(times[static_cast<std::size_t>(i)] - t);
    if (d < distance) {
      distance = d;
      best = i;
    }
  }
  return best;
}

void AddComponents(RunDescription& run, std::initializer_list<ComponentName> names) {
  for (const ComponentName& n : names) {
    StateComponent c;
    c.name = n.name;
    c.symbol = n.symbol;
    c.unit = n.unit;
    run.components.push_back(std::move(c));
  }
}

}  // namespace ordavex
