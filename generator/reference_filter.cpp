#include "generator/reference_filter.h"

#include <cmath>
#include <vector>

#include <Eigen/Dense>

#include "generator/angles.h"

namespace ordavex {

namespace {

using Vector4 = Eigen::Matrix<double, 4, 1>;
using Matrix4 = Eigen::Matrix<double, 4, 4>;

// Extended Kalman filter on (x, y, heading, speed) with the motion model and the heading, speed
// and bearing measurements; the variants as KalmanVariant says. A gated filter that skips a
// bearing still updates the heading and speed.
class KalmanFilter {
 public:
  KalmanFilter(const Vector4& state, const Matrix4& covariance, double dt, PlanePoint landmark,
               KalmanVariant variant)
      : state_(state),
        covariance_(covariance),
        dt_(dt),
        landmark_(landmark),
        gated_(variant == KalmanVariant::kGatedEkf),
        huber_(variant == KalmanVariant::kHuberEkf) {
    const double q = kProcessNoiseHalfWidth * dt;
    processNoise_ = Matrix4::Identity() * (q * q / 3.0);
  }

  void Predict(double u1, double u2) {
    const double th = state_(2);
    const double v = state_(3);
    const double c = std::cos(th);
    const double s = std::sin(th);
    Matrix4 jacobian = Matrix4::Identity();
    jacobian(0, 2) = -dt_ * s * v;
    jacobian(0, 3) = dt_ * c;
    jacobian(1, 2) = dt_ * c * v;
    jacobian(1, 3) = dt_ * s;
    state_(0) = state_(0) + dt_ * c * v;
    state_(1) = state_(1) + dt_ * s * v;
    state_(2) = th + dt_ * u1;
    state_(3) = v + dt_ * u2;
    covariance_ = jacobian * covariance_ * jacobian.transpose() + processNoise_;
    Symmetrise();
  }

  void Update(double heading, double speed, double bearing) {
    const double dx = landmark_.x - state_(0);
    const double dy = landmark_.y - state_(1);
    const double range2 = dx * dx + dy * dy;
    const double headingInnovation = WrapOnce(heading - state_(2));
    const double speedInnovation = speed - state_(3);
    // On the landmark the bearing says nothing.
    bool useBearing = !(range2 < 1e-9);
    double bearingInnovation = 0.0;
    if (useBearing) {
      const double predictedBearing = RelativeBearing(state_(0), state_(1), state_(2), landmark_);
      bearingInnovation = WrapOnce(bearing - predictedBearing);
    }
    if (useBearing && gated_) {
      // Innovation variance of the bearing alone: h P h' + R with h = (dy, -dx, -r2, 0) / r2.
      Eigen::Matrix<double, 1, 4> hb = Eigen::Matrix<double, 1, 4>::Zero();
      hb(0, 0) = dy / range2;
      hb(0, 1) = -dx / range2;
      hb(0, 2) = -1.0;
      const double variance = (hb * covariance_ * hb.transpose())(0, 0) + kBearingErrorVariance;
      if (bearingInnovation * bearingInnovation > kBearingGate * variance) {
        useBearing = false;
        ++skippedBearings_;
      }
    }
    if (!useBearing) {
      Eigen::Matrix<double, 2, 4> h = Eigen::Matrix<double, 2, 4>::Zero();
      h(0, 2) = 1.0;
      h(1, 3) = 1.0;
      Eigen::Matrix<double, 2, 1> innovation(headingInnovation, speedInnovation);
      Eigen::Matrix<double, 2, 2> noise = Eigen::Matrix<double, 2, 2>::Zero();
      noise(0, 0) = kHeadingErrorVariance;
      noise(1, 1) = kSpeedErrorVariance;
      if (huber_) {
        Downweigh<2>(innovation, h, noise);
      }
      Correct<2>(innovation, h, noise);
      return;
    }
    Eigen::Matrix<double, 3, 4> h = Eigen::Matrix<double, 3, 4>::Zero();
    h(0, 2) = 1.0;
    h(1, 3) = 1.0;
    h(2, 0) = dy / range2;
    h(2, 1) = -dx / range2;
    h(2, 2) = -1.0;
    Eigen::Matrix<double, 3, 1> innovation(headingInnovation, speedInnovation, bearingInnovation);
    Eigen::Matrix<double, 3, 3> noise = Eigen::Matrix<double, 3, 3>::Zero();
    noise(0, 0) = kHeadingErrorVariance;
    noise(1, 1) = kSpeedErrorVariance;
    noise(2, 2) = kBearingErrorVariance;
    if (huber_) {
      Downweigh<3>(innovation, h, noise);
    }
    Correct<3>(innovation, h, noise);
  }

  const Vector4& State() const { return state_; }
  const Matrix4& Covariance() const { return covariance_; }
  int SkippedBearings() const { return skippedBearings_; }

