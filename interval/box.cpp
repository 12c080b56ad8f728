#include "interval/box.h"

#include <cmath>

namespace ordavex {

namespace {

// The cut of a bisection sits at 1.01/2.01 of the width; the factor is the double quotient,
// which differs in the last bit from its shortest decimal spelling.
constexpr double kCut = 1.0 / 2.01;

}  // namespace

box::box(int n) : dim(n < 0 ? 0 : n) {
  if (dim > kInlineDim) {
    heapData.assign(static_cast<std::size_t>(dim), interval());
  }
}

bool IsEmpty(const box& X) {
  if (X.Size() == 0) {
    return true;
  }
  for (int i = 1; i <= X.Size(); ++i) {
    if (X[i].isEmpty) {
      return true;
    }
  }
  return false;
}

box operator+(const box& A, const box& B) {
  box r(A.Size());
  for (int i = 1; i <= A.Size(); ++i) {
    r[i] = A[i] + B[i];
  }
  return r;
}

int WidestComponent(const box& X) {
  int best = 1;
  double w = Width(X[1]);
  for (int j = 2; j <= X.Size(); ++j) {
    const double wj = Width(X[j]);
    if (wj > w) {
      best = j;
      w = wj;
    }
  }
  return best;
}

double Width(const box& X) {
  const interval& widest = X[WidestComponent(X)];
  return widest.sup - widest.inf;
}

void Bisect(const box& X, box& L, box& R) {
  Bisect(X, L, R, WidestComponent(X));
}

void Bisect(const box& X, box& L, box& R, int i) {
  L = X;
  R = X;
  const double m = (X[i].inf + X[i].sup * 1.01) * kCut;
  L[i].sup = m;
  R[i].inf = m;
}

double Distance(const box& A, const box& B) {
  double r = 0;
  for (int i = 1; i <= A.Size(); ++i) {
    if (A[i].isEmpty || B[i].isEmpty) {
      return -1;
    }
    const double du = std::fabs(A[i].sup - B[i].sup);
    const double dl = std::fabs(A[i].inf - B[i].inf);
    const double d = du < dl ? dl : du;
    if (r < d) {
      r = d;
    }
  }
  return r;
}

box operator|(const box& A, const box& B) {
  if (IsEmpty(A)) {
    return B;
  }
  if (IsEmpty(B)) {
    return A;
  }
  const int n = A.Size() < B.Size() ? B.Size() : A.Size();
  box r(n);
  // Operands of unequal dimension are a caller's mistake; a missing component is taken as
  // empty rather than read out of bounds.
  for (int i = 1; i <= n; ++i) {
    const interval a = i <= A.Size() ? A[i] : interval();
    const interval b = i <= B.Size() ? B[i] : interval();
    r[i] = a | b;
  }
  return r;
}

box Hull(const std::vector<box>& list) {
  if (list.empty()) {
    return EmptyBox(0);
  }
  box r = list.front();
  for (std::size_t k = 1; k < list.size(); ++k) {
    r = r | list[k];
  }
  return r;
}

box EmptyBox(int n) {
  return box(n);
}

}  // namespace ordavex
