#include "generator/landmark_generator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <sstream>
#include <stdexcept>

#include "generator/generator.h"
#include "generator/sampling.h"
#include "landmarks/record_reader.h"

namespace ordavex {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// The robot drives within this share of the arena's half-widths around its centre, and the
// landmarks stand on a ring at about kLandmarkShare of them.
constexpr double kPathShare = 0.55;
constexpr double kLandmarkShare = 0.85;
// The controller: it chases a leader that runs kLookahead seconds ahead along the path, turning
// towards it at kTurnGain times the heading error (at most kMaxCommandTurnRate) and speeding up
// or slowing down by kSpeedGain times the error in its distance.
constexpr double kLookahead = 2.0;
constexpr double kTurnGain = 1.0;
constexpr double kMaxCommandTurnRate = 0.8;
constexpr double kSpeedGain = 0.5;
// The leader's speed varies by this share over this period, so that the commands vary too.
constexpr double kSpeedSwing = 0.25;
constexpr double kSpeedPeriod = 45.0;
// Longest step by which the leader is moved along a curved path.
constexpr double kLeaderStep = 0.05;
// An outlier lies outside the bounds widened by this factor, so that no rounding makes it an
// inlier.
constexpr double kOutlierSlack = 1.01;
// Attempts at a uniform outlier that falls outside the bounds before another kind is taken.
constexpr int kUniformAttempts = 16;
// The edges model holds an error's sign for 1 to this many steps.
constexpr int kEdgeHoldSteps = 20;

// Separate streams, so that one group of options does not change the numbers of another: the
// world (landmarks, waypoints, the drift's sign), the input errors, the measurements (which
// landmark, and their errors) and the outliers.
constexpr std::uint64_t kInputStream = 0xA0761D6478BD642FULL;
constexpr std::uint64_t kMeasurementStream = 0xE7037ED1A0B428DBULL;
constexpr std::uint64_t kOutlierStream = 0x8EBC6AF09C88C6E3ULL;

template <std::size_t N>
bool Known(const std::array<std::string_view, N>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

template <std::size_t N>
std::string Choices(const std::array<std::string_view, N>& names) {
  std::string text;
  for (std::size_t i = 0; i < N; ++i) {
    text += (i == 0 ? "" : i + 1 == N ? " or " : ", ");
    text += names[i];
  }
  return text;
}

std::string Quote(const std::string& text) {
  return "'" + text + "'";
}

// A path shown in a comment line: what cannot be shown there is replaced by '?'.
std::string Printable(const std::string& text) {
  std::string shown = text;
  for (char& c : shown) {
    if (c < ' ' || c > '~' || c == '\'') {
      c = '?';
    }
  }
  return shown;
}

// A number for a message: whole numbers in full (1000000, not 1e+06), others as they read back.
std::string Shown(double value) {
  if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15) {
    return std::to_string(static_cast<long long>(value));
  }
  return NumberText(value);
}

double Sinc(double x) {
  return std::fabs(x) < 1e-4 ? 1.0 - x * x / 6.0 : std::sin(x) / x;
}

struct Pose {
  double x = 0.0;
  double y = 0.0;
  double theta = 0.0;
};

// The pose after `h` seconds at constant v and omega: an arc, written through its chord so that
// it holds for omega = 0 as well.
Pose Advance(const Pose& p, double v, double omega, double h) {
  const double half = 0.5 * omega * h;
  const double chord = v * h * Sinc(half);
  const double middle = p.theta + half;
  return {p.x + chord * std::cos(middle), p.y + chord * std::sin(middle), p.theta + omega * h};
}

struct Arena {
  double cx = 0.0;
  double cy = 0.0;
  double hx = 0.0;
  double hy = 0.0;
};

Arena ArenaOf(const LandmarkSettings& settings) {
  const auto& p = settings.prior;
  return {0.5 * (p[0] + p[1]), 0.5 * (p[2] + p[3]), 0.5 * (p[1] - p[0]), 0.5 * (p[3] - p[2])};
}

// The point the robot chases: it moves along the shape's path at the nominal speed, which swings
// slowly around --speed.
class Leader {
 public:
  Leader(const std::string& shape, const Arena& arena, double speed, std::mt19937_64& world)
      : arena_(arena), speed_(speed), world_(world) {
    ax_ = kPathShare * arena.hx;
    ay_ = kPathShare * arena.hy;
    if (shape == "eight") {
      kind_ = Kind::kEight;
      s_ = 0.0;
    } else if (shape == "wander") {
      kind_ = Kind::kWander;
      position_ = {arena.cx, arena.cy};
      NextWaypoint();
    } else {
      kind_ = Kind::kLoop;
      s_ = -0.5 * kPi;
    }
  }

