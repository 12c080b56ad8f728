#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "interval/box.h"
#include "interval/interval.h"

namespace ordavex {

// One bound of a listed interval: side +1 opens an interval, -1 closes it. Ordered by value only.
struct borne {
  double value = 0.0;
  int side = 0;

  borne() = default;
  borne(double v, int s) : value(v), side(s) {}
};

inline bool operator<(const borne& a, const borne& b) {
  return a.value < b.value;
}

// How bounds of equal value are swept: an upper bound listed before an equal lower bound closes
// first (kInOrder, the estimator's reference behaviour), or every lower bound of a value opens
// before any upper bound of that value closes (kTouchingMeet), so that closed intervals that only
// touch count as overlapping at their common point, as an enclosure needs.
enum class EqualBounds { kInOrder, kTouchingMeet };

// Narrows X to the hull of its points covered by at least p of the listed intervals, whatever
// the listed intervals reach outside X; empty when no such point exists. Bornes of equal value
// keep their creation order (stable sort), so an upper bound listed before an equal lower bound
// closes first. An empty listed interval, or one with a NaN bound, covers nothing. With p <= 0
// every point of X qualifies and X is kept; an empty X stays empty.
void RelaxedIntersection(interval& X, int p, const std::vector<interval>& list);
// Same, with a caller-provided scratch vector so that repeated calls do not allocate.
void RelaxedIntersection(interval& X, int p, std::span<const interval> list,
                         std::vector<borne>& scratch);

// Box form: each component i of X, in increasing order, is narrowed with the i-th components of
// the listed boxes.
void RelaxedIntersection(box& X, int p, const std::vector<box>& list);
// Same, reading the boxes in place and reusing a scratch vector between calls.
void RelaxedIntersection(box& X, int p, std::span<const box> list, std::vector<borne>& scratch,
                         EqualBounds ties = EqualBounds::kInOrder);
// The bornes the scratch of the next form needs for n listed boxes.
std::size_t RelaxedIntersectionScratch(std::size_t n);
// Same, with a scratch of at least RelaxedIntersectionScratch(list.size()) bornes that the caller
// owns, such as one on cache lines of its own.
void RelaxedIntersection(box& X, int p, std::span<const box> list, std::span<borne> scratch,
                         EqualBounds ties = EqualBounds::kInOrder);

}  // namespace ordavex
