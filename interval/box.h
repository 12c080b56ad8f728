#pragma once

#include <array>
#include <utility>
#include <vector>

#include "interval/interval.h"

namespace ordavex {

// Vector of intervals with components numbered 1 to Size(). Empty when it has no component or an
// empty one. A box owns its components and copies deeply; up to kInlineDim components are held
// inline, so copying a state box costs no heap allocation.
class box {
 public:
  static constexpr int kInlineDim = 4;

  // Dimension 0 (an empty box).
  box() = default;
  // Dimension n (0 if n < 0), every component the empty interval.
  explicit box(int n);

  box(const box& other) = default;
  box& operator=(const box& other) = default;
  // A moved-from box has dimension 0, so that it never claims components it no longer holds.
  box(box&& other) noexcept
      : inlineData(other.inlineData),
        heapData(std::move(other.heapData)),
        dim(std::exchange(other.dim, 0)) {}
  box& operator=(box&& other) noexcept {
    if (this != &other) {
      inlineData = other.inlineData;
      heapData = std::move(other.heapData);
      dim = std::exchange(other.dim, 0);
    }
    return *this;
  }
  ~box() = default;

  // Component i, 1-based; i must lie in 1..Size() (not checked).
  interval& operator[](int i) { return data()[i - 1]; }
  const interval& operator[](int i) const { return data()[i - 1]; }

  int Size() const { return dim; }

  interval* data() { return dim <= kInlineDim ? inlineData.data() : heapData.data(); }
  const interval* data() const { return dim <= kInlineDim ? inlineData.data() : heapData.data(); }

 private:
  std::array<interval, kInlineDim> inlineData{};
  std::vector<interval> heapData;
  int dim = 0;
};

// True when the box has dimension 0 or an empty component.
bool IsEmpty(const box& X);
// Component-wise sum; B must have at least A's dimension.
box operator+(const box& A, const box& B);
// Index of the component of largest Width, ties to the lowest index; X must not have dimension 0.
int WidestComponent(const box& X);
// Stored-bound width of the widest component (0 for a box of default empty intervals).
double Width(const box& X);
// Splits X across its widest component (or component i) at (inf + 1.01 sup) / 2.01 into a lower
// half L and an upper half R, which share the cut value. X must be non-empty.
void Bisect(const box& X, box& L, box& R);
void Bisect(const box& X, box& L, box& R, int i);
// Largest bound difference (Hausdorff distance in the maximum norm); -1 if a component of either
// box is empty, 0 for boxes of dimension 0.
double Distance(const box& A, const box& B);
// Component-wise hull; an empty operand yields a copy of the other.
box operator|(const box& A, const box& B);
// Hull of a list, folded from the first box; EmptyBox(0) for an empty list.
box Hull(const std::vector<box>& list);
// A box of n empty components; EmptyBox(0) has dimension 0.
box EmptyBox(int n);

}  // namespace ordavex
