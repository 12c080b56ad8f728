#include "interval/relaxed_intersection.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>

namespace ordavex {

namespace {

// Runs of this many bornes are insertion-sorted in place, then merged pairwise.
constexpr std::size_t kRun = 16;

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

// The points covered by at least p of the listed intervals form segments [a, b]: a is the lower
// bound at which the count of open intervals reaches p, b the upper bound at which it falls below
// p again. X becomes the hull of those segments cut to X. The bounds are swept in the order a
// stable sort of all 2n of them would give: by value, and on equal values by creation order, in
// which the bounds of interval j come at 2j (lower) and 2j + 1 (upper) (kInOrder), or with every
// lower bound of a value before its upper bounds (kTouchingMeet). The lower and the upper bounds
// are each sorted on their own (stably; a borne's side holds the index of its interval), since
// two sorts of n are cheaper than one of 2n. Empty listed intervals, and any with a NaN bound,
// cover nothing and are left out. bound(j, lower) reads a bound of interval j, empty(j) its
// emptiness. scratch holds at least RelaxedIntersectionScratch(n) bornes.
template <typename Bound, typename Empty>
void SweepBounds(interval& X, int p, std::size_t n, Bound bound, Empty empty, borne* scratch,
                 EqualBounds ties) {
  if (X.isEmpty) {
    return;
  }
  // Every point of X lies in at least 0 intervals.
  if (p <= 0) {
    return;
  }
  borne* lows = scratch;
  borne* highs = lows + n;
  std::size_t used = 0;
  for (std::size_t j = 0; j < n; ++j) {
    const double lo = bound(j, true);
    const double hi = bound(j, false);
    if (empty(j) || std::isnan(lo) || std::isnan(hi)) {
      continue;
    }
    lows[used] = borne(lo, static_cast<int>(used));
    highs[used] = borne(hi, static_cast<int>(used));
    ++used;
  }
  const bool merging = used > kRun;
  borne* buffer = merging ? highs + n : nullptr;
  const auto less = [](const borne& a, const borne& b) { return a.value < b.value; };
  const borne* sortedLows = StableSort(lows, buffer, used, less);
  const borne* sortedHighs = StableSort(highs, merging ? buffer + n : nullptr, used, less);

  const double xInf = X.inf;
  const double xSup = X.sup;
  const std::ptrdiff_t need = p;
  std::ptrdiff_t count = 0;
  bool haveSegment = false;
  double start = 0;
  double lo = 0;
  double hi = 0;
  std::size_t i = 0;
  std::size_t k = 0;
  while (k < used) {
    // A lower bound goes first unless the upper bound is smaller, or equal and made earlier
    // (in order) or equal at all (touching intervals meet).
    const bool opening =
        i < used &&
        (less(sortedLows[i], sortedHighs[k]) ||
         (!less(sortedHighs[k], sortedLows[i]) &&
          (ties == EqualBounds::kTouchingMeet || sortedLows[i].side <= sortedHighs[k].side)));
    if (opening) {
      if (++count == need) {
        start = sortedLows[i].value;
      }
      ++i;
      continue;
    }
    const double end = sortedHighs[k++].value;
    if (count-- == need && end >= xInf && start <= xSup) {
      // The segment [start, end] meets X.
      if (!haveSegment) {
        lo = start > xInf ? start : xInf;
        haveSegment = true;
      }
      hi = end < xSup ? end : xSup;
    }
  }
  X = haveSegment ? interval(lo, hi) : interval();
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
      [list](std::size_t j) { return list[j].isEmpty; }, scratch.data(), EqualBounds::kInOrder);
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
        [list, i](std::size_t j) { return list[j][i].isEmpty; }, scratch.data(), ties);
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
