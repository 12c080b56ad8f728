#include "observer/observer.h"

#include <cmath>

#include "interval/probability.h"

namespace ordavex {

observer::observer(const ObserverSettings& settings, double inlierProbability)
    : m(settings.m),
      q(settings.q),
      reserved(settings.reserved),
      bisectionLimit(settings.bisectionLimit),
      initialBounds(settings.initialBounds),
      windowNoise(settings.windowNoise),
      initialBox(4),
      stateBox(4) {
  for (int i = 1; i <= 4; ++i) {
    initialBox[i] = interval(initialBounds[static_cast<std::size_t>(2 * i - 2)],
                             initialBounds[static_cast<std::size_t>(2 * i - 1)]);
  }
  const double P = BinomialTail(m, inlierProbability, q);
  alpha_bk = std::exp(std::log(1 - P) / static_cast<double>(m));
  bk = 1 - P;
  // The windows and tracks grow as they fill (PushWindows, Display): a large m costs memory only
  // once that many steps have been made.
}

void observer::Reset() {
  xTrack.clear();
  yTrack.clear();
  headingTrack.clear();
  stateBox = initialBox;
}

}  // namespace ordavex