  double X() const { return kind_ == Kind::kWander ? position_[0] : Curve(s_)[0]; }
  double Y() const { return kind_ == Kind::kWander ? position_[1] : Curve(s_)[1]; }
  // The direction of travel.
  double Heading() const {
    if (kind_ == Kind::kWander) {
      return std::atan2(waypoint_[1] - position_[1], waypoint_[0] - position_[0]);
    }
    const auto d = Derivative(s_);
    return std::atan2(d[1], d[0]);
  }
  double Time() const { return time_; }

  // Moves on to time t.
  void AdvanceTo(double t) {
    while (time_ < t) {
      const double h = std::min(kLeaderStep, t - time_);
      const double v = speed_ * (1.0 + kSpeedSwing * std::sin(kTwoPi * time_ / kSpeedPeriod));
      if (kind_ == Kind::kWander) {
        Walk(v * h);
      } else {
        const auto d = Derivative(s_);
        s_ += v * h / std::hypot(d[0], d[1]);
        // Kept within one turn, so that long runs lose no precision.
        s_ = std::remainder(s_, kTwoPi);
      }
      time_ += h;
    }
  }

 private:
  enum class Kind { kLoop, kEight, kWander };

  std::array<double, 2> Curve(double s) const {
    if (kind_ == Kind::kEight) {
      return {arena_.cx + ax_ * std::sin(s), arena_.cy + ay_ * std::sin(2.0 * s)};
    }
    return {arena_.cx + ax_ * std::cos(s), arena_.cy + ay_ * std::sin(s)};
  }
  std::array<double, 2> Derivative(double s) const {
    if (kind_ == Kind::kEight) {
      return {ax_ * std::cos(s), 2.0 * ay_ * std::cos(2.0 * s)};
    }
    return {-ax_ * std::sin(s), ay_ * std::cos(s)};
  }

  void Walk(double distance) {
    while (distance > 0.0) {
      const double dx = waypoint_[0] - position_[0];
      const double dy = waypoint_[1] - position_[1];
      const double left = std::hypot(dx, dy);
      if (left > distance) {
        position_[0] += dx / left * distance;
        position_[1] += dy / left * distance;
        return;
      }
      position_ = waypoint_;
      distance -= left;
      NextWaypoint();
    }
  }

  // A waypoint in the middle part of the arena, at least half its smaller half-width away.
  void NextWaypoint() {
    const double least = 0.5 * std::min(ax_, ay_);
    for (int attempt = 0;; ++attempt) {
      const double x = arena_.cx + UniformSymmetric(world_, ax_);
      const double y = arena_.cy + UniformSymmetric(world_, ay_);
      if (std::hypot(x - position_[0], y - position_[1]) >= least || attempt == 32) {
        waypoint_ = {x, y};
        return;
      }
    }
  }

  Kind kind_ = Kind::kLoop;
  Arena arena_;
  double speed_;
  std::mt19937_64& world_;
  double ax_ = 0.0;
  double ay_ = 0.0;
  double s_ = 0.0;
  std::array<double, 2> position_{};
  std::array<double, 2> waypoint_{};
  double time_ = 0.0;
};

// The error of one true input (speed or turn rate) against its command, piecewise constant over
// steps of kInputErrorStep. It keeps, besides the instantaneous bound e, the drift bound
// |∫_s^t E| <= c + d (t - s) over every interval: with F the integral of E, that is a rise of
// F - d t above its running minimum and a fall of F + d t below its running maximum of at most
// c each. Both change linearly within a step, so their values at the steps' ends decide, and
// the error of each step is cut to what keeps both within c.
class InputError {
 public:
  InputError(const std::string& model, double share, double bound,
             const LandmarkSettings::Drift& drift, double steadySign)
      : model_(model), e_(share * bound), drift_(drift.given) {
    if (drift_) {
      c_ = share * drift.c;
      d_ = share * drift.d;
    }
    steady_ = steadySign * (drift_ ? std::min(e_, d_) : e_);
  }

