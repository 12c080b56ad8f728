#pragma once

#include <array>
#include <cstddef>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace ordavex {

// The settings of the landmark model's estimator (docs/landmarks.md), with the defaults of the
// optional keys.
struct LandmarkSettings {
  // A bound on the error integrated over any interval [s, t]: |∫_s^t (u - ũ)| <= c + d (t - s),
  // and, when further lines are given, <= c_j + d_j (t - s) for each of them too (the least of
  // the lines holds: a short line for short intervals, a flatter one for long intervals).
  struct Drift {
    struct Line {
      double c = 0.0;
      double d = 0.0;
    };
    bool given = false;
    double c = 0.0;
    double d = 0.0;
    std::vector<Line> further;
    // Every line, the first one first; none when not given.
    std::vector<Line> Lines() const;
  };
  // The true range lies in [r - a1 - b1 r, r + a2 + b2 r] for a measured range r.
  struct RangeError {
    double a1 = 0.0;
    double b1 = 0.0;
    double a2 = 0.0;
    double b2 = 0.0;
  };
  enum class EstimateAt { kMeasurement, kRate };

  int m = 0;
  int q = 0;
  // Bisections per estimation step; negative: none.
  int bisectionLimit = 0;
  EstimateAt estimateAt = EstimateAt::kMeasurement;
  // Estimation steps per second, with EstimateAt::kRate.
  double rate = 0.0;
  // The true inputs at time t lie around the commands of t - lag.
  double lag = 0.0;
  // e_v (m/s) and e_ω (rad/s): the instantaneous bounds.
  double speedError = 0.0;
  double turnRateError = 0.0;
  Drift speedDrift;
  Drift turnRateDrift;
  RangeError rangeError;
  // e_β (rad).
  double bearingError = 0.0;
  // x lower, x upper, y lower, y upper, θ lower, θ upper.
  std::array<double, 6> prior{};
  bool recovery = true;
  // Most boxes a step's paving starts from: the boxes the previous step kept, each predicted on
  // its own, merged while more remain (1: their hull).
  int startBoxes = 1;
  // Estimates of past steps each step's paving starts from: the boxes of the previous step, each
  // predicted on its own, met with the estimates of the predictFrom - 1 estimated steps before
  // it, each predicted over its whole span by one composed odometry (1: the previous step only).
  int predictFrom = 1;
  // Metres a radian of heading counts as when the paving picks the component to bisect across
  // (1: the widths as they are).
  double bisectionHeadingScale = 1.0;
};

// The first line of the format: its name and version.
inline constexpr const char* kLandmarkSettingsFormat = "ordavex landmark settings";

// Limits on the sizes, so that memory and time stay reasonable.
inline constexpr int kMaxWindow = 10000;
inline constexpr int kMaxBisectionLimit = 1000000;
inline constexpr double kMaxRate = 1000.0;
inline constexpr double kMaxLag = 1000.0;
inline constexpr int kMaxStartBoxes = 4096;
inline constexpr int kMaxPredictFrom = 1000;
// Most lines of one drift bound.
inline constexpr std::size_t kMaxDriftLines = 4;
inline constexpr double kMaxHeadingScale = 1e4;

// Reads a settings file; throws InputError "FILE:LINE: key: fault", "FILE: key is missing" or
// "FILE: fault" when the file cannot be opened or breaks a rule of the format.
LandmarkSettings ReadLandmarkSettings(const std::string& fileName);
// The same from an open stream; messages name `fileName`.
LandmarkSettings ReadLandmarkSettings(std::istream& in, const std::string& fileName);

// What the settings check refuses in settings made in memory: the key and why.
struct LandmarkSettingsProblem {
  std::string key;
  std::string message;
};
// The reader's checks on settings from elsewhere (a generator, a dialog); nothing when usable.
std::optional<LandmarkSettingsProblem> CheckLandmarkSettings(const LandmarkSettings& settings);

// Writes the settings in the file format, every key present, numbers in the shortest form that
// reads back as the same double. Throws InputError with CheckLandmarkSettings's fault first.
void WriteLandmarkSettings(std::ostream& out, const LandmarkSettings& settings);

}  // namespace ordavex
