#pragma once

#include <cstddef>
#include <deque>
#include <span>
#include <utility>
#include <vector>

#include "interval/interval.h"
#include "landmarks/scenario.h"
#include "landmarks/settings.h"

namespace ordavex {

// Running sums of the nominal motion from the first command on, at one time of the commands'
// clock (true time minus the lag): the nominal heading, the nominal position in the frame of the
// heading at the first command, and the integrals of |ṽ| and |ω̃|, plain and weighted by the time,
// from which the error bounds between any two times follow. Intervals: points in the reference
// arithmetic, enclosures of the exact sums in the rigorous one.
struct OdometrySums {
  interval heading;
  interval x;
  interval y;
  interval speed;           // ∫ |ṽ|
  interval speedMoment;     // ∫ |ṽ(σ)| σ dσ
  interval turnRate;        // ∫ |ω̃|
  interval turnRateMoment;  // ∫ |ω̃(σ)| σ dσ
};

// A time of the run and the odometry's sums there.
struct OdometryAnchor {
  double t = 0.0;
  // t - lag on the commands' clock.
  interval clock;
  OdometrySums sums;
};

// What the odometry says of the motion between two times s <= t, for every input trajectory
// within the bounds of the settings: the heading turns by Φ̃ ± δ, and the position moves by
// R(θ(s)) d̃ + w with |w| <= ρ. δ and ρ hold at every instant of [s, t] (as bounds at t they are
// the largest over [s, t]).
struct Motion {
  interval turn;  // Φ̃(s, t)
  interval dx;    // d̃(s, t), in the frame of the heading at s
  interval dy;
  double headingError = 0.0;   // δ
  double positionError = 0.0;  // ρ
};

// The nominal motion of the held commands and its error bounds. It keeps the sums at the command
// boundaries from the oldest time still asked about to the newest, so that its memory stays flat
// however long the run, and a query costs a search among those boundaries: the motion between a
// measurement and the current step costs the same whatever the number of commands between them.
//
// Times are asked about in increasing order of the newest (Reach), and nothing before a time once
// that time has been let go (Release). The scenario's commands must outlive the odometry.
template <class R>
class Odometry {
 public:
  Odometry(std::span<const LandmarkScenario::Command> commands, const LandmarkSettings& settings);

  // Makes every time up to t answerable.
  void Reach(double t);
  // Lets go of the sums before time t: no later query asks about an earlier time.
  void Release(double t);

  // The sums at time t (between the released time and the reached one).
  OdometryAnchor At(double t) const;
  // The motion from `from` to `to` (from.t <= to.t); no motion at all when the times are equal.
  Motion Between(const OdometryAnchor& from, const OdometryAnchor& to) const;

  // Command boundaries kept (for the memory checks).
  std::size_t KeptBoundaries() const { return table_.size(); }

 private:
  struct Boundary {
    std::size_t command;  // the command that starts here
    OdometrySums sums;
  };

  // The time on the commands' clock.
  interval Clock(double t) const;
  // The sums at a time of the commands' clock, an interval in the rigorous arithmetic (the
  // subtraction of the lag): enclosed over the whole interval.
  OdometrySums SumsAt(const interval& clock) const;
  // The sums at `clock`, from those at the start of command j (clock may lie before the first
  // command: the first command is taken to hold before it).
  OdometrySums Advance(std::size_t j, const OdometrySums& start, const interval& clock) const;
  // ∫ |ṽ| f(σ - s) over [a, b], f(u) = A + B u, from the sums at a and b; an upper bound.
  double LinearIntegral(double A, double B, const interval& s, const OdometrySums& a,
                        const OdometrySums& b) const;
  // ρ1 = ∫ |ṽ| min(δ, 2) and ∫ min(δ, 2) over [from, to], upper bounds, with δ from e_ω and,
  // when `drift`, the turn-rate drift line `line`.
  std::pair<double, double> TurnIntegrals(const OdometryAnchor& from, const OdometryAnchor& to,
                                          bool drift,
                                          const LandmarkSettings::Drift::Line& line) const;
  // ∫ f(σ - s) dσ over [a, b], f(u) = A + B u; an upper bound.
  static double TimeIntegral(double A, double B, const interval& s, const interval& a,
                             const interval& b);

  std::span<const LandmarkScenario::Command> commands_;
  LandmarkSettings settings_;
  interval lag_;
  // The drift bounds' lines (one line of zeros for the turn rate without a drift bound).
  std::vector<LandmarkSettings::Drift::Line> turnLines_;
  std::vector<LandmarkSettings::Drift::Line> speedLines_;
  std::deque<Boundary> table_;
};

}  // namespace ordavex
