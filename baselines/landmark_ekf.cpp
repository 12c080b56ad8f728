#include "baselines/landmark_ekf.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <Eigen/Dense>

namespace ordavex {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// sin(x) / x and its derivative, by their series near 0.
double Sinc(double x) {
  return std::fabs(x) < 1e-4 ? 1.0 - x * x / 6.0 : std::sin(x) / x;
}
double SincSlope(double x) {
  return std::fabs(x) < 1e-4 ? -x / 3.0 : (x * std::cos(x) - std::sin(x)) / (x * x);
}

// The tightest bound the settings give on an input's error held constant over h seconds.
double ConstantErrorBound(double instantaneous, const LandmarkSettings::Drift& drift, double h) {
  return drift.given ? std::min(instantaneous, drift.c / h + drift.d) : instantaneous;
}

double Variance(double deviation) {
  const double d = std::max(deviation, kEkfLeastDeviation);
  return d * d;
}

}  // namespace

UnicycleStep MoveUnicycle(const Eigen::Vector3d& pose, double v, double omega, double h) {
  // The arc written through its chord, which holds for ω = 0 as well.
  const double half = 0.5 * omega * h;
  const double sinc = Sinc(half);
  const double chord = v * h * sinc;
  const double middle = pose(2) + half;
  const double c = std::cos(middle);
  const double s = std::sin(middle);
  UnicycleStep step;
  step.pose = Eigen::Vector3d(pose(0) + chord * c, pose(1) + chord * s, pose(2) + omega * h);
  step.G = Eigen::Matrix3d::Identity();
  step.G(0, 2) = -chord * s;
  step.G(1, 2) = chord * c;
  const double chordByOmega = v * h * SincSlope(half) * 0.5 * h;
  step.V(0, 0) = h * sinc * c;
  step.V(1, 0) = h * sinc * s;
  step.V(2, 0) = 0.0;
  step.V(0, 1) = chordByOmega * c - chord * s * 0.5 * h;
  step.V(1, 1) = chordByOmega * s + chord * c * 0.5 * h;
  step.V(2, 1) = h;
  return step;
}

RangeBearing PredictRangeBearing(const Eigen::Vector3d& pose, double landmarkX, double landmarkY) {
  const double dx = landmarkX - pose(0);
  const double dy = landmarkY - pose(1);
  const double q = dx * dx + dy * dy;
  const double r = std::sqrt(q);
  RangeBearing rb;
  rb.z = Eigen::Vector2d(r, std::remainder(std::atan2(dy, dx) - pose(2), kTwoPi));
  rb.H << -dx / r, -dy / r, 0.0, dy / q, -dx / q, -1.0;
  return rb;
}

LandmarkEkf::LandmarkEkf(const LandmarkScenario& scenario, const LandmarkSettings& settings,
                         bool gated)
    : scenario_(scenario), settings_(settings), gated_(gated) {
  const auto& p = settings.prior;
  mean_ = Eigen::Vector3d(0.5 * (p[0] + p[1]), 0.5 * (p[2] + p[3]), 0.5 * (p[4] + p[5]));
  covariance_ = Eigen::Matrix3d::Zero();
  for (int i = 0; i < 3; ++i) {
    const double width =
        p[static_cast<std::size_t>(2 * i + 1)] - p[static_cast<std::size_t>(2 * i)];
    covariance_(i, i) = width * width / 12.0;
  }
}

void LandmarkEkf::AdvanceTo(double t) {
  const auto& measurements = scenario_.measurements;
  while (nextMeasurement_ < measurements.size() && measurements[nextMeasurement_].t <= t) {
    const auto& m = measurements[nextMeasurement_];
    if (!started_) {
      started_ = true;
      time_ = m.t;
    }
    PredictTo(m.t);
    Update(m);
    ++nextMeasurement_;
  }
  if (!started_) {
    time_ = t;
  } else if (t > time_) {
    PredictTo(t);
  }
}

