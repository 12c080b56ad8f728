#include "landmarks/odometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

#include "interval/trigonometry.h"

// Why the bounds hold. Let the true inputs be v(τ), ω(τ) and the nominal ones ṽ(τ), ω̃(τ) (the
// commands at τ - lag), with |v - ṽ| <= e_v and |ω - ω̃| <= e_ω at every instant, and, when given,
// |∫_s^t (v - ṽ)| <= c_v + d_v (t - s) and |∫_s^t (ω - ω̃)| <= c_ω + d_ω (t - s) over every
// interval. From time s on, the heading is θ(s) + φ(τ) with φ(τ) = ∫_s^τ ω, the nominal one
// φ̃(τ) = ∫_s^τ ω̃, and
//
//   |φ(τ) - φ̃(τ)| = |∫_s^τ (ω - ω̃)| <= δ(τ) = min(e_ω (τ - s), c_ω + d_ω (τ - s)).
//
// The displacement is D = ∫_s^t v e^{i(θ(s) + φ)} = e^{iθ(s)} ∫_s^t v e^{iφ}, the nominal one
// d̃ = ∫_s^t ṽ e^{iφ̃} (in the frame of θ(s)), so that |D - e^{iθ(s)} d̃| = |∫ (v e^{iφ} - ṽ e^{iφ̃})|
// <= |∫ (v - ṽ) e^{iφ}| + ∫ |ṽ| |e^{iφ} - e^{iφ̃}|, and |e^{ia} - e^{ib}| <= min(|a - b|, 2) bounds
// the second term by ρ1 = ∫_s^t |ṽ| min(δ(τ), 2) dτ. The first term, E_v, is at most
// ∫ |v - ṽ| <= e_v (t - s). With E(τ) = ∫_s^τ (v - ṽ), so that |E(τ)| <= c_v + d_v (τ - s), two
// integrations by parts bound it as well: against the true heading (|φ'| = |ω| <= |ω̃| + e_ω),
// |∫ (v - ṽ) e^{iφ}| <= |E(t)| + ∫_s^t |E| |ω| dτ <= (c_v + d_v (t - s))
// + ∫_s^t (c_v + d_v (τ - s)) (|ω̃| + e_ω) dτ; and against the nominal one, after splitting
// e^{iφ} = e^{iφ̃} + (e^{iφ} - e^{iφ̃}), |∫ (v - ṽ) e^{iφ}| <= |E(t)| + ∫_s^t |E| |ω̃| dτ
// + e_v ∫_s^t min(δ(τ), 2) dτ. E_v is the smallest of the three. Every bound grows with t, so the
// bounds at t hold at every instant of [s, t]. A drift bound of several lines c_j + d_j T holds
// line by line: each line alone gives a δ, a ρ1, an ∫ min(δ, 2) and an E_v that hold, and each of
// them is taken as the least over the lines.
//
// The nominal quantities come from running sums over the held commands: over a command of
// constant ṽ, ω̃ lasting h from heading Θ, the heading gains ω̃ h and the position
// ∫_0^h ṽ e^{i(Θ + ω̃ u)} du = ṽ h sinc(ω̃ h / 2) e^{i(Θ + ω̃ h / 2)} (an arc, a segment when
// ω̃ = 0). Between two times, Φ̃ is the difference of the headings and d̃ the difference of the
// positions turned back by the heading at s. ρ1 and ∫ min(δ, 2) split [s, t] where min(δ, 2)
// changes from one of its three pieces (e_ω u, c_ω + d_ω u, 2) to the next; on each part the
// integral of |ṽ| times a linear function of τ - s is a combination of the sums ∫ |ṽ| and
// ∫ |ṽ| σ dσ. Each piece bounds min(δ, 2) from above everywhere, so wherever the split falls the
// sum bounds the integral from above; the split points need no care.
//
// In the rigorous arithmetic every sum is an interval computed with outward rounding (its
// operations and the sine's, cosine's and sinc's enclosures), so each encloses the exact sum of
// the commands read from the file; the time on the commands' clock, t - lag, is such an interval
// too, and the sums at it are enclosed over the whole interval. The settings and the scenario's
// numbers are taken as the doubles they were read as. The bounds δ and ρ are rounded upwards.
// In the reference arithmetic the same expressions are plain doubles.

