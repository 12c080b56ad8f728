#include "generator/particle_filter.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "generator/angles.h"
#include "generator/sampling.h"

namespace ordavex {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

struct Particle {
  double x = 0.0;
  double y = 0.0;
  double heading = 0.0;
  double speed = 0.0;
};

double Between(std::mt19937_64& engine, double lower, double upper) {
  return lower + (upper - lower) * UniformUnit(engine);
}

// Standard normal by Box-Muller, from two uniform numbers of our own mapping.
double Gaussian(std::mt19937_64& engine) {
  const double radius = std::sqrt(-2.0 * std::log(1.0 - UniformUnit(engine)));
  return radius * std::cos(kTwoPi * UniformUnit(engine));
}

// The interval [measured - bound, measured + bound] within [lower, upper], or the whole of
// [lower, upper] when they do not meet.
std::array<double, 2> Within(double lower, double upper, double measured, double bound) {
  const double a = std::max(lower, measured - bound);
  const double b = std::min(upper, measured + bound);
  return a <= b ? std::array<double, 2>{a, b} : std::array<double, 2>{lower, upper};
}

class ParticleFilter {
 public:
  ParticleFilter(const ParticleFilterOptions& options, double dt, PlanePoint landmark)
      : options_(options),
        engine_(options.seed ^ 0xA0761D6478BD642FULL),
        dt_(dt),
        landmark_(landmark),
        particles_(static_cast<std::size_t>(options.particles)),
        logWeights_(particles_.size(), 0.0),
        weights_(particles_.size(), 0.0) {}

  void Start(const ScenarioRecord& first) {
    const auto& box = options_.priorBox;
    const auto heading =
        Within(box[4], box[5], first.measuredHeading, MeasurementErrorBounds::heading);
    const auto speed = Within(box[6], box[7], first.measuredSpeed, MeasurementErrorBounds::speed);
    for (Particle& p : particles_) {
      if (options_.around) {
        const auto& s = options_.around->state;
        const auto& v = options_.around->variance;
        p = {s[0] + std::sqrt(v[0]) * Gaussian(engine_), s[1] + std::sqrt(v[1]) * Gaussian(engine_),
             s[2] + std::sqrt(v[2]) * Gaussian(engine_),
             s[3] + std::sqrt(v[3]) * Gaussian(engine_)};
      } else {
        p = {Between(engine_, box[0], box[1]), Between(engine_, box[2], box[3]),
             Between(engine_, heading[0], heading[1]), Between(engine_, speed[0], speed[1])};
      }
    }
  }

  void Update(double heading, double speed, double bearing) {
    double best = -INFINITY;
    for (std::size_t i = 0; i < particles_.size(); ++i) {
      const Particle& p = particles_[i];
      const double dh = std::remainder(heading - p.heading, kTwoPi);
      const double dv = speed - p.speed;
      double sum = dh * dh / kHeadingErrorVariance + dv * dv / kSpeedErrorVariance;
      const double dx = landmark_.x - p.x;
      const double dy = landmark_.y - p.y;
      // On the landmark the bearing says nothing.
      if (!(dx * dx + dy * dy < 1e-9)) {
        const double db = WrapOnce(bearing - RelativeBearing(p.x, p.y, p.heading, landmark_));
        sum += db * db / kBearingErrorVariance;
      }
      logWeights_[i] += -0.5 * sum;
      best = std::max(best, logWeights_[i]);
    }
    double total = 0.0;
    for (std::size_t i = 0; i < particles_.size(); ++i) {
      logWeights_[i] -= best;
      weights_[i] = std::exp(logWeights_[i]);
      total += weights_[i];
    }
    double squares = 0.0;
    for (double& w : weights_) {
      w /= total;
      squares += w * w;
    }
    effective_ = 1.0 / squares;
  }

