#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ordavex {

// Makes scenario files: the vehicle is driven along a closed shape with the estimator's own Euler
// motion model, its heading, speed and landmark bearing are measured with bounded noise (the
// bearing sometimes replaced by an outlier), and an extended Kalman filter fed with the same data
// gives the reference track and ellipse that the window draws for comparison.
//
// Every number of a file is a function of the options alone: the random numbers come from
// std::mt19937_64 (whose output the standard fixes) through our own mapping, and the only
// library functions used are sin, cos, atan2 and sqrt.

// The shapes the vehicle can be driven along.
//  loop:   one oval lap around the window's centre after another (anticlockwise, so the
//          heading grows by one turn per lap), speed between 1 and 2.
//  eight:  a figure of eight, a lower left-hand lobe then an upper right-hand lobe, speed between
//          1.1 and 1.9; its heading stays within [-pi, pi].
//  zigzag: a lap around the centre with sharp alternating turns (about 1 rad/s either way),
//          slowing to 1 in every reversal, speed between 1 and 1.8.
inline constexpr std::array<std::string_view, 3> kScenarioShapes{"loop", "eight", "zigzag"};

// The filters that can give the file's reference track and ellipse.
//  ekf:       an extended Kalman filter that takes every bearing at face value;
//  gated-ekf: the same filter skipping a bearing whose normalised innovation squared exceeds
//             kBearingGate, as a practitioner would run it against outliers.
inline constexpr std::array<std::string_view, 2> kReferenceFilters{"ekf", "gated-ekf"};
// The chi-square quantile of one degree of freedom at 99 %.
inline constexpr double kBearingGate = 6.635;

// Error bounds by which the run widens the measurements; the generated noise stays strictly
// inside them.
struct MeasurementErrorBounds {
  static constexpr double heading = 0.01;
  static constexpr double speed = 0.1;
  static constexpr double bearing = 0.02;
};

// The process noise the estimator allows per unit of time: at each step every component of the
// state may move by up to dt times this beyond the Euler step.
inline constexpr double kProcessNoiseHalfWidth = 0.02;

// How the measurements and the truth are disturbed.
//  uniform: the truth follows the Euler motion model exactly, and every measurement error is
//           drawn uniformly in +-noise times its bound (--noise).
//  drift:   the truth drifts off the motion model by kDriftShare of the process noise in every
//           component at every step, the same way for kDriftBlockSteps steps, and every
//           measurement error sits at the edge of that band, +-noise times its bound, leaning the
//           same way for those steps (outliers as in uniform). The heading and speed drifts and
//           the three leans take random signs in each block; the x and y drifts point back
//           towards the shape's track, which keeps the truth near it. A window that ignores the
//           process noise then misses the truth's past by up to m times the drift.
inline constexpr std::array<std::string_view, 2> kNoiseModels{"uniform", "drift"};
inline constexpr double kDriftShare = 0.99;
inline constexpr int kDriftBlockSteps = 100;

// Limits of the options.
inline constexpr int kMaxGeneratorSteps = 1000000;
inline constexpr double kMinGeneratorDt = 0.001;
inline constexpr double kMaxGeneratorDt = 0.5;
inline constexpr double kMaxNoiseFraction = 0.99;
// Longest note (see GeneratorOptions::notes), so that the comment lines stay short enough to read
// in an editor (the readers take whole lines of any length).
inline constexpr std::size_t kMaxNoteLength = 200;

// Bounds of the true position and speed, for any valid dt and any number of steps (the shapes
// are exactly periodic, so long runs do not drift).
struct TrajectoryBounds {
  double xMin, xMax, yMin, yMax, speedMin, speedMax;
};
// Those of one shape; an unknown shape gets kGuaranteedTrajectoryBounds.
TrajectoryBounds ShapeTrajectoryBounds(std::string_view shape);
// How far the drift model's truth may stray from the shape's track in x and y, for a time step.
double DriftAllowance(double dt);
// Those of every shape.
inline constexpr TrajectoryBounds kGuaranteedTrajectoryBounds{1.5, 18.5, -7.5, 17.5, 0.95, 2.05};

struct PlanePoint {
  double x = 0.0;
  double y = 0.0;
};

struct GeneratorOptions {
  std::string shape = "loop";  // one of kScenarioShapes
  int steps = 1000;            // steps of the run; steps + 3 records are written (see below)
  double dt = 0.1;
  std::optional<PlanePoint> landmark;  // unset: the shape's own (DefaultLandmark)
  double outlierRate = 0.1;            // expected share of outlier bearings, in [0, 1]
  int burstLength = 1;                 // outliers come in runs of this many steps; 1: independent
  std::uint64_t seed = 1;
  // Noise half-widths as a share of the error bounds: uniform in +-noiseFraction * bound, or at
  // those edges (noiseModel).
  double noiseFraction = 0.8;
  std::string noiseModel = "uniform";  // one of kNoiseModels
  // What an outlier bearing is: one of kOutlierModels (generator/outlier_model.h).
  std::string outlierModel = "uniform";
  // Standard deviation of the reference filter's initial x and y.
  double initialPositionSigma = 1.0;
  std::string reference = "ekf";        // one of kReferenceFilters: what lines 11-16 carry
  std::string output = "scenario.txt";  // "-": standard output
  // Free comment lines written near the top of the file, for example what the scenario is meant
  // to show. Printable ASCII without "'" (they are quoted in the file's command line), 1 to
  // kMaxNoteLength characters each.
  std::vector<std::string> notes;
};