  // The error of the next step.
  double Next(std::mt19937_64& engine) {
    constexpr double h = kInputErrorStep;
    double lo = -e_;
    double hi = e_;
    if (drift_) {
      hi = std::min(hi, d_ + (c_ - rise_) / h);
      lo = std::max(lo, -d_ - (c_ - fall_) / h);
    }
    double error = 0.0;
    if (model_ == "drift") {
      error = std::clamp(steady_, lo, hi);
    } else if (model_ == "edges") {
      if (hold_ == 0) {
        sign_ = RandomSign(engine);
        hold_ = 1 + static_cast<int>(UniformUnit(engine) * kEdgeHoldSteps);
      }
      --hold_;
      error = sign_ * e_;
      if (error > hi || error < lo) {
        // The drift bound allows no more this way: as far as it allows, then the other way.
        error = std::clamp(error, lo, hi);
        sign_ = -sign_;
        hold_ = 1 + static_cast<int>(UniformUnit(engine) * kEdgeHoldSteps);
      }
    } else {
      error = std::clamp(UniformSymmetric(engine, e_), lo, hi);
    }
    if (drift_) {
      rise_ = std::max(0.0, rise_ + (error - d_) * h);
      fall_ = std::max(0.0, fall_ - (error + d_) * h);
    }
    return error;
  }

 private:
  std::string model_;
  double e_;
  bool drift_;
  double c_ = 0.0;
  double d_ = 0.0;
  double steady_ = 0.0;
  double rise_ = 0.0;
  double fall_ = 0.0;
  double sign_ = 1.0;
  int hold_ = 0;
};

// The range and bearing of a landmark from a pose, the bearing in [-pi, pi].
struct Sighting {
  double range = 0.0;
  double bearing = 0.0;
};

Sighting SightingOf(const Pose& p, const LandmarkScenario::KnownLandmark& l) {
  const double dx = l.x - p.x;
  const double dy = l.y - p.y;
  // In the robot's own frame, so that an unwrapped heading of many turns needs no reduction.
  const double c = std::cos(p.theta);
  const double s = std::sin(p.theta);
  return {std::hypot(dx, dy), std::atan2(c * dy - s * dx, c * dx + s * dy)};
}

// The measured ranges whose bounds hold the true range r: [lower, upper], with upper infinite
// when b1 >= 1 (then every long enough range holds it).
struct RangeSpan {
  double lower = 0.0;
  double upper = 0.0;
};

RangeSpan RangeSpanOf(const LandmarkSettings::RangeError& e, double r) {
  // r <= r~ + a2 + b2 r~  and  r >= r~ - a1 - b1 r~.
  const double lower = std::max(0.0, (r - e.a2) / (1.0 + e.b2));
  const double upper =
      e.b1 < 1.0 ? (r + e.a1) / (1.0 - e.b1) : std::numeric_limits<double>::infinity();
  return {lower, upper};
}

// The measurements of one run: which landmark is in view, the errors, the outliers.
class Sensor {
 public:
  Sensor(const LandmarkGeneratorOptions& options, const LandmarkScenario& scenario,
         const Arena& arena)
      : options_(options),
        landmarks_(scenario.landmarks),
        bursts_(options.outlierRate, options.burstLength),
        measurementEngine_(options.seed ^ kMeasurementStream),
        outlierEngine_(options.seed ^ kOutlierStream),
        farthest_(4.0 * std::hypot(arena.hx, arena.hy)) {}

  // The measurement at time t from the true pose p, or nothing when no landmark is in view;
  // `kind` gets the outlier kind (0: an inlier).
  std::optional<LandmarkScenario::Measurement> Measure(double t, const Pose& p,
                                                       std::uint8_t& kind) {
    // Always three draws, whatever is in view, so that the stream stays aligned.
    const double pick = UniformUnit(measurementEngine_);
    const double rangeDraw = UniformUnit(measurementEngine_);
    const double bearingDraw = UniformUnit(measurementEngine_);
    visible_.clear();
    for (std::size_t i = 0; i < landmarks_.size(); ++i) {
      const Sighting s = SightingOf(p, landmarks_[i]);
      const bool near = options_.maxRange <= 0.0 || s.range <= options_.maxRange;
      const bool ahead =
          options_.fieldOfView >= kTwoPi || std::fabs(s.bearing) <= 0.5 * options_.fieldOfView;
      if (s.range > 0.0 && near && ahead) {
        visible_.push_back(i);
      }
    }
    kind = 0;
    if (visible_.empty()) {
      return std::nullopt;
    }
    const std::size_t seen =
        visible_[std::min(visible_.size() - 1,
                          static_cast<std::size_t>(pick * static_cast<double>(visible_.size())))];
    const Sighting truth = SightingOf(p, landmarks_[seen]);
    LandmarkScenario::Measurement m{t, landmarks_[seen].id, 0.0, 0.0};
    m.range = MeasuredRange(truth.range, rangeDraw);
    m.bearing = std::remainder(truth.bearing + BearingError(bearingDraw), kTwoPi);
    if (bursts_.Next(outlierEngine_)) {
      if (bursts_.Started()) {
        burstKind_ = options_.outlierKinds[std::min(
            options_.outlierKinds.size() - 1,
            static_cast<std::size_t>(UniformUnit(outlierEngine_) *
                                     static_cast<double>(options_.outlierKinds.size())))];
        burstShare_ = 0.25 + UniformUnit(outlierEngine_);
      }
      kind = MakeOutlier(p, seen, truth, m);
    }
    return m;
  }

