#include "interval/relaxed_intersection.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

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

}  // namespace

void RelaxedIntersection(interval& X, int p, std::span<const interval> list,
                         std::vector<borne>& scratch) {
  const std::size_t n = 2 * list.size();
  scratch.clear();
  bool hasNan = false;
  for (const interval& a : list) {
    scratch.emplace_back(a.inf, 1);
    scratch.emplace_back(a.sup, -1);
    hasNan = hasNan || std::isnan(a.inf) || std::isnan(a.sup);
  }
  if (n > kRun) {
    scratch.resize(2 * n);  // second half: merge space
  }
  borne* data = scratch.data();
  borne* buffer = data + (n > kRun ? n : 0);
  const borne* sorted =
      hasNan ? StableSort(data, buffer, n, NanLast)
             : StableSort(data, buffer, n, [](const borne& a, const borne& b) { return a < b; });

  const double xInf = X.inf;
  const double xSup = X.sup;
  const std::ptrdiff_t need = p;
  std::ptrdiff_t count = 0;
  bool haveLo = false;
  bool haveHi = false;
  double lo = 0;
  double hi = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const borne& b = sorted[k];
    count += b.side;
    const bool inside = xInf <= b.value && b.value <= xSup;
    if (b.side == 1 && count >= need && inside && !haveLo) {
      lo = b.value;
      haveLo = true;
    }
    if (b.side == -1 && count >= need - 1 && inside) {
      hi = b.value;
      haveHi = true;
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

void RelaxedIntersection(interval& X, int p, const std::vector<interval>& list) {
  std::vector<borne> scratch;
  RelaxedIntersection(X, p, std::span<const interval>(list), scratch);
}

void RelaxedIntersection(box& X, int p, std::span<const box> list, std::vector<interval>& column,
                         std::vector<borne>& scratch) {
  column.resize(list.size());
  for (int i = 1; i <= X.Size(); ++i) {
    for (std::size_t j = 0; j < list.size(); ++j) {
      column[j] = list[j][i];
    }
    RelaxedIntersection(X[i], p, std::span<const interval>(column), scratch);
  }
}

void RelaxedIntersection(box& X, int p, const std::vector<box>& list) {
  std::vector<interval> column;
  std::vector<borne> scratch;
  scratch.reserve(list.size() * 2 > kRun ? list.size() * 4 : list.size() * 2);
  RelaxedIntersection(X, p, std::span<const box>(list), column, scratch);
}

}  // namespace ordavex
