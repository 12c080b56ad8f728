#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "landmarks/scenario.h"
#include "landmarks/settings.h"

namespace ordavex {

// Makes landmark scenario files (docs/landmarks.md): a robot driven around an arena among known
// landmarks by a controller that sees its true pose, whose true inputs stray from the commands
// within the bounds of a landmark settings file, and which measures the range and bearing of the
// landmarks in view with errors within the settings' bounds, some measurements replaced by
// outliers. The ground truth is included.
//
// The arena is the prior box of the settings: the robot drives within its middle part and the
// landmarks stand around that part, so that the truth stays inside the prior box, as the
// estimator needs.
//
// Every number of a file is a function of the options (the settings' values among them): the
// random numbers come from std::mt19937_64 through the generators' own mapping
// (generator/sampling.h), and the only library functions used are sin, cos, atan2, hypot, sqrt
// and remainder.

// The robot's paths.
//  loop:   laps of an ellipse around the arena's centre, anticlockwise;
//  eight:  a figure of eight through the centre;
//  wander: straight legs between random waypoints.
inline constexpr std::array<std::string_view, 3> kLandmarkShapes{"loop", "eight", "wander"};

// How the true inputs stray from the commands, each error at most --input-noise times what the
// instantaneous bound (speed-error, turn-rate-error) allows, and, where the settings give a drift
// bound, within --input-noise times it over every interval. Errors hold for kInputErrorStep.
//  uniform: drawn uniformly, then cut to what the drift bound still allows;
//  edges:   at the edge of the instantaneous bound, one way for a random while of up to 2 s or
//           until the drift bound allows no more, then the other way;
//  drift:   a steady error, one way for the whole run, at the largest constant error the bounds
//           allow (the drift bound's d where one is given, else the instantaneous bound).
inline constexpr std::array<std::string_view, 3> kInputErrorModels{"uniform", "edges", "drift"};
inline constexpr double kInputErrorStep = 0.1;

// How the measurement errors are drawn within --noise times the range and bearing bounds:
// uniformly, or at one edge or the other.
inline constexpr std::array<std::string_view, 2> kMeasurementErrorModels{"uniform", "edges"};

// What an outlier is.
//  uniform:        a range anywhere up to twice the arena's diagonal and any bearing;
//  wrong-landmark: the range and bearing of the landmark in view, given as another landmark's;
//  biased:         the range too long, beyond its bound by a share of the bound's width that is
//                  the same for a whole burst, the bearing correct.
// Each one lies outside the bounds of the landmark it names. A burst takes one kind, at random
// among those asked for; where that kind cannot make an outlier (one landmark only, or bounds
// that hold every range), the next kind that can is taken.
inline constexpr std::array<std::string_view, 3> kOutlierKinds{"uniform", "wrong-landmark",
                                                               "biased"};

// Limits of the options.
inline constexpr int kMaxLandmarks = 1000;
inline constexpr double kMaxDuration = 1e6;
inline constexpr double kMaxRecordRate = 1000.0;
inline constexpr double kMaxRobotSpeed = 10.0;
// Records (commands, measurements and truth) a file may hold, so that memory stays bounded.
inline constexpr double kMaxLandmarkRecords = 2e7;
// The truth is unknown across gaps above 0.5 s (docs/landmarks.md).
inline constexpr double kMinTruthRate = 2.0;
// Smallest prior box width in x and y: the arena must leave room to drive.
inline constexpr double kMinArenaWidth = 2.0;

// The settings the generator keeps within unless it is given others; data/landmarks.txt holds
// them, so that `run FILE --settings data/landmarks.txt` runs a file made with the defaults.
LandmarkSettings DefaultLandmarkSettings();

struct LandmarkGeneratorOptions {
  std::string shape = "loop";  // one of kLandmarkShapes
  int landmarks = 8;
  double duration = 300.0;    // s
  double rate = 3.0;          // measurements a second
  double commandRate = 10.0;  // commands a second
  double truthRate = 10.0;    // truth records a second, besides one at every measurement
  double speed = 0.5;         // m/s: the nominal speed along the path
  double outlierRate = 0.1;   // expected share of outlier measurements, in [0, 1]
  int burstLength = 1;        // outliers come in runs of this many measurements
  std::vector<std::string> outlierKinds{kOutlierKinds.begin(), kOutlierKinds.end()};
  double noise = 0.8;                   // measurement errors: a share of their bounds, in [0, 0.99]
  std::string measurementErrors = "uniform";  // one of kMeasurementErrorModels
  double inputNoise = 0.8;              // input errors: a share of their bounds, in [0, 0.99]
  std::string inputErrors = "uniform";  // one of kInputErrorModels
  double maxRange = 0.0;                // m: landmarks further away are not seen; 0: no limit
  // rad, centred on the heading: landmarks outside it are not seen; 2 pi or more: all around.
  double fieldOfView = 6.283185307179586;
  std::uint64_t seed = 1;
  // The bounds the simulation keeps within, the lag and the prior box (the arena).
  LandmarkSettings settings = DefaultLandmarkSettings();
  // The file `settings` was read from, for the file's comment lines; empty: the defaults.
  std::string settingsFile;
  // Comment lines for the top of the file, as GeneratorOptions::notes.
  std::vector<std::string> notes;
  std::string output = "scenario.txt";  // "-": standard output
};

// What is wrong with the options, or nothing when they are usable.
std::optional<std::string> ValidateLandmarkOptions(const LandmarkGeneratorOptions& options);

// A simulated run, with what the file does not say.
struct LandmarkSimulation {
  LandmarkScenario scenario;
  // Per measurement: 0 for an inlier, else 1 + the index of its kind in kOutlierKinds.
  std::vector<std::uint8_t> outlierKind;
  // The true inputs, each held from t until the next one's t (until the end for the last).
  struct InputPiece {
    double t = 0.0;
    double v = 0.0;
    double omega = 0.0;
  };
  std::vector<InputPiece> inputs;
  // The unwrapped true heading at the start (the file's truth headings lie in [-pi, pi]).
  double startHeading = 0.0;
  // Measurements not made because no landmark was in view.
  std::size_t unseen = 0;
};

// Simulates the run. Throws std::invalid_argument with ValidateLandmarkOptions' message on bad
// options, and std::runtime_error when the robot would leave the prior box (input bounds too
// loose for the arena) or no landmark was ever in view.
LandmarkSimulation SimulateLandmarks(const LandmarkGeneratorOptions& options);

// Whether a measurement of range `range` and bearing `bearing` is within the settings' bounds of
// a landmark at true range `trueRange` and bearing `trueBearing`, the bearings compared modulo
// 2 pi. `slack` > 1 widens the bounds by that factor, to tell an outlier that is clearly one.
bool WithinMeasurementBounds(const LandmarkSettings& settings, double trueRange, double trueBearing,
                             double range, double bearing, double slack = 1.0);

// The generator's command line that reproduces the options, all of them spelled out, without
// the output file (the settings as --settings FILE when they came from one).
std::string LandmarkGenerateCommandLine(const LandmarkGeneratorOptions& options);

// The text of the scenario file: its first line, comment lines saying how it was made (the notes,
// the command, the settings' values it keeps within, the outliers it holds), then the records as
// WriteLandmarkScenario writes them.
std::string FormatLandmarkScenario(const LandmarkGeneratorOptions& options,
                                   const LandmarkSimulation& simulation);

// FormatLandmarkScenario(options, SimulateLandmarks(options)).
std::string GenerateLandmarkScenario(const LandmarkGeneratorOptions& options);

}  // namespace ordavex