void LandmarkEkf::PredictTo(double t) {
  const auto& commands = scenario_.commands;
  const double lag = settings_.lag;
  while (time_ < t) {
    // The command of time_ - lag; the first one holds before it.
    while (command_ + 1 < commands.size() && commands[command_ + 1].t + lag <= time_) {
      ++command_;
    }
    double end = std::min(t, time_ + kEkfPredictionStep);
    if (command_ + 1 < commands.size()) {
      end = std::min(end, commands[command_ + 1].t + lag);
    }
    const double h = end - time_;
    const auto& c = commands[command_];
    const UnicycleStep step = MoveUnicycle(mean_, c.v, c.omega, h);
    Eigen::Matrix2d inputNoise = Eigen::Matrix2d::Zero();
    inputNoise(0, 0) =
        Variance(ConstantErrorBound(settings_.speedError, settings_.speedDrift, h)) / 3.0;
    inputNoise(1, 1) =
        Variance(ConstantErrorBound(settings_.turnRateError, settings_.turnRateDrift, h)) / 3.0;
    mean_ = step.pose;
    mean_(2) = std::remainder(mean_(2), kTwoPi);
    covariance_ =
        step.G * covariance_ * step.G.transpose() + step.V * inputNoise * step.V.transpose();
    covariance_ = 0.5 * (covariance_ + covariance_.transpose()).eval();
    time_ = end;
  }
}

void LandmarkEkf::Update(const LandmarkScenario::Measurement& m) {
  const auto landmark =
      std::find_if(scenario_.landmarks.begin(), scenario_.landmarks.end(),
                   [&m](const LandmarkScenario::KnownLandmark& l) { return l.id == m.landmark; });
  if (landmark == scenario_.landmarks.end() ||
      std::hypot(landmark->x - mean_(0), landmark->y - mean_(1)) < 1e-9) {
    ++skipped_;
    return;
  }
  const LandmarkSettings::RangeError& e = settings_.rangeError;
  const double low = m.range - e.a1 - e.b1 * m.range;
  const double high = m.range + e.a2 + e.b2 * m.range;
  Eigen::Matrix2d noise = Eigen::Matrix2d::Zero();
  noise(0, 0) = Variance((high - low) / std::sqrt(12.0));
  noise(1, 1) = Variance(settings_.bearingError / std::sqrt(3.0));
  const RangeBearing predicted = PredictRangeBearing(mean_, landmark->x, landmark->y);
  const Eigen::Vector2d innovation(0.5 * (low + high) - predicted.z(0),
                                   std::remainder(m.bearing - predicted.z(1), kTwoPi));
  const Eigen::Matrix2d s = predicted.H * covariance_ * predicted.H.transpose() + noise;
  const Eigen::Matrix2d sInverse = s.inverse();
  if (gated_ && innovation.dot(sInverse * innovation) > kRangeBearingGate) {
    ++skipped_;
    return;
  }
  const Eigen::Matrix<double, 3, 2> gain = covariance_ * predicted.H.transpose() * sInverse;
  mean_ += gain * innovation;
  mean_(2) = std::remainder(mean_(2), kTwoPi);
  // Joseph form: stays symmetric positive semi-definite however large the gain.
  const Eigen::Matrix3d reduction = Eigen::Matrix3d::Identity() - gain * predicted.H;
  covariance_ = reduction * covariance_ * reduction.transpose() + gain * noise * gain.transpose();
  covariance_ = 0.5 * (covariance_ + covariance_.transpose()).eval();
  ++taken_;
}

PoseEstimate LandmarkEkf::Estimate() const {
  PoseEstimate estimate{time_, mean_(0), mean_(1), mean_(2), {}};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      estimate.covariance[static_cast<std::size_t>(3 * i + j)] = covariance_(i, j);
    }
  }
  return estimate;
}

}  // namespace ordavex
