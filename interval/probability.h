#pragma once

namespace ordavex {

// Closed-form approximation of the error function: odd, 0 at 0, tends to 1; within about 0.022
// of erf.
double ErfApprox(double x);
// Normal approximation (no continuity correction) of the probability that more than k of n
// measurements are wrong when each is correct with probability p. Returns p itself when p is 0
// or 1 exactly; NaN for any other p outside (0, 1); for n <= 0 (no measurement), 1 if k < 0 and
// 0 otherwise.
double BinomialTail(int n, double p, int k);

}  // namespace ordavex