 private:
  double MeasuredRange(double r, double draw) const {
    const LandmarkSettings::RangeError& e = options_.settings.rangeError;
    RangeSpan span = RangeSpanOf(e, r);
    if (!std::isfinite(span.upper)) {
      span.upper = r + e.a1 + e.b1 * r;
    }
    const double share = options_.noise;
    const double lo = r - share * (r - span.lower);
    const double hi = r + share * (span.upper - r);
    const double range =
        options_.measurementErrors == "edges" ? (draw < 0.5 ? lo : hi) : lo + draw * (hi - lo);
    // Rounding may leave a range at the very edge just outside: the true one is inside.
    const bool within =
        range > 0.0 && range - e.a1 - e.b1 * range <= r && r <= range + e.a2 + e.b2 * range;
    return within ? range : r;
  }

  double BearingError(double draw) const {
    const double half = options_.noise * options_.settings.bearingError;
    if (options_.measurementErrors == "edges") {
      return draw < 0.5 ? -half : half;
    }
    return half * (2.0 * draw - 1.0);
  }

  bool Outside(const Sighting& truth, double range, double bearing) const {
    return !WithinMeasurementBounds(options_.settings, truth.range, truth.bearing, range, bearing,
                                    kOutlierSlack);
  }

  // Replaces the measurement by an outlier of the burst's kind, or of the next kind that can make
  // one; returns its kind (1 + index in kOutlierKinds), or 0 when none can.
  std::uint8_t MakeOutlier(const Pose& p, std::size_t seen, const Sighting& truth,
                           LandmarkScenario::Measurement& m) {
    const auto first = static_cast<std::size_t>(
        std::find(kOutlierKinds.begin(), kOutlierKinds.end(), burstKind_) - kOutlierKinds.begin());
    for (std::size_t i = 0; i < kOutlierKinds.size(); ++i) {
      const std::size_t k = (first + i) % kOutlierKinds.size();
      const bool asked =
          i == 0 || std::find(options_.outlierKinds.begin(), options_.outlierKinds.end(),
                              kOutlierKinds[k]) != options_.outlierKinds.end();
      if (asked && TryOutlier(k, p, seen, truth, m)) {
        return static_cast<std::uint8_t>(k + 1);
      }
    }
    // The kinds asked for cannot make one here: any that can.
    for (std::size_t k = 0; k < kOutlierKinds.size(); ++k) {
      if (TryOutlier(k, p, seen, truth, m)) {
        return static_cast<std::uint8_t>(k + 1);
      }
    }
    return 0;
  }

  bool TryOutlier(std::size_t kind, const Pose& p, std::size_t seen, const Sighting& truth,
                  LandmarkScenario::Measurement& m) {
    if (kOutlierKinds[kind] == "uniform") {
      for (int attempt = 0; attempt < kUniformAttempts; ++attempt) {
        const double range = farthest_ * (1.0 - UniformUnit(outlierEngine_));
        const double bearing = UniformAngle(outlierEngine_);
        if (Outside(truth, range, bearing)) {
          m.range = range;
          m.bearing = bearing;
          return true;
        }
      }
      return false;
    }
    if (kOutlierKinds[kind] == "wrong-landmark") {
      // Another landmark whose bounds the measurement misses, at random among those.
      candidates_.clear();
      for (std::size_t i = 0; i < landmarks_.size(); ++i) {
        if (i != seen && Outside(SightingOf(p, landmarks_[i]), m.range, m.bearing)) {
          candidates_.push_back(i);
        }
      }
      if (candidates_.empty()) {
        return false;
      }
      const std::size_t pick =
          std::min(candidates_.size() - 1,
                   static_cast<std::size_t>(UniformUnit(outlierEngine_) *
                                            static_cast<double>(candidates_.size())));
      m.landmark = landmarks_[candidates_[pick]].id;
      return true;
    }
    // biased: beyond the longest range that holds the truth, by the burst's share of the bounds'
    // width and 10 cm.
    const RangeSpan span = RangeSpanOf(options_.settings.rangeError, truth.range);
    if (!std::isfinite(span.upper)) {
      return false;
    }
    const double range = span.upper + burstShare_ * (span.upper - span.lower + 0.1);
    if (!Outside(truth, range, m.bearing)) {
      return false;
    }
    m.range = range;
    return true;
  }

