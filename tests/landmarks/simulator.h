#pragma once

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "landmarks/evaluation.h"
#include "landmarks/scenario.h"
#include "landmarks/settings.h"

namespace ordavex::testing {

// How the true inputs stray from the commands, inside the bounds of the settings.
enum class Straying {
  kNone,
  // A constant error at 0.99 of what both the instantaneous and the integrated bounds allow.
  kSteady,
  // The error at 0.99 of the instantaneous bound, switching sign as often as the integrated
  // bound allows (with no integrated bound: every 0.5 s): the input at the edge all the time.
  kBangBang,
};

// A robot driving with piecewise-constant true inputs, integrated exactly (arcs), among landmarks:
// the commands it is given, the true inputs (the commands at t - lag plus an error within the
// settings' bounds) and its true pose at any time.
class Simulator {
 public:
  Simulator(const LandmarkSettings& settings, Straying straying, double duration,
            double commandRate = 10.0, unsigned seed = 1)
      : settings_(settings), duration_(duration) {
    // Commands: a wandering drive, forward and back, turning both ways.
    const double dt = 1.0 / commandRate;
    for (int j = 0; j * dt < duration; ++j) {
      const double t = j * dt;
      commands_.push_back({t, 0.4 + 0.3 * std::sin(0.23 * t) - (j % 97 == 5 ? 0.6 : 0.0),
                           0.35 * std::sin(0.17 * t + 0.4) + 0.1 * std::cos(1.3 * t)});
    }
    MakeErrors(straying, seed);
    Integrate();
  }

  const std::vector<LandmarkScenario::Command>& Commands() const { return commands_; }

  // The true pose at time t (0 <= t <= duration).
  Pose At(double t) const {
    auto it = std::upper_bound(pieces_.begin(), pieces_.end(), t,
                               [](double v, const Piece& p) { return v < p.t; });
    const Piece& p = *(it == pieces_.begin() ? it : it - 1);
    return Advance(p.start, p.v, p.omega, t - p.t);
  }

  // A scenario with the commands, the landmarks and exact measurements of every landmark within
  // `reach` metres every 1/rate s (those of one time in one frame), the truth at 20 Hz.
  LandmarkScenario Scenario(const std::vector<LandmarkScenario::KnownLandmark>& landmarks,
                            double rate = 3.0, double reach = 8.0) const {
    LandmarkScenario s;
    s.landmarks = landmarks;
    s.commands = commands_;
    for (int j = 1; j / rate < duration_; ++j) {
      const double t = j / rate;
      const Pose p = At(t);
      for (const auto& l : landmarks) {
        const double range = std::hypot(l.x - p.x, l.y - p.y);
        if (range < reach && range > 0.2) {
          s.measurements.push_back(
              {t, l.id, range,
               std::remainder(std::atan2(l.y - p.y, l.x - p.x) - p.theta, 2 * M_PI)});
        }
      }
    }
    for (int j = 0; j / 20.0 <= duration_; ++j) {
      const Pose p = At(j / 20.0);
      s.truth.push_back({j / 20.0, p.x, p.y, p.theta});
    }
    return s;
  }

  // A ring of n landmarks of radius r around (cx, cy).
  static std::vector<LandmarkScenario::KnownLandmark> Ring(int n, double r, double cx = 0,
                                                           double cy = 0) {
    std::vector<LandmarkScenario::KnownLandmark> ls;
    for (int i = 0; i < n; ++i) {
      ls.push_back(
          {10 + i, cx + r * std::cos(2 * M_PI * i / n), cy + r * std::sin(2 * M_PI * i / n)});
    }
    return ls;
  }

  // Moves every measurement's range and bearing to the edge of its bounds, so that the truth lies
  // on them (the side chosen at random).
  void ToTheEdges(LandmarkScenario& s, unsigned seed = 2) const {
    std::mt19937 gen(seed);
    std::bernoulli_distribution side(0.5);
    const auto& e = settings_.rangeError;
    for (auto& m : s.measurements) {
      const double r = m.range;
      // True r = r̃ + a2 + b2 r̃ (the measurement short) or r̃ - a1 - b1 r̃ (long).
      m.range = side(gen) ? 0.999 * (r - e.a2) / (1 + e.b2) + 0.001 * r
                          : 0.999 * (r + e.a1) / (1 - e.b1) + 0.001 * r;
      m.bearing += (side(gen) ? 0.999 : -0.999) * settings_.bearingError;
    }
  }

 private:
  struct Piece {
    double t;
    Pose start;
    double v;
    double omega;
  };

  static Pose Advance(const Pose& p, double v, double omega, double h) {
    const double turn = omega * h;
    const double sinc = std::fabs(turn / 2) < 1e-8 ? 1.0 : std::sin(turn / 2) / (turn / 2);
    const double chord = v * h * sinc;
    return {p.x + chord * std::cos(p.theta + turn / 2), p.y + chord * std::sin(p.theta + turn / 2),
            p.theta + turn};
  }

