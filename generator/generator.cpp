#include "generator/generator.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <numbers>
#include <random>
#include <stdexcept>

#include "generator/angles.h"
#include "generator/outlier_model.h"
#include "generator/reference_filter.h"

#include "generator/sampling.h"

namespace ordavex {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Centre of the world window x in [-5, 25], y in [-10, 20]; every shape is centred on it.
constexpr PlanePoint kWindowCentre{10.0, 5.0};

std::string FormatNumber(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

template <typename Integer>
std::string FormatInteger(Integer value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

void AppendLine(std::string& out, double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
  out.push_back('\n');
}

// The designed heading and speed of every step. Each shape is a lap (or, for the eight, a pair
// of lobes) whose heading turns by exactly one turn plus a term, and whose speed is a term, that
// repeat `wavesPerLap` >= 2 times per lap. With the Euler step the displacements of one lap then
// sum to zero up to rounding (the lap splits into wavesPerLap equal sums rotated by equally
// spaced angles), so the track closes on itself lap after lap whatever dt is.
class ShapeDesign {
 public:
  ShapeDesign(std::string_view shape, double dt) {
    if (shape == "eight") {
      kind_ = Kind::kEight;
      // Lobes of radius about 5.2 at speed 1.5 +- 0.4.
      Configure(dt, 5.2, 1.5, 0.4, 2, 0.0);
    } else if (shape == "zigzag") {
      kind_ = Kind::kZigzag;
      // Eight zigzags of +-0.9 rad per lap of radius about 8, at speed 1.4 +- 0.4.
      Configure(dt, 8.0, 1.4, 0.4, 8, 0.9);
    } else {
      kind_ = Kind::kLoop;
      // Laps of mean radius 9 at speed 1.5 +- 0.5, fastest twice per lap.
      Configure(dt, 9.0, 1.5, 0.5, 2, 0.0);
    }
  }

  // Steps after which the position repeats.
  std::int64_t Period() const { return kind_ == Kind::kEight ? 2 * lapSteps_ : lapSteps_; }

  double Heading(std::int64_t k) const {
    const std::int64_t lap = k / lapSteps_;
    const double turned =
        kTwoPi * static_cast<double>(k % lapSteps_) / static_cast<double>(lapSteps_);
    switch (kind_) {
      case Kind::kEight:
        // Left-hand lobe (the lower one) up one turn, then right-hand lobe back down.
        return lap % 2 == 0 ? initialHeading_ + turned : initialHeading_ + kTwoPi - turned;
      case Kind::kZigzag:
        return initialHeading_ + kTwoPi * static_cast<double>(lap) + turned +
               zigzagAmplitude_ * Triangle(WavePhase(k));
      case Kind::kLoop:
        break;
    }
    return initialHeading_ + kTwoPi * static_cast<double>(lap) + turned;
  }

  double Speed(std::int64_t k) const {
    const double phase = WavePhase(k);
    switch (kind_) {
      case Kind::kZigzag:
        // Slowest at the two reversals of each wave.
        return meanSpeed_ + speedAmplitude_ * std::cos(2.0 * kTwoPi * phase);
      case Kind::kEight:
      case Kind::kLoop:
        break;
    }
    return meanSpeed_ - speedAmplitude_ * std::cos(kTwoPi * phase);
  }

 private:
  enum class Kind { kLoop, kEight, kZigzag };

  void Configure(double dt, double radius, double meanSpeed, double speedAmplitude,
                 std::int64_t wavesPerLap, double zigzagAmplitude) {
    meanSpeed_ = meanSpeed;
    speedAmplitude_ = speedAmplitude;
    zigzagAmplitude_ = zigzagAmplitude;
    // A lap of the nominal circle, rounded to whole waves.
    const double lapTime = kTwoPi * radius / meanSpeed;
    const auto stepsPerWave =
        std::max<std::int64_t>(1, std::llround(lapTime / (static_cast<double>(wavesPerLap) * dt)));
    lapSteps_ = wavesPerLap * stepsPerWave;
    waveSteps_ = stepsPerWave;
  }

  double WavePhase(std::int64_t k) const {
    return static_cast<double>(k % waveSteps_) / static_cast<double>(waveSteps_);
  }

  // Triangle wave of period 1: 0, up to 1 at 1/4, down to -1 at 3/4, back to 0.
  static double Triangle(double phase) {
    if (phase < 0.25) {
      return 4.0 * phase;
    }
    if (phase < 0.75) {
      return 2.0 - 4.0 * phase;
    }
    return 4.0 * phase - 4.0;
  }

  Kind kind_ = Kind::kLoop;
  // Heading west at the start keeps the eight's heading, and the first lap of the other shapes,
  // within [-pi, pi].
  double initialHeading_ = -kPi;
  double meanSpeed_ = 0.0;
  double speedAmplitude_ = 0.0;
  double zigzagAmplitude_ = 0.0;
  std::int64_t lapSteps_ = 1;
  std::int64_t waveSteps_ = 1;
};

struct TrueTrack {
  std::vector<double> x, y, heading, speed, u1, u2;
};

// The drift model's signs, one set per block of kDriftBlockSteps steps: the drift of the truth in
// x, y, heading and speed, and the lean of the heading, speed and bearing errors. The x and y
// signs are taken at the block's first state, against the truth's offset from the track without
// drift, so that the offset stays within about a block's drift; the others come from the seed.
class DriftPattern {
 public:
  DriftPattern(std::uint64_t seed, double dt, const TrueTrack& track)
      : engine_(seed ^ 0xD1B54A32D192ED03ULL),
        step_(kDriftShare * kProcessNoiseHalfWidth * dt),
        track_(track) {}

  // The offset of state k + 1 from the Euler step of state k, which lies at (x, y).
  std::array<double, 4> Offset(std::int64_t k, double x, double y) {
    const auto block = static_cast<std::size_t>(k / kDriftBlockSteps);
    if (block == signs_.size()) {
      const auto at = static_cast<std::size_t>(k);
      const auto toward = [this](double offset) {
        return offset > 0 ? -1.0 : offset < 0 ? 1.0 : Sign();
      };
      const double sx = toward(x - track_.x[at]);
      const double sy = toward(y - track_.y[at]);
      const double sh = Sign();
      const double sv = Sign();
      signs_.push_back({sx, sy, sh, sv, Sign(), Sign(), Sign()});
    }
    const auto& s = signs_[block];
    return {s[0] * step_, s[1] * step_, s[2] * step_, s[3] * step_};
  }

  // The signs of the heading, speed and bearing errors of record k, once Drive has made the
  // offset after it (which makes its block).
  std::array<double, 3> Lean(std::int64_t k) const {
    const auto& s = signs_.at(static_cast<std::size_t>(k / kDriftBlockSteps));
    return {s[4], s[5], s[6]};
  }

 private:
  double Sign() { return engine_() >> 63 == 0 ? -1.0 : 1.0; }

  std::mt19937_64 engine_;
  double step_;
  const TrueTrack& track_;
  std::vector<std::array<double, 7>> signs_;
};

// Drives the vehicle through `count` states from (x0, y0); the inputs of state k steer it to the
// design's heading and speed of step k + 1, and the state follows the motion model exactly, or
// with the drift's offset added after each step.
TrueTrack Drive(const ShapeDesign& design, double dt, double x0, double y0, std::int64_t count,
                DriftPattern* drift = nullptr) {
  TrueTrack track;
  const auto n = static_cast<std::size_t>(count);
  for (auto* series : {&track.x, &track.y, &track.heading, &track.speed, &track.u1, &track.u2}) {
    series->reserve(n);
  }
  double x = x0;
  double y = y0;
  double th = design.Heading(0);
  double v = design.Speed(0);
  for (std::int64_t k = 0; k < count; ++k) {
    const double u1 = (design.Heading(k + 1) - th) / dt;
    const double u2 = (design.Speed(k + 1) - v) / dt;
    track.x.push_back(x);
    track.y.push_back(y);
    track.heading.push_back(th);
    track.speed.push_back(v);
    track.u1.push_back(u1);
    track.u2.push_back(u2);
    const std::array<double, 4> offset =
        drift != nullptr ? drift->Offset(k, x, y) : std::array<double, 4>{};
    x = x + dt * std::cos(th) * v;
    y = y + dt * std::sin(th) * v;
    th = th + dt * u1;
    v = v + dt * u2;
    if (drift != nullptr) {
      x = x + offset[0];
      y = y + offset[1];
      th = th + offset[2];
      v = v + offset[3];
    }
  }
  return track;
}

// Symmetric square root of the symmetric positive semi-definite [[p, q], [q, r]]: by
// Cayley-Hamilton (M + sI)^2 = (tr M + 2s) M with s = sqrt(det M).
std::array<double, 3> SymmetricSquareRoot(double p, double q, double r) {
  const double s = std::sqrt(std::max(0.0, p * r - q * q));
  const double t2 = p + r + 2.0 * s;
  if (!(t2 > 0.0)) {
    return {0.0, 0.0, 0.0};
  }
  const double t = std::sqrt(t2);
  return {(p + s) / t, q / t, (r + s) / t};
}

std::string Quote(const std::string& text) {
  return "'" + text + "'";
}

}  // namespace

TrajectoryBounds ShapeTrajectoryBounds(std::string_view shape) {
  // What the shapes reach over every dt, widened by at least half a unit (and by 0.05 in speed).
  if (shape == "loop") {
    return {1.5, 18.5, -5.5, 15.5, 0.95, 2.05};
  }
  if (shape == "eight") {
    return {4.5, 15.5, -7.5, 17.5, 1.05, 1.95};
  }
  if (shape == "zigzag") {
    return {1.5, 18.5, -3.5, 13.5, 0.95, 1.85};
  }
  return kGuaranteedTrajectoryBounds;
}

double DriftAllowance(double dt) {
  // A block's drift, plus what the heading and speed drifts add through the motion; that part
  // turns with the track and stays below half a block's drift (the generator tests check both
  // over every shape, at the largest dt).
  return 1.5 * kDriftBlockSteps * kDriftShare * kProcessNoiseHalfWidth * dt;
}

PlanePoint DefaultLandmark(std::string_view shape) {
  if (shape == "loop") {
    return {12.0, 6.0};
  }
  if (shape == "eight") {
    // Beside the crossing, outside both lobes.
    return {16.0, 5.0};
  }
  if (shape == "zigzag") {
    return {12.0, 7.0};
  }
  return kWindowCentre;
}

std::optional<std::string> CheckNotes(const std::vector<std::string>& notes) {
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const std::string& note = notes[i];
    const std::string which = "note " + FormatInteger(static_cast<std::int64_t>(i + 1));
    if (note.empty()) {
      return which + " is empty";
    }
    if (note.size() > kMaxNoteLength) {
      return which + " is " + FormatInteger(static_cast<std::int64_t>(note.size())) +
             " characters long, at most " +
             FormatInteger(static_cast<std::int64_t>(kMaxNoteLength)) + " are allowed";
    }
    // The note goes into a comment line and, in single quotes, into the file's command line.
    const auto bad = std::find_if(note.begin(), note.end(),
                                  [](char c) { return c < ' ' || c > '~' || c == '\''; });
    if (bad != note.end()) {
      return which + ": character " +
             FormatInteger(std::int64_t{static_cast<unsigned char>(*bad)}) + " at position " +
             FormatInteger(static_cast<std::int64_t>(bad - note.begin()) + 1) +
             " is not allowed (printable ASCII other than ' only)";
    }
  }
  return std::nullopt;
}

std::optional<std::string> ValidateOptions(const GeneratorOptions& options) {
  if (std::find(kScenarioShapes.begin(), kScenarioShapes.end(), options.shape) ==
      kScenarioShapes.end()) {
    std::string names;
    for (std::size_t i = 0; i < kScenarioShapes.size(); ++i) {
      names += (i == 0 ? "" : i + 1 == kScenarioShapes.size() ? " or " : ", ");
      names += kScenarioShapes[i];
    }
    return "unknown shape " + Quote(options.shape) + " (choose " + names + ")";
  }
  if (std::find(kNoiseModels.begin(), kNoiseModels.end(), options.noiseModel) ==
      kNoiseModels.end()) {
    return "unknown noise model " + Quote(options.noiseModel) + " (choose uniform or drift)";
  }
  if (!IsOutlierModel(options.outlierModel)) {
    return "unknown outlier model " + Quote(options.outlierModel) +
           " (choose uniform, near, biased or wrong-landmark)";
  }
  if (std::find(kReferenceFilters.begin(), kReferenceFilters.end(), options.reference) ==
      kReferenceFilters.end()) {
    return "unknown reference filter " + Quote(options.reference) + " (choose ekf or gated-ekf)";
  }
  if (options.steps < 1 || options.steps > kMaxGeneratorSteps) {
    return "steps must be between 1 and " + FormatInteger(std::int64_t{kMaxGeneratorSteps}) +
           ", got " + FormatInteger(std::int64_t{options.steps});
  }
  if (!(options.dt >= kMinGeneratorDt && options.dt <= kMaxGeneratorDt)) {
    return "dt must lie in [" + FormatNumber(kMinGeneratorDt) + ", " +
           FormatNumber(kMaxGeneratorDt) + "], got " + FormatNumber(options.dt);
  }
  if (options.landmark &&
      !(std::isfinite(options.landmark->x) && std::isfinite(options.landmark->y))) {
    return "the landmark must have finite coordinates, got " + FormatNumber(options.landmark->x) +
           " " + FormatNumber(options.landmark->y);
  }
  if (!(options.outlierRate >= 0.0 && options.outlierRate <= 1.0)) {
    return "outlier rate must lie in [0, 1], got " + FormatNumber(options.outlierRate);
  }
  if (options.burstLength < 1) {
    return "burst length must be at least 1, got " +
           FormatInteger(std::int64_t{options.burstLength});
  }
  if (!(options.noiseFraction >= 0.0 && options.noiseFraction <= kMaxNoiseFraction)) {
    return "noise fraction must lie in [0, " + FormatNumber(kMaxNoiseFraction) + "], got " +
           FormatNumber(options.noiseFraction);
  }
  if (!(options.initialPositionSigma > 0.0 && std::isfinite(options.initialPositionSigma))) {
    return "initial position sigma must be positive and finite, got " +
           FormatNumber(options.initialPositionSigma);
  }
  return CheckNotes(options.notes);
}

namespace {

// The generator's options as command-line arguments, in groups: what shapes the track, what
// shapes the measurements, and one "--note '...'" per note.
struct CommandParts {
  std::string track;
  std::string measurements;
  std::vector<std::string> notes;
};

CommandParts CommandArguments(const GeneratorOptions& options) {
  const PlanePoint landmark = options.landmark.value_or(DefaultLandmark(options.shape));
  std::vector<std::string> notes;
  for (const std::string& note : options.notes) {
    notes.push_back("--note " + Quote(note));
  }
  return {
      "--shape " + options.shape + " --steps " + FormatInteger(std::int64_t{options.steps}) +
          " --dt " + FormatNumber(options.dt) + " --landmark " + FormatNumber(landmark.x) + " " +
          FormatNumber(landmark.y),
      "--outlier-rate " + FormatNumber(options.outlierRate) + " --burst-length " +
          FormatInteger(std::int64_t{options.burstLength}) + " --seed " +
          FormatInteger(options.seed) + " --noise " + FormatNumber(options.noiseFraction) +
          " --initial-sigma " + FormatNumber(options.initialPositionSigma) +
          // Only a noise model and a reference other than the defaults are spelled out, so
          // that the files made before the choices existed read the same.
          (options.noiseModel == "uniform" ? "" : " --noise-model " + options.noiseModel) +
          (options.outlierModel == "uniform" ? "" : " --outlier-model " + options.outlierModel) +
          (options.reference == "ekf" ? "" : " --reference " + options.reference),
      std::move(notes)};
}

}  // namespace

std::string GenerateCommandLine(const GeneratorOptions& options) {
  const CommandParts parts = CommandArguments(options);
  std::string line = "ordavex-cli generate " + parts.track + " " + parts.measurements;
  for (const std::string& note : parts.notes) {
    line += " " + note;
  }
  return line;
}

SimulatedScenario SimulateScenario(const GeneratorOptions& options) {
  if (const auto problem = ValidateOptions(options)) {
    throw std::invalid_argument(*problem);
  }
  const double dt = options.dt;
  const PlanePoint landmark = options.landmark.value_or(DefaultLandmark(options.shape));
  const ShapeDesign design(options.shape, dt);

  // Centre the shape in the window: drive one period from the origin and shift the start by the
  // centre of its bounding box.
  const TrueTrack trial = Drive(design, dt, 0.0, 0.0, design.Period());
  const auto [xMin, xMax] = std::minmax_element(trial.x.begin(), trial.x.end());
  const auto [yMin, yMax] = std::minmax_element(trial.y.begin(), trial.y.end());
  const double x0 = kWindowCentre.x - (*xMin + *xMax) / 2.0;
  const double y0 = kWindowCentre.y - (*yMin + *yMax) / 2.0;

  const std::int64_t recordCount = std::int64_t{options.steps} + 3;
  const bool drifting = options.noiseModel == "drift";
  // The track without drift; with it, what the x and y drifts point back to.
  TrueTrack track = Drive(design, dt, x0, y0, recordCount);
  TrueTrack undisturbed;
  std::optional<DriftPattern> drift;
  if (drifting) {
    undisturbed = std::move(track);
    drift.emplace(options.seed, dt, undisturbed);
    track = Drive(design, dt, x0, y0, recordCount, &*drift);
  }

  // Separate streams, so that the outlier settings do not change the measurement noise.
  std::mt19937_64 noiseEngine(options.seed);
  std::mt19937_64 outlierEngine(options.seed ^ 0x9E3779B97F4A7C15ULL);
  const double headingNoise = options.noiseFraction * MeasurementErrorBounds::heading;
  const double speedNoise = options.noiseFraction * MeasurementErrorBounds::speed;
  const double bearingNoise = options.noiseFraction * MeasurementErrorBounds::bearing;
  OutlierBursts bursts(options.outlierRate, options.burstLength);

  const bool gatedReference = options.reference == "gated-ekf";

  SimulatedScenario scenario;
  scenario.dt = dt;
  scenario.landmark = landmark;
  scenario.records.resize(static_cast<std::size_t>(recordCount));
  OutlierDraw outliers(options.outlierModel, landmark);
  for (std::size_t k = 0; k < scenario.records.size(); ++k) {
    ScenarioRecord& record = scenario.records[k];
    record.time = static_cast<double>(k) * dt;
    record.u1 = track.u1[k];
    record.u2 = track.u2[k];
    record.x = track.x[k];
    record.y = track.y[k];
    record.heading = track.heading[k];
    record.speed = track.speed[k];

    double bearingError = 0.0;
    if (drifting) {
      // At the edges of the noise band, leaning as the block says.
      const std::array<double, 3> lean = drift->Lean(static_cast<std::int64_t>(k));
      record.measuredHeading = record.heading + lean[0] * headingNoise;
      record.measuredSpeed = record.speed + lean[1] * speedNoise;
      bearingError = lean[2] * bearingNoise;
    } else {
      // Always three draws, outlier or not, to keep the noise stream aligned.
      record.measuredHeading = record.heading + UniformSymmetric(noiseEngine, headingNoise);
      record.measuredSpeed = record.speed + UniformSymmetric(noiseEngine, speedNoise);
      bearingError = UniformSymmetric(noiseEngine, bearingNoise);
    }
    record.measuredBearing =
        WrapOnce(RelativeBearing(record.x, record.y, record.heading, landmark) + bearingError);

    if (bursts.Next(outlierEngine)) {
      record.outlier = true;
      record.measuredBearing = outliers.Next(outlierEngine, bursts.Started(), record, bearingError);
    }
  }
  // Both filters from the true start, on the measurements just made.
  const FilterStart start = TruthStart(scenario.records.front(), options.initialPositionSigma);
  scenario.ekf = RunKalmanFilter(scenario, KalmanVariant::kEkf, start);
  scenario.gatedEkf = RunKalmanFilter(scenario, KalmanVariant::kGatedEkf, start);
  for (std::size_t k = 0; k < scenario.records.size(); ++k) {
    ScenarioRecord& record = scenario.records[k];
    const FilterPosition& reference =
        (gatedReference ? scenario.gatedEkf : scenario.ekf).positions[k];
    record.refX = reference.x;
    record.refY = reference.y;
    record.positionCovariance = reference.covariance;
    const auto& p = reference.covariance;
    const auto root = SymmetricSquareRoot(9.0 * p[0], 9.0 * p[1], 9.0 * p[2]);
    record.ellipseA = root[0];
    record.ellipseB = root[1];
    record.ellipseC = root[2];
  }
  return scenario;
}

std::string FormatScenario(const GeneratorOptions& options, const SimulatedScenario& scenario) {
  TrajectoryBounds bounds = ShapeTrajectoryBounds(options.shape);
  const bool drifting = options.noiseModel == "drift";
  if (drifting) {
    // Rounded outwards to hundredths, to stay short.
    const double allowance = DriftAllowance(scenario.dt);
    bounds.xMin = std::floor((bounds.xMin - allowance) * 100.0) / 100.0;
    bounds.xMax = std::ceil((bounds.xMax + allowance) * 100.0) / 100.0;
    bounds.yMin = std::floor((bounds.yMin - allowance) * 100.0) / 100.0;
    bounds.yMax = std::ceil((bounds.yMax + allowance) * 100.0) / 100.0;
  }
  std::string text;
  text.reserve(scenario.records.size() * 16 * 22 + 2048);
  text += "% Ordavex scenario: " + options.shape + ", " +
          FormatInteger(static_cast<std::int64_t>(scenario.records.size())) + " records (" +
          FormatInteger(std::int64_t{options.steps}) + " steps of the run), dt " +
          FormatNumber(scenario.dt) + "\n";
  for (const std::string& note : options.notes) {
    text += "% " + note + "\n";
  }
  // Split so that no comment line grows long (the readers take whole lines of any length).
  const CommandParts parts = CommandArguments(options);
  text += "% made by: ordavex-cli generate " + parts.track + " \\\n";
  text += "%   " + parts.measurements;
  for (const std::string& note : parts.notes) {
    text += " \\\n%   " + note;
  }
  text += " --output FILE\n";
  text += "% first line: dt xLandmark yLandmark; then 16 lines per record:\n";
  text += "%  1 time, 2 turn rate u1, 3 acceleration u2 (they move this record's state to the\n";
  text += "%  next record's), 4 x, 5 y, 6 measured heading, 7 measured speed, 8 measured bearing\n";
  text += "%  of the landmark from the heading, 9 true heading, 10 true speed, 11 reference x,\n";
  // The files of uniform outliers keep their words; the other models say what an outlier is below.
  text +=
      options.outlierModel == "uniform"
          ? "%  12 reference y, 13 outlier flag (1: the bearing is random), 14-16 ellipse a b c\n"
          : "%  12 reference y, 13 outlier flag (1: the bearing is an outlier), 14-16 ellipse a b "
            "c\n";
  if (drifting) {
    text += "% noise: drift: the truth moves " + FormatNumber(kDriftShare) +
            " times the process noise 0.02 dt off the motion model\n";
    text += "%  in x, y, heading and speed at every step, the same way for " +
            FormatInteger(std::int64_t{kDriftBlockSteps}) + " steps at a time;\n";
    text += "%  the errors sit at +-" + FormatNumber(options.noiseFraction) +
            " times the error bounds 0.01 (heading), 0.1 (speed), 0.02 (bearing),\n";
    text += "%  leaning one way for the same steps; outlier rate " +
            FormatNumber(options.outlierRate) + " in bursts of " +
            FormatInteger(std::int64_t{options.burstLength}) + "\n";
  } else {
    text += "% noise: uniform in +-" + FormatNumber(options.noiseFraction) +
            " times the error bounds 0.01 (heading), 0.1 (speed), 0.02 (bearing); outlier rate " +
            FormatNumber(options.outlierRate) + " in bursts of " +
            FormatInteger(std::int64_t{options.burstLength}) + "\n";
  }
  text += DescribeOutlierModel(options.outlierModel, scenario.landmark);
  if (options.reference == "gated-ekf") {
    text += "% reference: extended Kalman filter skipping a bearing whose normalised innovation\n";
    text += "%  squared exceeds " + FormatNumber(kBearingGate) +
            " (chi-square, 1 degree of freedom, 99%); [[a b] [b c]] maps the\n";
  } else {
    text +=
        "% reference: extended Kalman filter without outlier rejection; [[a b] [b c]] maps the\n";
  }
  text += "%  unit circle onto its 3-sigma position ellipse\n";
  text += "% the true track keeps to x in [" + FormatNumber(bounds.xMin) + ", " +
          FormatNumber(bounds.xMax) + "], y in [" + FormatNumber(bounds.yMin) + ", " +
          FormatNumber(bounds.yMax) + "], speed in [" + FormatNumber(bounds.speedMin) + ", " +
          FormatNumber(bounds.speedMax) + "]\n";

  text += FormatNumber(scenario.dt) + " " + FormatNumber(scenario.landmark.x) + " " +
          FormatNumber(scenario.landmark.y) + "\n";
  for (const ScenarioRecord& record : scenario.records) {
    AppendLine(text, record.time);
    AppendLine(text, record.u1);
    AppendLine(text, record.u2);
    AppendLine(text, record.x);
    AppendLine(text, record.y);
    AppendLine(text, record.measuredHeading);
    AppendLine(text, record.measuredSpeed);
    AppendLine(text, record.measuredBearing);
    AppendLine(text, record.heading);
    AppendLine(text, record.speed);
    AppendLine(text, record.refX);
    AppendLine(text, record.refY);
    AppendLine(text, record.outlier ? 1.0 : 0.0);
    AppendLine(text, record.ellipseA);
    AppendLine(text, record.ellipseB);
    AppendLine(text, record.ellipseC);
  }
  return text;
}

std::string GenerateScenario(const GeneratorOptions& options) {
  return FormatScenario(options, SimulateScenario(options));
}

void WriteScenarioFile(const std::string& path, const std::string& text) {
  if (path == "-") {
    std::cout << text << std::flush;
    if (!std::cout) {
      throw std::runtime_error("cannot write the scenario to the standard output");
    }
    return;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    throw std::runtime_error("cannot open " + Quote(path) +
                             " for writing: " + std::strerror(errno));
  }
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  if (!out) {
    throw std::runtime_error("cannot write " + Quote(path) + ": " + std::strerror(errno));
  }
}

}  // namespace ordavex