namespace ordavex {

namespace {

// a + b + ... rounded up, for non-negative terms.
template <class R>
double UpSum(std::initializer_list<double> terms) {
  double sum = 0.0;
  for (double t : terms) {
    sum = R::Up(sum + t);
  }
  return sum;
}

OdometrySums ZeroSums() {
  const interval zero(0.0);
  return {zero, zero, zero, zero, zero, zero, zero};
}

OdometrySums HullOf(const OdometrySums& a, const OdometrySums& b) {
  return {a.heading | b.heading,
          a.x | b.x,
          a.y | b.y,
          a.speed | b.speed,
          a.speedMoment | b.speedMoment,
          a.turnRate | b.turnRate,
          a.turnRateMoment | b.turnRateMoment};
}

}  // namespace

template <class R>
Odometry<R>::Odometry(std::span<const LandmarkScenario::Command> commands,
                      const LandmarkSettings& settings)
    : commands_(commands),
      settings_(settings),
      lag_(settings.lag),
      turnLines_(settings.turnRateDrift.Lines()),
      speedLines_(settings.speedDrift.Lines()) {
  if (turnLines_.empty()) {
    turnLines_.push_back({});  // no drift bound: one pass with the instantaneous bound alone
  }
  if (commands_.empty()) {
    throw std::invalid_argument("odometry: a scenario without commands");
  }
  table_.push_back({0, ZeroSums()});
}

template <class R>
interval Odometry<R>::Clock(double t) const {
  return Sub<R>(interval(t), lag_);
}

template <class R>
OdometrySums Odometry<R>::Advance(std::size_t j, const OdometrySums& start,
                                  const interval& clock) const {
  const LandmarkScenario::Command& c = commands_[j];
  const interval h = Sub<R>(clock, interval(c.t));
  const interval turn = Scale<R>(c.omega, h);
  const interval half = Scale<R>(0.5, turn);
  const interval length = Mul<R>(Scale<R>(c.v, h), Sinc<R>(half));
  const interval chordHeading = Add<R>(start.heading, half);
  const interval mid = Scale<R>(0.5, Add<R>(interval(c.t), clock));
  const interval speed = Scale<R>(std::fabs(c.v), h);
  const interval turnRate = Scale<R>(std::fabs(c.omega), h);
  interval sin;
  interval cos;
  SinCos<R>(chordHeading, sin, cos);
  return {Add<R>(start.heading, turn),
          Add<R>(start.x, Mul<R>(length, cos)),
          Add<R>(start.y, Mul<R>(length, sin)),
          Add<R>(start.speed, speed),
          Add<R>(start.speedMoment, Mul<R>(speed, mid)),
          Add<R>(start.turnRate, turnRate),
          Add<R>(start.turnRateMoment, Mul<R>(turnRate, mid))};
}

template <class R>
void Odometry<R>::Reach(double t) {
  const double until = Clock(t).sup;
  while (table_.back().command + 1 < commands_.size() &&
         commands_[table_.back().command + 1].t <= until) {
    const Boundary& last = table_.back();
    const std::size_t next = last.command + 1;
    table_.push_back({next, Advance(last.command, last.sums, interval(commands_[next].t))});
  }
}

template <class R>
void Odometry<R>::Release(double t) {
  const double from = Clock(t).inf;
  while (table_.size() >= 2 && commands_[table_[1].command].t <= from) {
    table_.pop_front();
  }
}

template <class R>
OdometrySums Odometry<R>::SumsAt(const interval& clock) const {
  // The last kept boundary at or before the clock's lower end; before the first command, the
  // first command holds.
  const auto after = std::upper_bound(
      table_.begin(), table_.end(), clock.inf,
      [this](double value, const Boundary& b) { return value < commands_[b.command].t; });
  if (after == table_.begin() && table_.front().command != 0) {
    throw std::logic_error("odometry: asked about a time it has let go of");
  }
  auto at = after == table_.begin() ? after : after - 1;
  const auto endOf = [this](const Boundary& b) {
    return b.command + 1 < commands_.size() ? commands_[b.command + 1].t
                                            : std::numeric_limits<double>::infinity();
  };
  if (clock.sup <= endOf(*at)) {
    return Advance(at->command, at->sums, clock);
  }
  // An interval clock across command boundaries (the rigorous arithmetic only, within a few
  // ulps): the hull of the pieces on each command.
  OdometrySums sums = Advance(at->command, at->sums, interval(clock.inf, endOf(*at)));
  for (++at; at != table_.end() && commands_[at->command].t <= clock.sup; ++at) {
    const double end = std::min(clock.sup, endOf(*at));
    sums = HullOf(sums, Advance(at->command, at->sums, interval(commands_[at->command].t, end)));
  }
  return sums;
}

template <class R>
OdometryAnchor Odometry<R>::At(double t) const {
  const interval clock = Clock(t);
  return {t, clock, SumsAt(clock)};
}

template <class R>
double Odometry<R>::LinearIntegral(double A, double B, const interval& s, const OdometrySums& a,
                                   const OdometrySums& b) const {
  const interval speed = Sub<R>(b.speed, a.speed);
  const interval moment = Sub<R>(Sub<R>(b.speedMoment, a.speedMoment), Mul<R>(s, speed));
  const double value = Add<R>(Scale<R>(A, speed), Scale<R>(B, moment)).sup;
  return value > 0 ? value : 0.0;
}

template <class R>
Motion Odometry<R>::Between(const OdometryAnchor& from, const OdometryAnchor& to) const {
  Motion m;
  if (from.t == to.t) {
    m.turn = m.dx = m.dy = interval(0.0);
    return m;
  }
  const OdometrySums& a = from.sums;
  const OdometrySums& b = to.sums;
  m.turn = Sub<R>(b.heading, a.heading);
  const interval moveX = Sub<R>(b.x, a.x);
  const interval moveY = Sub<R>(b.y, a.y);
  interval s;
  interval c;
  SinCos<R>(a.heading, s, c);
  m.dx = Add<R>(Mul<R>(c, moveX), Mul<R>(s, moveY));
  m.dy = Sub<R>(Mul<R>(c, moveY), Mul<R>(s, moveX));

  const double span = std::max(0.0, Sub<R>(to.clock, from.clock).sup);
  const double ew = settings_.turnRateError;
  const double ev = settings_.speedError;
  // Each line of a drift bound bounds the error on its own, so each gives bounds of its own and
  // the least of them holds (without a drift bound, the instantaneous one alone).
  const bool turnDrift = settings_.turnRateDrift.given;

  m.headingError = R::Up(ew * span);
  double rho1 = std::numeric_limits<double>::infinity();
  double headingIntegral = std::numeric_limits<double>::infinity();
  for (const LandmarkSettings::Drift::Line& line : turnLines_) {
    if (turnDrift) {
      m.headingError = std::min(m.headingError, UpSum<R>({line.c, R::Up(line.d * span)}));
    }
    const auto [rho, integral] = TurnIntegrals(from, to, turnDrift, line);
    rho1 = std::min(rho1, rho);
    headingIntegral = std::min(headingIntegral, integral);
  }

  double speedTerm = R::Up(ev * span);
  for (const LandmarkSettings::Drift::Line& line : speedLines_) {
    const double cv = line.c;
    const double dv = line.d;
    const interval turned = Sub<R>(b.turnRate, a.turnRate);
    const double weighted = std::max(
        0.0, Sub<R>(Sub<R>(b.turnRateMoment, a.turnRateMoment), Mul<R>(from.clock, turned)).sup);
    // |E(t)| + ∫ |E| |ω̃|, then e_ω ∫ |E| (the true heading) or e_v ∫ min(δ, 2) (the nominal one).
    const double common = UpSum<R>(
        {cv, R::Up(dv * span), R::Up(cv * std::max(0.0, turned.sup)), R::Up(dv * weighted)});
    const double trueHeading =
        R::Up(ew * UpSum<R>({R::Up(cv * span), R::Up(R::Up(dv * R::Up(span * span)) / 2)}));
    const double nominalHeading = R::Up(ev * headingIntegral);
    speedTerm = std::min(speedTerm, R::Up(common + std::min(trueHeading, nominalHeading)));
  }
  m.positionError = R::Up(rho1 + speedTerm);
  return m;
}

template <class R>
std::pair<double, double> Odometry<R>::TurnIntegrals(
    const OdometryAnchor& from, const OdometryAnchor& to, bool drift,
    const LandmarkSettings::Drift::Line& line) const {
  const OdometrySums& a = from.sums;
  const OdometrySums& b = to.sums;
  const double ew = settings_.turnRateError;
  // Where min(δ, 2) goes from e_ω u to c_ω + d_ω u (k1) and on to 2 (k2), u from s.
  constexpr double kNever = std::numeric_limits<double>::infinity();
  const double reachesTwo = ew > 0 ? 2 / ew : kNever;
  double k1 = reachesTwo;
  double k2 = reachesTwo;
  if (drift) {
    const double meet = ew > line.d ? line.c / (ew - line.d) : kNever;
    if (meet < reachesTwo) {
      k1 = meet;
      k2 = line.d > 0 ? std::max(meet, (2 - line.c) / line.d) : kNever;
    }
  }
  // ρ1 = ∫ |ṽ| min(δ, 2) and ∫ min(δ, 2), piece by piece.
  double rho1 = 0.0;
  double headingIntegral = 0.0;
  if (from.clock.sup > to.clock.inf) {
    // Times too close to split: e_ω u bounds min(δ, 2) over all of it.
    rho1 = LinearIntegral(0.0, ew, from.clock, a, b);
    headingIntegral = TimeIntegral(0.0, ew, from.clock, from.clock, to.clock);
    return {rho1, headingIntegral};
  }
  const double start = from.clock.sup;
  const double end = to.clock.inf;
  const double x1 = std::clamp(start + k1, start, end);
  const double x2 = std::clamp(start + k2, x1, end);
  const bool endIsPoint = to.clock.inf == to.clock.sup;
  const OdometrySums at1 = x1 == end && endIsPoint ? b : SumsAt(interval(x1));
  const OdometrySums at2 = x2 == x1 ? at1 : (x2 == end && endIsPoint ? b : SumsAt(interval(x2)));
  rho1 = LinearIntegral(0.0, ew, from.clock, a, at1);
  headingIntegral = TimeIntegral(0.0, ew, from.clock, from.clock, interval(x1));
  if (x2 != x1) {
    rho1 = R::Up(rho1 + LinearIntegral(line.c, line.d, from.clock, at1, at2));
    headingIntegral = R::Up(headingIntegral +
                            TimeIntegral(line.c, line.d, from.clock, interval(x1), interval(x2)));
  }
  if (!(x2 == end && endIsPoint)) {
    rho1 = R::Up(rho1 + LinearIntegral(2.0, 0.0, from.clock, at2, b));
    headingIntegral =
        R::Up(headingIntegral + TimeIntegral(2.0, 0.0, from.clock, interval(x2), to.clock));
  }
  return {rho1, headingIntegral};
}

template <class R>
double Odometry<R>::TimeIntegral(double A, double B, const interval& s, const interval& a,
                                 const interval& b) {
  const interval ua = Sub<R>(a, s);
  const interval ub = Sub<R>(b, s);
  const interval linear = Scale<R>(A, Sub<R>(ub, ua));
  const interval square = Scale<R>(0.5 * B, Sub<R>(Sqr<R>(ub), Sqr<R>(ua)));
  const double value = Add<R>(linear, square).sup;
  return value > 0 ? value : 0.0;
}

template class Odometry<RoundNearest>;
template class Odometry<RoundOutward>;

}  // namespace ordavex
