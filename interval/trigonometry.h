#pragma once

#include "interval/interval.h"

namespace ordavex {

inline constexpr double PI = 3.141592653589793;
inline constexpr double HALF_PI = 1.5707963267948966;
inline constexpr double THREE_HALF_PI = 3 * HALF_PI;
inline constexpr double FIVE_HALF_PI = 5 * HALF_PI;
inline constexpr double SEVEN_HALF_PI = 7 * HALF_PI;
inline constexpr double TWO_PI = 4 * HALF_PI;

// X shifted by a whole number of periods so that its lower bound lies in [0, period). Empty if X
// is empty; X itself, unshifted, when the number of periods is not finite or does not fit an int.
interval Modulo(const interval& X, double period);
// Enclosure of sin over X; empty if X is empty. [-1, 1] when X cannot be reduced (a lower bound
// beyond 2^31 periods, infinite or NaN).
interval Sin(const interval& X);
// Sin(X + [HALF_PI, HALF_PI]); empty if X is empty.
interval Cos(const interval& X);

// Contractors of Y = sin(X), Y = cos(X) and Z = X + Y: dir = 1 narrows the result variable,
// dir = -1 the arguments, any other dir changes nothing. The backward sine keeps a bound of X
// whose distance in periods is not finite or does not fit an int.
void Csin(interval& Y, interval& X, int dir);
void Ccos(interval& Y, interval& X, int dir);
void Cplus(interval& Z, interval& X, interval& Y, int dir);

}  // namespace ordavex