  const LandmarkGeneratorOptions& options_;
  const std::vector<LandmarkScenario::KnownLandmark>& landmarks_;
  OutlierBursts bursts_;
  std::mt19937_64 measurementEngine_;
  std::mt19937_64 outlierEngine_;
  double farthest_;
  std::string burstKind_ = "uniform";
  double burstShare_ = 0.0;
  std::vector<std::size_t> visible_;
  std::vector<std::size_t> candidates_;
};

// Landmarks on a ring around the robot's part of the arena, at evenly spread angles with some
// jitter, ids 1 to n.
std::vector<LandmarkScenario::KnownLandmark> PlaceLandmarks(int n, const Arena& arena,
                                                            std::mt19937_64& world) {
  std::vector<LandmarkScenario::KnownLandmark> landmarks;
  const double offset = UniformAngle(world);
  for (int i = 0; i < n; ++i) {
    const double angle =
        offset + kTwoPi * (static_cast<double>(i) + 0.3 * UniformSymmetric(world, 1.0)) /
                     static_cast<double>(n);
    const double radius = kLandmarkShare + UniformSymmetric(world, 0.1);
    landmarks.push_back({i + 1, arena.cx + radius * arena.hx * std::cos(angle),
                         arena.cy + radius * arena.hy * std::sin(angle)});
  }
  return landmarks;
}

// The heading moved by whole turns into [lo, hi] when it can be, else the nearest bound.
double IntoRange(double theta, double lo, double hi) {
  const double turns = std::ceil((lo - theta) / kTwoPi);
  const double moved = theta + turns * kTwoPi;
  if (moved <= hi) {
    return moved;
  }
  return std::abs(theta - lo) < std::abs(theta - hi) ? lo : hi;
}

std::string DriftText(const LandmarkSettings::Drift& d) {
  return d.given ? NumberText(d.c) + " " + NumberText(d.d) : "none";
}

}  // namespace

LandmarkSettings DefaultLandmarkSettings() {
  LandmarkSettings s;
  s.m = 20;
  s.q = 6;
  s.bisectionLimit = 20;
  s.estimateAt = LandmarkSettings::EstimateAt::kMeasurement;
  s.lag = 0.0;
  s.speedError = 0.05;
  s.turnRateError = 0.1;
  s.speedDrift = {true, 0.02, 0.01, {}};
  s.turnRateDrift = {true, 0.03, 0.02, {}};
  s.rangeError = {0.05, 0.02, 0.05, 0.02};
  s.bearingError = 0.03;
  s.prior = {-10.0, 10.0, -10.0, 10.0, -3.2, 3.2};
  s.recovery = true;
  return s;
}

bool WithinMeasurementBounds(const LandmarkSettings& settings, double trueRange, double trueBearing,
                             double range, double bearing, double slack) {
  const LandmarkSettings::RangeError& e = settings.rangeError;
  const bool rangeWithin = range - slack * (e.a1 + e.b1 * range) <= trueRange &&
                           trueRange <= range + slack * (e.a2 + e.b2 * range);
  const bool bearingWithin =
      std::fabs(std::remainder(bearing - trueBearing, kTwoPi)) <= slack * settings.bearingError;
  return rangeWithin && bearingWithin;
}