 private:
  // Huber's weights: a component whose innovation exceeds kHuberThreshold standard deviations of
  // its predicted spread gets its noise variance divided by the weight threshold / size.
  template <int N>
  void Downweigh(const Eigen::Matrix<double, N, 1>& innovation,
                 const Eigen::Matrix<double, N, 4>& h, Eigen::Matrix<double, N, N>& noise) const {
    const Eigen::Matrix<double, N, N> s = h * covariance_ * h.transpose() + noise;
    for (int i = 0; i < N; ++i) {
      const double size = std::abs(innovation(i)) / std::sqrt(s(i, i));
      if (size > kHuberThreshold) {
        noise(i, i) = noise(i, i) * (size / kHuberThreshold);
      }
    }
  }

  template <int N>
  void Correct(const Eigen::Matrix<double, N, 1>& innovation, const Eigen::Matrix<double, N, 4>& h,
               const Eigen::Matrix<double, N, N>& noise) {
    const Eigen::Matrix<double, N, N> s = h * covariance_ * h.transpose() + noise;
    const Eigen::Matrix<double, 4, N> gain = covariance_ * h.transpose() * s.inverse();
    state_ += gain * innovation;
    // Joseph form: stays symmetric positive semi-definite however large the gain.
    const Matrix4 reduction = Matrix4::Identity() - gain * h;
    covariance_ = reduction * covariance_ * reduction.transpose() + gain * noise * gain.transpose();
    Symmetrise();
  }

  void Symmetrise() {
    const Matrix4 transposed = covariance_.transpose();
    covariance_ = (covariance_ + transposed) * 0.5;
  }

  Vector4 state_;
  Matrix4 covariance_;
  Matrix4 processNoise_;
  double dt_;
  PlanePoint landmark_;
  bool gated_ = false;
  bool huber_ = false;
  int skippedBearings_ = 0;
};

}  // namespace

FilterStart TruthStart(const ScenarioRecord& first, double positionSigma) {
  return {{first.x, first.y, first.heading, first.speed},
          {positionSigma * positionSigma, positionSigma * positionSigma, kHeadingErrorVariance,
           kSpeedErrorVariance}};
}

FilterStart PriorBoxStart(const std::array<double, 8>& bounds) {
  FilterStart start;
  for (std::size_t i = 0; i < 4; ++i) {
    const double lower = bounds[2 * i];
    const double upper = bounds[2 * i + 1];
    start.state[i] = 0.5 * (lower + upper);
    start.variance[i] = (upper - lower) * (upper - lower) / 12.0;
  }
  return start;
}

namespace {

// The filter over the records: each record's measurements taken in, its estimate kept, then the
// record's inputs applied.
FilterTrack RunOver(KalmanFilter& filter, const std::vector<FilterRecord>& records) {
  FilterTrack track;
  track.positions.reserve(records.size());
  for (const FilterRecord& record : records) {
    filter.Update(record.heading, record.speed, record.bearing);
    const Matrix4& p = filter.Covariance();
    const Vector4& x = filter.State();
    track.positions.push_back(
        {x(0), x(1), {p(0, 0), p(0, 1), p(1, 1)}, x(2), x(3), p(2, 2), p(3, 3)});
    filter.Predict(record.u1, record.u2);
  }
  track.skippedBearings = filter.SkippedBearings();
  return track;
}

KalmanFilter StartedFilter(const FilterStart& start, double dt, PlanePoint landmark,
                           KalmanVariant variant) {
  const Vector4 state(start.state[0], start.state[1], start.state[2], start.state[3]);
  Matrix4 covariance = Matrix4::Zero();
  for (int i = 0; i < 4; ++i) {
    covariance(i, i) = start.variance[static_cast<std::size_t>(i)];
  }
  return KalmanFilter(state, covariance, dt, landmark, variant);
}

}  // namespace

FilterTrack RunKalmanFilter(const SimulatedScenario& scenario, KalmanVariant variant,
                            const FilterStart& start) {
  std::vector<FilterRecord> records;
  records.reserve(scenario.records.size());
  for (const ScenarioRecord& record : scenario.records) {
    records.push_back({record.u1, record.u2, record.measuredHeading, record.measuredSpeed,
                       record.measuredBearing});
  }
  KalmanFilter filter = StartedFilter(start, scenario.dt, scenario.landmark, variant);
  return RunOver(filter, records);
}

FilterTrack RunReferenceFilter(double dt, PlanePoint landmark,
                               const std::array<double, 4>& initialState,
                               double initialPositionSigma,
                               const std::vector<FilterRecord>& records, bool gated) {
  const double variance = initialPositionSigma * initialPositionSigma;
  const FilterStart start{initialState,
                          {variance, variance, kHeadingErrorVariance, kSpeedErrorVariance}};
  KalmanFilter filter =
      StartedFilter(start, dt, landmark, gated ? KalmanVariant::kGatedEkf : KalmanVariant::kEkf);
  return RunOver(filter, records);
}

}  // namespace ordavex