  // The errors as (switch time, speed error, turn-rate error), from time 0.
  void MakeErrors(Straying straying, unsigned seed) {
    const auto& s = settings_;
    // A drift bound of several lines holds line by line: the least c and the least d of its
    // lines make one line below all of them.
    const auto least = [](const LandmarkSettings::Drift& d) {
      LandmarkSettings::Drift one = d;
      for (const auto& line : d.further) {
        one.c = std::min(one.c, line.c);
        one.d = std::min(one.d, line.d);
      }
      return one;
    };
    const auto edge = [&](double e, const LandmarkSettings::Drift& drift, bool steady) {
      const LandmarkSettings::Drift d = least(drift);
      if (!d.given) {
        return steady ? 0.99 * e : 0.0;
      }
      return 0.99 * std::min(e, d.d);
    };
    const double steadyV = edge(s.speedError, s.speedDrift, true);
    const double steadyW = edge(s.turnRateError, s.turnRateDrift, true);
    if (straying == Straying::kNone) {
      errors_.push_back({0, 0, 0});
      return;
    }
    if (straying == Straying::kSteady) {
      errors_.push_back({0, steadyV, -steadyW});
      return;
    }
    // Bang-bang around the largest steady drift: amplitude A, half-period P with A P <= c.
    const auto wave = [&](double e, const LandmarkSettings::Drift& drift) {
      const LandmarkSettings::Drift d = least(drift);
      const double mean = d.given ? 0.99 * std::min(e, d.d) : 0.0;
      const double amplitude = 0.99 * e - mean;
      const double half = d.given ? (amplitude > 0 ? 0.99 * d.c / amplitude : 1.0) : 0.5;
      return std::array<double, 3>{mean, amplitude, std::max(half, 1e-3)};
    };
    const auto wv = wave(s.speedError, s.speedDrift);
    const auto ww = wave(s.turnRateError, s.turnRateDrift);
    std::mt19937 gen(seed);
    const double phaseV = std::uniform_real_distribution<double>(0, wv[2])(gen);
    const double phaseW = std::uniform_real_distribution<double>(0, ww[2])(gen);
    std::vector<double> times{0};
    for (double t = phaseV; t < duration_ + 1; t += wv[2]) {
      times.push_back(t);
    }
    for (double t = phaseW; t < duration_ + 1; t += ww[2]) {
      times.push_back(t);
    }
    std::sort(times.begin(), times.end());
    for (double t : times) {
      const double hv = std::floor((t - phaseV) / wv[2] + 1e-9);
      const double hw = std::floor((t - phaseW) / ww[2] + 1e-9);
      errors_.push_back({t, wv[0] + (static_cast<long>(hv) % 2 == 0 ? wv[1] : -wv[1]),
                         -(ww[0] + (static_cast<long>(hw) % 2 == 0 ? ww[1] : -ww[1]))});
    }
  }

  // The pieces of constant true input: command boundaries (shifted by the lag) and error switches.
  void Integrate() {
    std::vector<double> times{0};
    for (const auto& c : commands_) {
      if (c.t + settings_.lag > 0) {
        times.push_back(c.t + settings_.lag);
      }
    }
    for (const auto& e : errors_) {
      times.push_back(e.t);
    }
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    Pose pose{1.0, -0.5, 0.3};
    for (std::size_t i = 0; i < times.size(); ++i) {
      const double t = times[i];
      const double mid = i + 1 < times.size() ? (t + times[i + 1]) / 2 : t + 1;
      const auto& c = CommandAt(mid - settings_.lag);
      const auto& e = ErrorAt(mid);
      pieces_.push_back({t, pose, c.v + e.v, c.omega + e.omega});
      if (i + 1 < times.size()) {
        pose = Advance(pose, pieces_.back().v, pieces_.back().omega, times[i + 1] - t);
      }
    }
  }

  const LandmarkScenario::Command& CommandAt(double t) const {
    auto it =
        std::upper_bound(commands_.begin(), commands_.end(), t,
                         [](double v, const LandmarkScenario::Command& c) { return v < c.t; });
    return *(it == commands_.begin() ? it : it - 1);
  }

  struct Error {
    double t;
    double v;
    double omega;
  };
  const Error& ErrorAt(double t) const {
    auto it = std::upper_bound(errors_.begin(), errors_.end(), t,
                               [](double v, const Error& e) { return v < e.t; });
    return *(it == errors_.begin() ? it : it - 1);
  }

  LandmarkSettings settings_;
  double duration_;
  std::vector<LandmarkScenario::Command> commands_;
  std::vector<Error> errors_;
  std::vector<Piece> pieces_;
};

// Settings around the simulated robot: its errors, a window of 8 with 2 outliers tolerated.
inline LandmarkSettings SimulatedSettings(bool drift = true, double lag = 0.0) {
  LandmarkSettings s;
  s.m = 8;
  s.q = 2;
  s.bisectionLimit = 12;
  s.lag = lag;
  s.speedError = 0.05;
  s.turnRateError = 0.2;
  if (drift) {
    s.speedDrift = {true, 0.02, 0.01, {}};
    s.turnRateDrift = {true, 0.03, 0.02, {}};
  }
  s.rangeError = {0.05, 0.02, 0.05, 0.02};
  s.bearingError = 0.05;
  s.prior = {-15, 15, -15, 15, -3.2, 3.2};
  return s;
}

// A second line on each drift bound, tighter than SimulatedSettings's over short intervals (up to
// 0.75 s for the speed, 0.67 s for the turn rate) and steeper.
inline void AddShortDriftLines(LandmarkSettings& s) {
  s.speedDrift.further = {{0.005, 0.03}};
  s.turnRateDrift.further = {{0.01, 0.05}};
}

// The angle a - b in [-pi, pi].
inline double AngleDifference(double a, double b) {
  return std::remainder(a - b, 2 * M_PI);
}

}  // namespace ordavex::testing