std::optional<std::string> ValidateLandmarkOptions(const LandmarkGeneratorOptions& o) {
  const auto number = Shown;
  if (!Known(kLandmarkShapes, o.shape)) {
    return "unknown shape " + Quote(o.shape) + " (choose " + Choices(kLandmarkShapes) + ")";
  }
  if (o.landmarks < 1 || o.landmarks > kMaxLandmarks) {
    return "landmarks must be between 1 and " + std::to_string(kMaxLandmarks) + ", got " +
           std::to_string(o.landmarks);
  }
  if (!(o.duration > 0.0 && o.duration <= kMaxDuration)) {
    return "duration must be positive and at most " + number(kMaxDuration) + " s, got " +
           number(o.duration);
  }
  for (const auto& [name, value] : {std::pair{"rate", o.rate}, {"command rate", o.commandRate}}) {
    if (!(value > 0.0 && value <= kMaxRecordRate)) {
      return std::string(name) + " must be positive and at most " + number(kMaxRecordRate) +
             " a second, got " + number(value);
    }
  }
  if (!(o.truthRate >= kMinTruthRate && o.truthRate <= kMaxRecordRate)) {
    return "truth rate must lie in [" + number(kMinTruthRate) + ", " + number(kMaxRecordRate) +
           "] a second (the truth is unknown across gaps over 0.5 s), got " + number(o.truthRate);
  }
  const double records = o.duration * (o.rate + o.commandRate + o.truthRate + o.rate);
  if (records > kMaxLandmarkRecords) {
    return "the run would hold about " + number(std::round(records)) + " records, at most " +
           number(kMaxLandmarkRecords) + " are allowed (shorten the duration or lower the rates)";
  }
  if (!(o.speed > 0.0 && o.speed <= kMaxRobotSpeed)) {
    return "speed must be positive and at most " + number(kMaxRobotSpeed) + " m/s, got " +
           number(o.speed);
  }
  if (!(o.outlierRate >= 0.0 && o.outlierRate <= 1.0)) {
    return "outlier rate must lie in [0, 1], got " + number(o.outlierRate);
  }
  if (o.burstLength < 1) {
    return "burst length must be at least 1, got " + std::to_string(o.burstLength);
  }
  if (o.outlierKinds.empty()) {
    return "outlier kinds: give at least one of " + Choices(kOutlierKinds);
  }
  for (std::size_t i = 0; i < o.outlierKinds.size(); ++i) {
    if (!Known(kOutlierKinds, o.outlierKinds[i])) {
      return "unknown outlier kind " + Quote(o.outlierKinds[i]) + " (choose among " +
             Choices(kOutlierKinds) + ")";
    }
    if (std::find(o.outlierKinds.begin(), o.outlierKinds.begin() + static_cast<std::ptrdiff_t>(i),
                  o.outlierKinds[i]) != o.outlierKinds.begin() + static_cast<std::ptrdiff_t>(i)) {
      return "outlier kind " + Quote(o.outlierKinds[i]) + " is listed twice";
    }
  }
  for (const auto& [name, value] : {std::pair{"noise", o.noise}, {"input noise", o.inputNoise}}) {
    if (!(value >= 0.0 && value <= kMaxNoiseFraction)) {
      return std::string(name) + " must lie in [0, " + number(kMaxNoiseFraction) + "], got " +
             number(value);
    }
  }
  if (!Known(kMeasurementErrorModels, o.measurementErrors)) {
    return "unknown measurement error model " + Quote(o.measurementErrors) + " (choose " +
           Choices(kMeasurementErrorModels) + ")";
  }
  if (!Known(kInputErrorModels, o.inputErrors)) {
    return "unknown input error model " + Quote(o.inputErrors) + " (choose " +
           Choices(kInputErrorModels) + ")";
  }
  if (!(o.maxRange >= 0.0 && std::isfinite(o.maxRange))) {
    return "max range must be finite and not negative (0: no limit), got " + number(o.maxRange);
  }
  if (!(o.fieldOfView > 0.0 && std::isfinite(o.fieldOfView))) {
    return "field of view must be positive and finite (2 pi or more: all around), got " +
           number(o.fieldOfView);
  }
  const std::string settingsName = o.settingsFile.empty() ? "the settings" : o.settingsFile;
  if (const auto problem = CheckLandmarkSettings(o.settings)) {
    return settingsName + ": " + problem->key + ": " + problem->message;
  }
  const auto& prior = o.settings.prior;
  if (!(prior[1] - prior[0] >= kMinArenaWidth && prior[3] - prior[2] >= kMinArenaWidth)) {
    return settingsName +
           ": prior: the x and y ranges are the arena the robot drives in and must "
           "be at least " +
           number(kMinArenaWidth) + " m wide, are " + number(prior[1] - prior[0]) + " and " +
           number(prior[3] - prior[2]);
  }
  return CheckNotes(o.notes);
}