// One record of the file, in the order of its sixteen lines (the flag is line 13).
struct ScenarioRecord {
  double time = 0.0;             // 1: record index times dt
  double u1 = 0.0;               // 2: turn rate moving this record's state to the next record's
  double u2 = 0.0;               // 3: acceleration, likewise
  double x = 0.0;                // 4: true position
  double y = 0.0;                // 5
  double measuredHeading = 0.0;  // 6: true heading + noise (also the drawn vehicle's heading)
  double measuredSpeed = 0.0;    // 7: true speed + noise
  double measuredBearing = 0.0;  // 8: landmark bearing from the heading, in (-pi, pi]
  double heading = 0.0;          // 9: true heading, never wrapped
  double speed = 0.0;            // 10: true speed
  double refX = 0.0;             // 11: reference filter position
  double refY = 0.0;             // 12
  bool outlier = false;          // 13: 1 when the bearing is an outlier
  double ellipseA = 0.0;         // 14-16: [[a, b], [b, c]] = sqrt(9 P), P the filter's
  double ellipseB = 0.0;         //        position covariance
  double ellipseC = 0.0;
  // The filter's position covariance P (xx, xy, yy) after this record's measurements.
  std::array<double, 3> positionCovariance{};
};

// One filter's estimate after a record's measurements: the position with its covariance, the
// heading and speed with their variances.
struct FilterPosition {
  double x = 0.0;
  double y = 0.0;
  std::array<double, 3> covariance{};  // xx, xy, yy
  double heading = 0.0;
  double speed = 0.0;
  double headingVariance = 0.0;
  double speedVariance = 0.0;
};

// What one filter made of the whole scenario: one position per record, and the bearings it
// skipped (always 0 for the ungated filter).
struct FilterTrack {
  std::vector<FilterPosition> positions;
  int skippedBearings = 0;
  int resamplings = 0;  // a particle filter's resamplings
};

struct SimulatedScenario {
  double dt = 0.0;
  PlanePoint landmark;
  // steps + 3 records: the run steps through records 1 to steps and never reads record 0 and
  // the last two. Their reference lines come from the filter that options.reference names.
  std::vector<ScenarioRecord> records;
  // Both filters on the same data, whichever the records carry.
  FilterTrack ekf;
  FilterTrack gatedEkf;
};

// What the reference filter reads of one record: the inputs that move the record's state to the
// next record's, and the heading, speed and bearing measured there.
struct FilterRecord {
  double u1 = 0.0;
  double u2 = 0.0;
  double heading = 0.0;
  double speed = 0.0;
  double bearing = 0.0;
};

// The reference filter (gated or not) over the records, as SimulateScenario runs it: from
// initialState (x, y, heading, speed) with the position spread initialPositionSigma and the
// measurements' own variances, each record's measurements taken in, its position kept, then the
// record's inputs applied. A scenario file's records give back exactly the file's own filter.
FilterTrack RunReferenceFilter(double dt, PlanePoint landmark,
                               const std::array<double, 4>& initialState,
                               double initialPositionSigma,
                               const std::vector<FilterRecord>& records, bool gated);

// The landmark a shape uses unless one is given: kept well away from the shape's track.
// Unknown shapes get the window's centre.
PlanePoint DefaultLandmark(std::string_view shape);

// What is wrong with the notes (see GeneratorOptions::notes), or nothing when they are usable.
std::optional<std::string> CheckNotes(const std::vector<std::string>& notes);

// What is wrong with the options, or nothing when they are usable.
std::optional<std::string> ValidateOptions(const GeneratorOptions& options);

// The generator's command line that reproduces the options, all of them spelled out (notes in
// single quotes), without the output file.
std::string GenerateCommandLine(const GeneratorOptions& options);

// Simulates the scenario. Throws std::invalid_argument with ValidateOptions' message on bad
// options.
SimulatedScenario SimulateScenario(const GeneratorOptions& options);

// The text of a scenario file: comment lines saying how it was made (the notes among them), the
// first line "dt xLandmark yLandmark", then sixteen lines per record. Numbers are written in the
// shortest form that reads back to the same double, independent of the locale.
std::string FormatScenario(const GeneratorOptions& options, const SimulatedScenario& scenario);

// FormatScenario(options, SimulateScenario(options)).
std::string GenerateScenario(const GeneratorOptions& options);

// Writes `text` to `path` ("-": standard output). Throws std::runtime_error naming the file and
// the reason when it cannot be written.
void WriteScenarioFile(const std::string& path, const std::string& text);

}  // namespace ordavex
