#pragma once

#include <algorithm>
#include <array>
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "interval/box.h"
#include "interval/interval.h"
#include "observer/context.h"
#include "observer/paving.h"

namespace ordavex {

// The twelve values of the settings file "observer.txt", and the estimator's options that the
// file does not hold.
struct ObserverSettings {
  int m = 0;
  int q = 0;
  int reserved = 0;
  int bisectionLimit = 0;
  std::array<double, 8> initialBounds{};
  // Not in the file: the window's propagation carries the process noise (run --window-noise,
  // campaign --window-noise, the window's setting). Off, the reference results.
  bool windowNoise = false;
};

// The largest magnitude of a prior bound.
inline constexpr double kMaxPriorBound = 1e300;

// Reads and checks a settings file; throws InputError naming the file and line on a missing
// file, a missing or malformed value, m < 1, q < 0, q >= m, an m too large for the binomial tail,
// or a bound that is not finite or beyond kMaxPriorBound in magnitude.
ObserverSettings ReadObserverSettings(const std::string& fileName = "observer.txt");
// The same from an open stream; messages name `fileName`.
ObserverSettings ReadObserverSettings(std::istream& in, const std::string& fileName);
// What each value line of the settings file holds, in the file's order, as the messages name it.
std::span<const char* const> ObserverSettingNames();
// The first this many values are integers (read as "%d"), the others reals ("%lf").
inline constexpr int kObserverIntegerSettings = 4;

// What the settings check refuses: the value (0-based, in the file's order) and why.
struct SettingsProblem {
  int valueIndex = 0;
  std::string message;
};
// The checks of ReadObserverSettings on values from elsewhere; nothing when they are usable.
std::optional<SettingsProblem> CheckObserverSettings(const ObserverSettings& settings);

// What one step did, for the trace and the per-step detail: whether the paving ran, the box it
// was given (after the heading and speed narrowing), what it did and the box it returned; and the
// predicted box (clipping included) when the paving kept something. Boxes that do not exist at
// the step have dimension 0.
struct StepOutcome {
  bool paved = false;
  box narrowed;
  PavingCounts paving;
  box estimate;
  box predicted;
};

// The estimator: settings, sliding windows of the last m steps (oldest first), tracks of recent
// estimates, the state box and the confidence numbers.
class observer {
 public:
  int m = 0;
  int q = 0;
  int reserved = 0;
  int bisectionLimit = 0;
  std::array<double, 8> initialBounds{};
  // The window's propagation carries the process noise (ObserverSettings::windowNoise).
  bool windowNoise = false;
  box initialBox;
  std::vector<double> turnRateWindow;
  std::vector<double> accelerationWindow;
  std::vector<interval> bearingWindow;
  std::vector<int> inlierFlagWindow;
  std::vector<double> xTrack;
  std::vector<double> yTrack;
  std::vector<double> headingTrack;
  box stateBox;
  double alpha_bk = 1.0;
  double bk = 1.0;

  // Dimension-0 boxes and no settings; only useful as a placeholder before a valid observer is
  // assigned.
  observer() = default;
  // The prior box from the settings, stateBox of four empty components, alpha_bk and bk from the
  // binomial tail with the given probability that a measurement is correct.
  observer(const ObserverSettings& settings, double inlierProbability);

  // Empties the tracks; stateBox := initialBox. Windows, alpha_bk and bk are kept.
  void Reset();
  // One time step (measurement intervals already widened), with the arithmetic of ctx.
  StepOutcome Step(ScenarioContext& ctx, double u1, double u2, interval bearing, int flag,
                   interval heading, interval speed);
  // The first phases of a step, also usable on their own: the step's inputs and bearing enter
  // the windows (the oldest entry leaves once they hold more than m), and the heading and speed
  // measurements narrow components 3 and 4 of stateBox, with the rounding policy R
  // (interval/rounding.h).
  void PushWindows(double u1, double u2, const interval& bearing, int flag);
  template <class R = RoundNearest>
  void NarrowHeadingAndSpeed(const interval& heading, const interval& speed);
  // Rewrites the memo and plots the four curve points.
  void Report(ScenarioContext& ctx) const;
  // Appends the pose to the tracks (keeping the last m + 1) and redraws the pose panel.
  void Display(ScenarioContext& ctx, double x, double y, double heading);

 private:
  template <class R>
  StepOutcome StepWith(ScenarioContext& ctx, double u1, double u2, const interval& bearing,
                       int flag, const interval& heading, const interval& speed);

  // Room for one more entry in a window or track, which holds at most m + 1 entries (the newest
  // enters before the oldest leaves): the capacity doubles as the list fills, up to m + 1.
  template <typename T>
  void MakeRoom(std::vector<T>& list) const {
    if (list.size() == list.capacity()) {
      const std::size_t most = static_cast<std::size_t>(m) + 1;
      list.reserve(std::max(list.size() + 1, std::min(most, 2 * list.capacity() + 8)));
    }
  }
  // Removes the oldest entry of a window or track; an empty one is left alone.
  template <typename T>
  static void DropOldest(std::vector<T>& list) {
    if (!list.empty()) {
      list.erase(list.begin());
    }
  }
};

}  // namespace ordavex