LandmarkSimulation SimulateLandmarks(const LandmarkGeneratorOptions& options) {
  if (const auto problem = ValidateLandmarkOptions(options)) {
    throw std::invalid_argument(*problem);
  }
  const LandmarkSettings& settings = options.settings;
  const Arena arena = ArenaOf(settings);
  std::mt19937_64 world(options.seed);
  std::mt19937_64 inputEngine(options.seed ^ kInputStream);

  LandmarkSimulation sim;
  LandmarkScenario& scenario = sim.scenario;
  scenario.landmarks = PlaceLandmarks(options.landmarks, arena, world);
  const double steadySign = RandomSign(world);
  Leader leader(options.shape, arena, options.speed, world);
  Pose pose{leader.X(), leader.Y(), 0.0};
  pose.theta = IntoRange(leader.Heading(), settings.prior[4], settings.prior[5]);
  sim.startHeading = pose.theta;

  InputError speedError(options.inputErrors, options.inputNoise, settings.speedError,
                        settings.speedDrift, steadySign);
  InputError turnError(options.inputErrors, options.inputNoise, settings.turnRateError,
                       settings.turnRateDrift, -steadySign);
  Sensor sensor(options, scenario, arena);

  const auto at = [](std::int64_t i, double rate) { return static_cast<double>(i) / rate; };
  constexpr double kErrorRate = 1.0 / kInputErrorStep;
  const double lag = settings.lag;
  // Counters of the next event of each kind: a command computed, a command taking effect (lag
  // seconds later), a new input error, a measurement, a truth record.
  std::int64_t nextCommand = 0;
  std::int64_t nextEffect = 1;
  std::int64_t nextError = 0;
  std::int64_t nextMeasurement = 1;
  std::int64_t nextTruth = 0;
  std::size_t inEffect = 0;
  double speedErr = 0.0;
  double turnErr = 0.0;
  // The current piece of constant true inputs.
  double pieceStart = 0.0;
  Pose pieceStartPose = pose;
  double v = 0.0;
  double omega = 0.0;
  const auto& prior = settings.prior;
  for (;;) {
    const double tc = at(nextCommand, options.commandRate);
    const double te = at(nextEffect, options.commandRate) + lag;
    const double tg = at(nextError, kErrorRate);
    const double tm = at(nextMeasurement, options.rate);
    const double tt = at(nextTruth, options.truthRate);
    const double t = std::min({tc, te, tg, tm, tt});
    if (t > options.duration) {
      break;
    }
    const Pose now = Advance(pieceStartPose, v, omega, t - pieceStart);
    if (!(now.x >= prior[0] && now.x <= prior[1] && now.y >= prior[2] && now.y <= prior[3])) {
      throw std::runtime_error(
          "the robot left the prior box at t = " + NumberText(t) + " (x " + NumberText(now.x) +
          ", y " + NumberText(now.y) +
          "): the settings' input errors are too large for the arena; give a wider prior box, "
          "smaller input errors or a lower --input-noise");
    }
    if (tc == t) {
      leader.AdvanceTo(t + kLookahead);
      const double dx = leader.X() - now.x;
      const double dy = leader.Y() - now.y;
      const double turn = std::remainder(std::atan2(dy, dx) - now.theta, kTwoPi);
      const double nominal =
          options.speed * (1.0 + kSpeedSwing * std::sin(kTwoPi * t / kSpeedPeriod));
      const double speed =
          std::clamp(nominal + kSpeedGain * (std::hypot(dx, dy) - options.speed * kLookahead), 0.0,
                     2.0 * options.speed);
      scenario.commands.push_back(
          {t, speed * std::max(0.0, std::cos(turn)),
           std::clamp(kTurnGain * turn, -kMaxCommandTurnRate, kMaxCommandTurnRate)});
      ++nextCommand;
    }
    bool changed = false;
    if (te == t) {
      inEffect = static_cast<std::size_t>(nextEffect);
      ++nextEffect;
      changed = true;
    }
    if (tg == t) {
      speedErr = speedError.Next(inputEngine);
      turnErr = turnError.Next(inputEngine);
      ++nextError;
      changed = true;
    }
    if (changed) {
      pieceStart = t;
      pieceStartPose = now;
      const auto& command = scenario.commands[std::min(inEffect, scenario.commands.size() - 1)];
      v = command.v + speedErr;
      omega = command.omega + turnErr;
      if (!sim.inputs.empty() && sim.inputs.back().t == t) {
        sim.inputs.back() = {t, v, omega};
      } else {
        sim.inputs.push_back({t, v, omega});
      }
    }
    bool truth = false;
    if (tm == t) {
      std::uint8_t kind = 0;
      if (const auto m = sensor.Measure(t, now, kind)) {
        scenario.measurements.push_back(*m);
        sim.outlierKind.push_back(kind);
        truth = true;
      } else {
        ++sim.unseen;
      }
      ++nextMeasurement;
    }
    if (tt == t) {
      truth = true;
      ++nextTruth;
    }
    if (truth) {
      scenario.truth.push_back({t, now.x, now.y, std::remainder(now.theta, kTwoPi)});
    }
  }
  if (scenario.measurements.empty()) {
    throw std::runtime_error(
        "no landmark was ever in view: widen --max-range or --field-of-view, or lengthen the run");
  }
  return sim;
}

