#include "interval/relaxed_intersection.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>

namespace ordavex {

namespace {

// Runs of this many bornes are insertion-sorted in place, then merged pairwise.
constexpr std::size_t kRun = 16;

// NaN bounds would break the strict weak ordering the sort needs; ordering them after every
// number keeps the sort well defined and leaves the order of all other bornes as operator<.
bool NanLast(const borne& a, const borne& b) {
  return a.value < b.value || (std::isnan(b.value) && !std::isnan(a.value));
}

template <typename Less>
void InsertionSort(borne* first, borne* last, Less less) {
  for (borne* i = first + (first == last ? 0 : 1); i < last; ++i) {
    const borne v = *i;
    borne* j = i;
    while (j > first && less(v, *(j - 1))) {
      *j = *(j - 1);
      --j;
    }
    *j = v;
  }
}

// Stable sort of data[0, n) using buffer[0, n) as merge space, so that no allocation is made.
// Returns where the sorted sequence ended up (data or buffer).
template <typename Less>
const borne* StableSort(borne* data, borne* buffer, std::size_t n, Less less) {
  for (std::size_t i = 0; i < n; i += kRun) {
    InsertionSort(data + i, data + std::min(i + kRun, n), less);
  }
  borne* src = data;
  borne* dst = buffer;
  for (std::size_t width = kRun; width < n; width *= 2) {
    for (std::size_t lo = 0; lo < n; lo += 2 * width) {
      const std::size_t mid = std::min(lo + width, n);
      const std::size_t hi = std::min(lo + 2 * width, n);
      // std::merge takes from the first range on ties, which keeps the sort stable.
      std::merge(src + lo, src + mid, src + mid, src + hi, dst + lo, less);
    }
    std::swap(src, dst);
  }
  return src;
}

// The lower bounds of the n listed intervals and their upper bounds, each list sorted on its own
// (stably; here a borne's side holds the index of its interval), then swept in the order a stable
// sort of all 2n bornes would give: by value, and on equal values by creation order, in which the
// bounds of interval j come at 2j (lower) and 2j + 1 (upper). Two sorts of n are cheaper than one
// of 2n. bound(j, lower) reads a bound of interval j.
// scratch holds at least RelaxedIntersectionScratch(n) bornes.
template <typename Bound>
void SweepBounds(interval& X, int p, std::size_t n, Bound bound, borne* scratch, EqualBounds ties) {
  const bool merging = n > kRun;
  borne* lows = scratch;
  borne* highs = lows + n;
  bool hasNan = false;
  for (std::size_t j = 0; j < n; ++j) {
    const double lo = bound(j, true);
    const double hi = bound(j, false);
    lows[j] = borne(lo, static_cast<int>(j));
    highs[j] = borne(hi, static_cast<int>(j));
    hasNan = hasNan || std::isnan(lo) || std::isnan(hi);
  }
  borne* buffer = merging ? highs + n : nullptr;
  const auto less = [hasNan](const borne& a, const borne& b) {
    return hasNan ? NanLast(a, b) : a.value < b.value;
  };
  const borne* sortedLows = StableSort(lows, buffer, n, less);
  const borne* sortedHighs = StableSort(highs, merging ? buffer + n : nullptr, n, less);

  const double xInf = X.inf;
  const double xSup = X.sup;
  const std::ptrdiff_t need = p;
  std::ptrdiff_t count = 0;
  bool haveLo = false;
  bool haveHi = false;
  double lo = 0;
  double hi = 0;
  std::size_t i = 0;
  std::size_t k = 0;
  while (i < n || k < n) {
    // A lower bound goes first unless the upper bound is smaller, or equal and made earlier
    // (in order) or equal at all (touching intervals meet).
    const bool opening = k == n || (i < n && (less(sortedLows[i], sortedHighs[k]) ||
                                              (!less(sortedHighs[k], sortedLows[i]) &&
                                               (ties == EqualBounds::kTouchingMeet ||
                                                sortedLows[i].side <= sortedHighs[k].side))));
    if (opening) {
      const double value = sortedLows[i++].value;
      ++count;
      if (!haveLo && count >= need && xInf <= value && value <= xSup) {
        lo = value;
        haveLo = true;
      }
    } else {
      const double value = sortedHighs[k++].value;
      --count;
      if (count >= need - 1 && xInf <= value && value <= xSup) {
        hi = value;
        haveHi = true;
      }
    }
  }
  if (!haveHi) {
    X = interval();
    return;
  }
  // A qualifying upper bound without a qualifying lower bound means that at least p intervals
  // are already open at X.inf, so X.inf is the lower end of the covered points.
  X = interval(haveLo ? lo : xInf, hi);
}

}  // namespace

std::size_t RelaxedIntersectionScratch(std::size_t n) {
  return n > kRun ? 4 * n : 2 * n;  // with merge space behind both halves
}

void RelaxedIntersection(interval& X, int p, std::span<const interval> list,
                         std::vector<borne>& scratch) {
  scratch.resize(RelaxedIntersectionScratch(list.size()));
  SweepBounds(
      X, p, list.size(),
      [list](std::size_t j, bool lower) { return lower ? list[j].inf : list[j].sup; },
      scratch.data(), EqualBounds::kInOrder);
}

void RelaxedIntersection(interval& X, int p, const std::vector<interval>& list) {
  std::vector<borne> scratch;
  RelaxedIntersection(X, p, std::span<const interval>(list), scratch);
}

void RelaxedIntersection(box& X, int p, std::span<const box> list, std::span<borne> scratch,
                         EqualBounds ties) {
  if (scratch.size() < RelaxedIntersectionScratch(list.size())) {
    throw std::invalid_argument("RelaxedIntersection: scratch too small for the listed boxes");
  }
  for (int i = 1; i <= X.Size(); ++i) {
    SweepBounds(
        X[i], p, list.size(),
        [list, i](std::size_t j, bool lower) { return lower ? list[j][i].inf : list[j][i].sup; },
        scratch.data(), ties);
  }
}

void RelaxedIntersection(box& X, int p, std::span<const box> list, std::vector<borne>& scratch,
                         EqualBounds ties) {
  scratch.resize(RelaxedIntersectionScratch(list.size()));
  RelaxedIntersection(X, p, list, std::span<borne>(scratch), ties);
}

void RelaxedIntersection(box& X, int p, const std::vector<box>& list) {
  std::vector<borne> scratch;
  RelaxedIntersection(X, p, std::span<const box>(list), scratch);
}

}  // namespace ordavex