  FilterPosition Estimate() const {
    std::array<double, 4> mean{};
    for (std::size_t i = 0; i < particles_.size(); ++i) {
      const Particle& p = particles_[i];
      mean[0] += weights_[i] * p.x;
      mean[1] += weights_[i] * p.y;
      mean[2] += weights_[i] * p.heading;
      mean[3] += weights_[i] * p.speed;
    }
    double xx = 0.0, xy = 0.0, yy = 0.0, hh = 0.0, vv = 0.0;
    for (std::size_t i = 0; i < particles_.size(); ++i) {
      const Particle& p = particles_[i];
      const double dx = p.x - mean[0];
      const double dy = p.y - mean[1];
      const double dh = p.heading - mean[2];
      const double dv = p.speed - mean[3];
      xx += weights_[i] * dx * dx;
      xy += weights_[i] * dx * dy;
      yy += weights_[i] * dy * dy;
      hh += weights_[i] * dh * dh;
      vv += weights_[i] * dv * dv;
    }
    return {mean[0], mean[1], {xx, xy, yy}, mean[2], mean[3], hh, vv};
  }

  // Resamples when fewer than half the particles carry the weight; true when it did.
  bool Resample() {
    const std::size_t n = particles_.size();
    if (!(effective_ < 0.5 * static_cast<double>(n))) {
      return false;
    }
    std::vector<Particle> drawn;
    drawn.reserve(n);
    const double step = 1.0 / static_cast<double>(n);
    double point = step * UniformUnit(engine_);
    double cumulative = weights_[0];
    std::size_t i = 0;
    for (std::size_t j = 0; j < n; ++j) {
      while (point > cumulative && i + 1 < n) {
        ++i;
        cumulative += weights_[i];
      }
      drawn.push_back(particles_[i]);
      point += step;
    }
    std::array<double, 4> lower{INFINITY, INFINITY, INFINITY, INFINITY};
    std::array<double, 4> upper{-INFINITY, -INFINITY, -INFINITY, -INFINITY};
    for (const Particle& p : drawn) {
      const std::array<double, 4> c{p.x, p.y, p.heading, p.speed};
      for (std::size_t d = 0; d < 4; ++d) {
        lower[d] = std::min(lower[d], c[d]);
        upper[d] = std::max(upper[d], c[d]);
      }
    }
    const double scale = kRougheningFactor * std::pow(static_cast<double>(n), -0.25);
    for (Particle& p : drawn) {
      p.x += scale * (upper[0] - lower[0]) * Gaussian(engine_);
      p.y += scale * (upper[1] - lower[1]) * Gaussian(engine_);
      p.heading += scale * (upper[2] - lower[2]) * Gaussian(engine_);
      p.speed += scale * (upper[3] - lower[3]) * Gaussian(engine_);
    }
    particles_ = std::move(drawn);
    std::fill(logWeights_.begin(), logWeights_.end(), 0.0);
    std::fill(weights_.begin(), weights_.end(), step);
    return true;
  }

  void Predict(double u1, double u2) {
    const double noise = kProcessNoiseHalfWidth * dt_;
    for (Particle& p : particles_) {
      const double c = std::cos(p.heading);
      const double s = std::sin(p.heading);
      p.x = p.x + dt_ * c * p.speed + UniformSymmetric(engine_, noise);
      p.y = p.y + dt_ * s * p.speed + UniformSymmetric(engine_, noise);
      p.heading = p.heading + dt_ * u1 + UniformSymmetric(engine_, noise);
      p.speed = p.speed + dt_ * u2 + UniformSymmetric(engine_, noise);
    }
  }

 private:
  const ParticleFilterOptions& options_;
  std::mt19937_64 engine_;
  double dt_;
  PlanePoint landmark_;
  std::vector<Particle> particles_;
  std::vector<double> logWeights_;
  std::vector<double> weights_;
  double effective_ = 0.0;
};

}  // namespace

FilterTrack RunParticleFilter(const SimulatedScenario& scenario,
                              const ParticleFilterOptions& options) {
  FilterTrack track;
  if (scenario.records.empty() || options.particles < 1) {
    return track;
  }
  ParticleFilter filter(options, scenario.dt, scenario.landmark);
  filter.Start(scenario.records.front());
  track.positions.reserve(scenario.records.size());
  for (const ScenarioRecord& record : scenario.records) {
    filter.Update(record.measuredHeading, record.measuredSpeed, record.measuredBearing);
    track.positions.push_back(filter.Estimate());
    track.resamplings += filter.Resample() ? 1 : 0;
    filter.Predict(record.u1, record.u2);
  }
  return track;
}

}  // namespace ordavex