std::string LandmarkGenerateCommandLine(const LandmarkGeneratorOptions& o) {
  std::string kinds;
  for (const std::string& kind : o.outlierKinds) {
    kinds += (kinds.empty() ? "" : ",") + kind;
  }
  std::string line =
      "ordavex-cli generate --model landmarks --shape " + o.shape + " --landmarks " +
      std::to_string(o.landmarks) + " --duration " + NumberText(o.duration) + " --rate " +
      NumberText(o.rate) + " --command-rate " + NumberText(o.commandRate) + " --truth-rate " +
      NumberText(o.truthRate) + " --speed " + NumberText(o.speed) + " --outlier-rate " +
      NumberText(o.outlierRate) + " --burst-length " + std::to_string(o.burstLength) +
      " --outlier-kinds " + kinds + " --noise " + NumberText(o.noise) + " --measurement-errors " +
      o.measurementErrors + " --input-noise " + NumberText(o.inputNoise) + " --input-errors " +
      o.inputErrors + " --max-range " + NumberText(o.maxRange) + " --field-of-view " +
      NumberText(o.fieldOfView) + " --seed " + std::to_string(o.seed);
  if (!o.settingsFile.empty()) {
    line += " --settings " + Quote(Printable(o.settingsFile));
  }
  for (const std::string& note : o.notes) {
    line += " --note " + Quote(note);
  }
  return line;
}

std::string FormatLandmarkScenario(const LandmarkGeneratorOptions& options,
                                   const LandmarkSimulation& simulation) {
  const LandmarkScenario& s = simulation.scenario;
  const LandmarkSettings& settings = options.settings;
  std::array<std::size_t, kOutlierKinds.size()> kinds{};
  std::size_t outliers = 0;
  for (std::uint8_t kind : simulation.outlierKind) {
    if (kind > 0) {
      ++kinds[kind - 1];
      ++outliers;
    }
  }
  std::ostringstream text;
  text << kLandmarkScenarioFormat << " 1\n";
  text << "# Ordavex landmark scenario: " << options.shape << ", " << s.landmarks.size()
       << " landmarks, " << NumberText(options.duration) << " s:\n#  " << s.measurements.size()
       << " measurements, " << s.commands.size() << " commands, " << s.truth.size()
       << " truth records\n";
  for (const std::string& note : options.notes) {
    text << "# " << note << '\n';
  }
  // The command split at its options, a few to a line, so that no comment line grows long.
  std::string command = LandmarkGenerateCommandLine(options) + " --output FILE";
  text << "# made by:";
  std::size_t column = 10;
  std::size_t start = 0;
  while (start < command.size()) {
    std::size_t next = command.find(" --", start + 1);
    if (next == std::string::npos) {
      next = command.size();
    }
    const std::string part = command.substr(start, next - start);
    if (column + part.size() > 96 && column > 10) {
      text << " \\\n#  ";
      column = 3;
    }
    text << (start == 0 ? " " : "") << part;
    column += part.size();
    start = next;
  }
  text << '\n';
  const auto& r = settings.rangeError;
  text << "# within the bounds: lag " << NumberText(settings.lag) << ", speed-error "
       << NumberText(settings.speedError) << ", turn-rate-error "
       << NumberText(settings.turnRateError) << ",\n#  speed-drift "
       << DriftText(settings.speedDrift) << ", turn-rate-drift "
       << DriftText(settings.turnRateDrift) << ",\n#  range-error " << NumberText(r.a1) << " "
       << NumberText(r.b1) << " " << NumberText(r.a2) << " " << NumberText(r.b2)
       << ", bearing-error " << NumberText(settings.bearingError)
       << ";\n# the truth inside the prior's x " << NumberText(settings.prior[0]) << " "
       << NumberText(settings.prior[1]) << ", y " << NumberText(settings.prior[2]) << " "
       << NumberText(settings.prior[3]) << "\n";
  text << "# outliers: " << outliers << " of " << s.measurements.size() << " measurements (";
  for (std::size_t k = 0; k < kOutlierKinds.size(); ++k) {
    text << (k == 0 ? "" : ", ") << kOutlierKinds[k] << " " << kinds[k];
  }
  text << ")";
  if (simulation.unseen > 0) {
    text << "; " << simulation.unseen << " measurement times without a landmark in view";
  }
  text << '\n';
  std::ostringstream records;
  WriteLandmarkScenario(records, s);
  const std::string body = records.str();
  // The writer's first line is the one written above.
  text << body.substr(body.find('\n') + 1);
  return text.str();
}

std::string GenerateLandmarkScenario(const LandmarkGeneratorOptions& options) {
  return FormatLandmarkScenario(options, SimulateLandmarks(options));
}

}  // namespace ordavex
