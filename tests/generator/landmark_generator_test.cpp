#include "generator/landmark_generator.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "landmarks/scenario.h"
#include "landmarks/settings.h"

namespace ordavex {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr double kTwoPi = 2.0 * std::numbers::pi;

LandmarkGeneratorOptions Options(std::string shape, std::string inputErrors, double duration) {
  LandmarkGeneratorOptions o;
  o.shape = std::move(shape);
  o.inputErrors = std::move(inputErrors);
  o.duration = duration;
  return o;
}

// Several tests look at the same run; simulate it once.
const LandmarkSimulation& Simulated(const LandmarkGeneratorOptions& options) {
  static std::map<std::string, LandmarkSimulation> cache;
  std::ostringstream key;
  key << LandmarkGenerateCommandLine(options) << " lag " << options.settings.lag;
  auto found = cache.find(key.str());
  if (found == cache.end()) {
    found = cache.emplace(key.str(), SimulateLandmarks(options)).first;
  }
  return found->second;
}

// The command in effect at true time t: the one of t - lag, the first before the first.
const LandmarkScenario::Command& CommandAt(const LandmarkScenario& s, double t, double lag) {
  const auto it =
      std::upper_bound(s.commands.begin(), s.commands.end(), t - lag,
                       [](double v, const LandmarkScenario::Command& c) { return v < c.t; });
  return it == s.commands.begin() ? *it : *(it - 1);
}

const LandmarkScenario::TruthPose& TruthAt(const LandmarkScenario& s, double t) {
  const auto it =
      std::lower_bound(s.truth.begin(), s.truth.end(), t,
                       [](const LandmarkScenario::TruthPose& p, double v) { return p.t < v; });
  EXPECT_TRUE(it != s.truth.end() && it->t == t) << "no truth record at " << t;
  return *it;
}

const LandmarkScenario::KnownLandmark& LandmarkOf(const LandmarkScenario& s, int id) {
  return *std::find_if(s.landmarks.begin(), s.landmarks.end(),
                       [id](const auto& l) { return l.id == id; });
}

// Range and bearing of a landmark from a truth pose, the bearing as the robot sees it.
std::pair<double, double> Sight(const LandmarkScenario::TruthPose& p,
                                const LandmarkScenario::KnownLandmark& l) {
  return {std::hypot(l.x - p.x, l.y - p.y), std::atan2(l.y - p.y, l.x - p.x) - p.theta};
}

// ---------------------------------------------------------------------------------------------
// Per shape, input error model and lag: the simulation stays inside the bounds it claims.

struct BoundsCase {
  std::string shape;
  std::string inputErrors;
  std::string measurementErrors;
  double lag;
  double share;
};

std::string BoundsCaseName(const ::testing::TestParamInfo<BoundsCase>& info) {
  std::string name = info.param.shape + "_" + info.param.inputErrors + "_" + info.param.measurementErrors +
                     (info.param.lag > 0 ? "_lag" : "") + (info.param.share > 0.9 ? "_edge" : "");
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

class GeneratedLandmarkRun : public ::testing::TestWithParam<BoundsCase> {
 protected:
  void SetUp() override {
    options_ = Options(GetParam().shape, GetParam().inputErrors, 120.0);
    options_.measurementErrors = GetParam().measurementErrors;
    options_.settings.lag = GetParam().lag;
    options_.inputNoise = GetParam().share;
    options_.noise = GetParam().share;
    options_.outlierRate = 0.15;
    options_.burstLength = 3;
    sim_ = &Simulated(options_);
  }

  const LandmarkSettings& Settings() const { return options_.settings; }

  // The true input error of each piece against the command in effect, and its length.
  struct Error {
    double t, length, speed, turn;
  };
  // Pieces start where a command takes effect, at t_j + lag rounded; the command is looked up at
  // the piece's middle, away from that rounding.
  std::vector<Error> Errors() const {
    const LandmarkScenario& s = sim_->scenario;
    std::vector<Error> errors;
    for (std::size_t i = 0; i < sim_->inputs.size(); ++i) {
      const auto& piece = sim_->inputs[i];
      const double end = i + 1 < sim_->inputs.size() ? sim_->inputs[i + 1].t : options_.duration;
      const auto& c = CommandAt(s, 0.5 * (piece.t + end), Settings().lag);
      errors.push_back({piece.t, end - piece.t, piece.v - c.v, piece.omega - c.omega});
    }
    return errors;
  }

  LandmarkGeneratorOptions options_;
  const LandmarkSimulation* sim_ = nullptr;
};

TEST_P(GeneratedLandmarkRun, InputErrorsStayWithinTheInstantaneousBounds) {
  double largestSpeed = 0.0;
  double largestTurn = 0.0;
  for (const Error& e : Errors()) {
    ASSERT_LE(std::fabs(e.speed), options_.inputNoise * Settings().speedError + 1e-12) << e.t;
    ASSERT_LE(std::fabs(e.turn), options_.inputNoise * Settings().turnRateError + 1e-12) << e.t;
    largestSpeed = std::max(largestSpeed, std::fabs(e.speed));
    largestTurn = std::max(largestTurn, std::fabs(e.turn));
  }
  // Up to the edge the model aims at: the instantaneous bound, or the drift bound's rate.
  const double speedEdge = GetParam().inputErrors == "drift"
                               ? std::min(Settings().speedError, Settings().speedDrift.d)
                               : Settings().speedError;
  if (GetParam().inputErrors != "uniform") {
    EXPECT_GE(largestSpeed, 0.999 * options_.inputNoise * speedEdge);
  }
  EXPECT_GT(largestTurn, 0.5 * options_.inputNoise * Settings().turnRateDrift.d);
}

TEST_P(GeneratedLandmarkRun, IntegratedInputErrorsStayWithinTheDriftBoundsOverEveryInterval) {
  // F at the pieces' ends; the bound over [s, t] is tightest between such ends, as F is linear
  // in between.
  const std::vector<Error> errors = Errors();
  std::vector<double> times{0.0};
  std::vector<double> speedSum{0.0};
  std::vector<double> turnSum{0.0};
  for (const Error& e : errors) {
    times.push_back(e.t + e.length);
    speedSum.push_back(speedSum.back() + e.speed * e.length);
    turnSum.push_back(turnSum.back() + e.turn * e.length);
  }
  const auto& vd = Settings().speedDrift;
  const auto& wd = Settings().turnRateDrift;
  double reached = 0.0;  // the largest share of the turn-rate drift bound an interval uses
  for (std::size_t i = 0; i < times.size(); ++i) {
    for (std::size_t j = i + 1; j < times.size(); ++j) {
      const double span = times[j] - times[i];
      const double speedBound = vd.c + vd.d * span;
      const double turnBound = wd.c + wd.d * span;
      ASSERT_LE(std::fabs(speedSum[j] - speedSum[i]), speedBound + 1e-9)
          << "speed over [" << times[i] << ", " << times[j] << "]";
      ASSERT_LE(std::fabs(turnSum[j] - turnSum[i]), turnBound + 1e-9)
          << "turn rate over [" << times[i] << ", " << times[j] << "]";
      reached = std::max(reached, std::fabs(turnSum[j] - turnSum[i]) / turnBound);
    }
  }
  if (GetParam().inputErrors != "uniform") {
    EXPECT_GT(reached, 0.95 * options_.inputNoise);
  }
}

TEST_P(GeneratedLandmarkRun, TruthIsTheExactMotionOfTheTrueInputs) {
  const LandmarkScenario& s = sim_->scenario;
  // Integrate the pieces with a fine Euler scheme, independent of the generator's arcs.
  double x = s.truth.front().x;
  double y = s.truth.front().y;
  double theta = sim_->startHeading;
  std::size_t next = 0;
  double t = 0.0;
  for (std::size_t i = 0; i < sim_->inputs.size() && next < s.truth.size(); ++i) {
    const auto& p = sim_->inputs[i];
    const double end = i + 1 < sim_->inputs.size() ? sim_->inputs[i + 1].t : options_.duration;
    while (t < end && next < s.truth.size()) {
      const double to = std::min(end, s.truth[next].t);
      constexpr int kSub = 64;
      const double h = (to - t) / kSub;
      for (int k = 0; k < kSub; ++k) {
        const double mid = theta + 0.5 * p.omega * h;
        x += p.v * h * std::cos(mid);
        y += p.v * h * std::sin(mid);
        theta += p.omega * h;
      }
      t = to;
      if (to == s.truth[next].t) {
        const auto& truth = s.truth[next];
        ASSERT_NEAR(truth.x, x, 1e-6) << truth.t;
        ASSERT_NEAR(truth.y, y, 1e-6) << truth.t;
        ASSERT_NEAR(std::remainder(truth.theta - theta, kTwoPi), 0.0, 1e-9) << truth.t;
        ++next;
      }
      if (to == end) {
        break;
      }
    }
  }
  EXPECT_EQ(next, s.truth.size());
}

TEST_P(GeneratedLandmarkRun, TruthHeadingFollowsTheCommandsWithinTheTurnRateBounds) {
  // From the file alone: the truth's heading change against the commanded one between records.
  const LandmarkScenario& s = sim_->scenario;
  const double lag = Settings().lag;
  const auto commanded = [&](double a, double b) {
    // ∫ ω̃(τ - lag) dτ over [a, b], exactly over the held commands: command j holds from
    // t_j + lag to t_(j+1) + lag (the first one from the start).
    const auto begin =
        std::upper_bound(s.commands.begin(), s.commands.end(), a - lag,
                         [](double v, const LandmarkScenario::Command& x) { return v < x.t; });
    std::size_t j =
        begin == s.commands.begin() ? 0 : static_cast<std::size_t>(begin - s.commands.begin()) - 1;
    double sum = 0.0;
    double t = a;
    while (t < b) {
      const double change = j + 1 < s.commands.size() ? std::min(b, s.commands[j + 1].t + lag) : b;
      sum += s.commands[j].omega * (change - t);
      t = std::max(t, change);
      ++j;
    }
    return sum;
  };
  const auto& wd = Settings().turnRateDrift;
  for (std::size_t step : {1u, 7u, 50u, 400u}) {
    for (std::size_t i = 0; i + step < s.truth.size(); i += step) {
      const auto& a = s.truth[i];
      const auto& b = s.truth[i + step];
      const double span = b.t - a.t;
      const double bound = std::min(Settings().turnRateError * span, wd.c + wd.d * span);
      // The truth's headings are wrapped; the change is small enough to unwrap.
      const double change = std::remainder(b.theta - a.theta - commanded(a.t, b.t), kTwoPi);
      ASSERT_LE(std::fabs(change), bound + 1e-9) << "[" << a.t << ", " << b.t << "]";
    }
  }
}

TEST_P(GeneratedLandmarkRun, InliersLieWithinTheirBoundsAndOutliersOutside) {
  const LandmarkScenario& s = sim_->scenario;
  ASSERT_EQ(sim_->outlierKind.size(), s.measurements.size());
  std::size_t outliers = 0;
  double rangeEdge = 0.0;
  for (std::size_t i = 0; i < s.measurements.size(); ++i) {
    const auto& m = s.measurements[i];
    const auto [range, bearing] = Sight(TruthAt(s, m.t), LandmarkOf(s, m.landmark));
    const bool within = WithinMeasurementBounds(Settings(), range, bearing, m.range, m.bearing);
    if (sim_->outlierKind[i] == 0) {
      ASSERT_TRUE(within) << "inlier " << i << " at " << m.t;
      const auto& e = Settings().rangeError;
      const double low = m.range - e.a1 - e.b1 * m.range;
      const double high = m.range + e.a2 + e.b2 * m.range;
      // How close the true range comes to an edge, as a share of the way from the middle.
      rangeEdge = std::max(rangeEdge, std::fabs(range - 0.5 * (low + high)) / (0.5 * (high - low)));
    } else {
      ++outliers;
      ASSERT_FALSE(within) << "outlier " << i << " at " << m.t;
    }
  }
  EXPECT_GT(outliers, 0u);
  EXPECT_NEAR(static_cast<double>(outliers) / static_cast<double>(s.measurements.size()),
              options_.outlierRate, 0.06);
  if (GetParam().measurementErrors == "edges") {
    EXPECT_GT(rangeEdge, 0.9 * options_.noise);
  }
}

TEST_P(GeneratedLandmarkRun, TruthStaysInsideThePriorBox) {
  const auto& prior = Settings().prior;
  for (const auto& p : sim_->scenario.truth) {
    ASSERT_TRUE(p.x >= prior[0] && p.x <= prior[1] && p.y >= prior[2] && p.y <= prior[3])
        << p.t << ": " << p.x << ", " << p.y;
  }
  EXPECT_GE(sim_->startHeading, prior[4]);
  EXPECT_LE(sim_->startHeading, prior[5]);
}

TEST_P(GeneratedLandmarkRun, FileReadsBackAsTheSimulatedScenario) {
  const std::string text = FormatLandmarkScenario(options_, *sim_);
  std::istringstream in(text);
  const LandmarkScenario read = ReadLandmarkScenario(in, "generated.txt");
  const LandmarkScenario& s = sim_->scenario;
  ASSERT_EQ(read.measurements.size(), s.measurements.size());
  ASSERT_EQ(read.commands.size(), s.commands.size());
  ASSERT_EQ(read.truth.size(), s.truth.size());
  for (std::size_t i = 0; i < s.measurements.size(); ++i) {
    ASSERT_EQ(read.measurements[i].t, s.measurements[i].t);
    ASSERT_EQ(read.measurements[i].landmark, s.measurements[i].landmark);
    ASSERT_EQ(read.measurements[i].range, s.measurements[i].range);
    ASSERT_EQ(read.measurements[i].bearing, s.measurements[i].bearing);
  }
  for (std::size_t i = 0; i < s.commands.size(); ++i) {
    ASSERT_EQ(read.commands[i].v, s.commands[i].v);
    ASSERT_EQ(read.commands[i].omega, s.commands[i].omega);
  }
}

INSTANTIATE_TEST_SUITE_P(ShapesAndErrors, GeneratedLandmarkRun,
                         ::testing::Values(BoundsCase{"loop", "uniform", "uniform", 0.0, 0.8},
                                           BoundsCase{"eight", "edges", "edges", 0.0, 0.99},
                                           BoundsCase{"wander", "drift", "uniform", 0.0, 0.99},
                                           BoundsCase{"loop", "edges", "uniform", 0.35, 0.99},
                                           BoundsCase{"wander", "uniform", "edges", 0.25, 0.8}),
                         BoundsCaseName);

// Without drift bounds, only the instantaneous ones hold, and the drift model sits at them.
TEST(LandmarkInputErrors, WithoutDriftBoundsTheSteadyDriftSitsAtTheInstantaneousBound) {
  LandmarkGeneratorOptions o = Options("loop", "drift", 30.0);
  o.settings.speedDrift = {};
  o.settings.turnRateDrift = {};
  o.inputNoise = 0.99;
  const LandmarkSimulation sim = SimulateLandmarks(o);
  for (const auto& piece : sim.inputs) {
    const auto& c = CommandAt(sim.scenario, piece.t, 0.0);
    ASSERT_NEAR(std::fabs(piece.omega - c.omega), 0.99 * o.settings.turnRateError, 1e-12);
    ASSERT_NEAR(std::fabs(piece.v - c.v), 0.99 * o.settings.speedError, 1e-12);
  }
}

// ---------------------------------------------------------------------------------------------
// Outliers of each kind.

class OutlierKind : public ::testing::TestWithParam<std::string> {};

TEST_P(OutlierKind, IsMadeAsAskedAndLiesOutsideTheNamedLandmarksBounds) {
  LandmarkGeneratorOptions o = Options("loop", "uniform", 100.0);
  o.outlierKinds = {GetParam()};
  o.outlierRate = 0.3;
  o.burstLength = 4;
  const LandmarkSimulation sim = SimulateLandmarks(o);
  const LandmarkScenario& s = sim.scenario;
  const auto kind = static_cast<std::uint8_t>(
      1 + std::find(kOutlierKinds.begin(), kOutlierKinds.end(), GetParam()) -
      kOutlierKinds.begin());
  std::size_t made = 0;
  // Bursts of 4 follow one another without a gap at times: the position within a run of
  // outliers tells them apart.
  std::size_t inRun = 0;
  double burstShare = 0.0;
  for (std::size_t i = 0; i < s.measurements.size(); ++i) {
    if (sim.outlierKind[i] == 0) {
      inRun = 0;
      continue;
    }
    ASSERT_EQ(sim.outlierKind[i], kind) << i;
    ++made;
    const std::size_t position = inRun++;
    const auto& m = s.measurements[i];
    const auto& truth = TruthAt(s, m.t);
    if (GetParam() == "wrong-landmark") {
      // Some other landmark is seen within its bounds.
      bool another = false;
      for (const auto& l : s.landmarks) {
        const auto [range, bearing] = Sight(truth, l);
        another =
            another || (l.id != m.landmark &&
                        WithinMeasurementBounds(o.settings, range, bearing, m.range, m.bearing));
      }
      EXPECT_TRUE(another) << i;
    }
    if (GetParam() == "biased") {
      // Too long by the same share of the bounds' width throughout a burst, the bearing right.
      const auto [range, bearing] = Sight(truth, LandmarkOf(s, m.landmark));
      const auto& e = o.settings.rangeError;
      const double upper = (range + e.a1) / (1.0 - e.b1);
      const double lower = (range - e.a2) / (1.0 + e.b2);
      const double share = (m.range - upper) / (upper - lower + 0.1);
      EXPECT_GE(share, 0.25);
      EXPECT_LE(share, 1.25);
      if (position % 4 != 0) {
        EXPECT_NEAR(share, burstShare, 1e-9) << i;
      }
      burstShare = share;
      EXPECT_LE(std::fabs(std::remainder(m.bearing - bearing, kTwoPi)), o.settings.bearingError);
    }
  }
  EXPECT_GT(made, s.measurements.size() / 5);
}

INSTANTIATE_TEST_SUITE_P(Kinds, OutlierKind,
                         ::testing::Values("uniform", "wrong-landmark", "biased"),
                         [](const auto& caseInfo) {
                           std::string name = caseInfo.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

TEST(LandmarkOutliers, OneLandmarkMakesNoWrongLandmarkButAnotherKind) {
  LandmarkGeneratorOptions o = Options("loop", "uniform", 60.0);
  o.landmarks = 1;
  o.outlierKinds = {"wrong-landmark"};
  o.outlierRate = 0.2;
  const LandmarkSimulation sim = SimulateLandmarks(o);
  const std::size_t outliers = static_cast<std::size_t>(
      std::count_if(sim.outlierKind.begin(), sim.outlierKind.end(), [](auto k) { return k > 0; }));
  EXPECT_GT(outliers, 0u);
  EXPECT_EQ(std::count(sim.outlierKind.begin(), sim.outlierKind.end(), 2), 0);
}

TEST(LandmarkOutliers, SettingsOfTheOutliersLeaveTheInliersAndTheMotionAlone) {
  LandmarkGeneratorOptions a = Options("wander", "edges", 60.0);
  a.outlierRate = 0.0;
  LandmarkGeneratorOptions b = a;
  b.outlierRate = 0.3;
  b.burstLength = 5;
  const LandmarkSimulation x = SimulateLandmarks(a);
  const LandmarkSimulation y = SimulateLandmarks(b);
  ASSERT_EQ(x.scenario.measurements.size(), y.scenario.measurements.size());
  std::size_t differ = 0;
  for (std::size_t i = 0; i < x.scenario.measurements.size(); ++i) {
    if (y.outlierKind[i] == 0) {
      EXPECT_EQ(x.scenario.measurements[i].range, y.scenario.measurements[i].range);
      EXPECT_EQ(x.scenario.measurements[i].bearing, y.scenario.measurements[i].bearing);
    } else {
      ++differ;
    }
  }
  EXPECT_GT(differ, 0u);
  ASSERT_EQ(x.scenario.truth.size(), y.scenario.truth.size());
  EXPECT_EQ(x.scenario.truth.back().x, y.scenario.truth.back().x);
  EXPECT_EQ(x.scenario.commands.back().omega, y.scenario.commands.back().omega);
}

// ---------------------------------------------------------------------------------------------
// The file and the options.

TEST(LandmarkGeneratorText, SameOptionsGiveTheSameTextAndAnotherSeedAnother) {
  LandmarkGeneratorOptions o = Options("eight", "uniform", 20.0);
  const std::string text = GenerateLandmarkScenario(o);
  EXPECT_EQ(text, GenerateLandmarkScenario(o));
  o.seed = 2;
  EXPECT_NE(text, GenerateLandmarkScenario(o));
}

TEST(LandmarkGeneratorText, StartsWithTheFormatThenSaysHowItWasMade) {
  LandmarkGeneratorOptions o = Options("loop", "uniform", 20.0);
  o.notes = {"a note"};
  o.settingsFile = "my settings.txt";
  const std::string text = GenerateLandmarkScenario(o);
  EXPECT_THAT(text, StartsWith("ordavex landmark scenario 1\n# Ordavex landmark scenario: loop, "
                               "8 landmarks, 20 s:\n#  60 measurements, 201 commands,"));
  EXPECT_THAT(text, HasSubstr("\n# a note\n# made by: ordavex-cli generate --model landmarks "
                              "--shape loop --landmarks 8 --duration 20"));
  EXPECT_THAT(text, HasSubstr("--settings 'my settings.txt' --note 'a note' --output FILE\n"));
  EXPECT_THAT(text, HasSubstr("\n# within the bounds: lag 0, speed-error 0.05, turn-rate-error "
                              "0.1,\n#  speed-drift 0.02 0.01, turn-rate-drift 0.03 0.02,\n"));
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    EXPECT_LE(line.size(), 100u) << line;
  }
}

TEST(LandmarkGeneratorText, ShippedSettingsAreTheGeneratorsDefaults) {
  const LandmarkSettings shipped =
      ReadLandmarkSettings(std::string(ORDAVEX_SOURCE_DIR) + "/data/landmarks.txt");
  std::ostringstream a;
  std::ostringstream b;
  WriteLandmarkSettings(a, shipped);
  WriteLandmarkSettings(b, DefaultLandmarkSettings());
  EXPECT_EQ(a.str(), b.str());
}

TEST(LandmarkGeneratorRuns, ThatWouldLeaveThePriorBoxAreRefused) {
  LandmarkGeneratorOptions o = Options("loop", "drift", 300.0);
  o.settings.turnRateError = 3.0;
  o.settings.turnRateDrift = {};
  o.settings.speedError = 3.0;
  o.settings.speedDrift = {};
  o.inputNoise = 0.99;
  try {
    SimulateLandmarks(o);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), HasSubstr("the robot left the prior box at t = "));
  }
}

TEST(LandmarkGeneratorRuns, WithNoLandmarkInViewAreRefused) {
  LandmarkGeneratorOptions o = Options("loop", "uniform", 10.0);
  o.maxRange = 0.5;
  try {
    SimulateLandmarks(o);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), HasSubstr("no landmark was ever in view"));
  }
}

TEST(LandmarkGeneratorRuns, SeeOnlyTheLandmarksInViewAndSaySoWhenNoneIs) {
  LandmarkGeneratorOptions o = Options("wander", "uniform", 120.0);
  o.maxRange = 9.0;
  o.fieldOfView = 1.0;
  o.outlierRate = 0.0;
  const LandmarkSimulation sim = SimulateLandmarks(o);
  for (const auto& m : sim.scenario.measurements) {
    const auto [range, bearing] =
        Sight(TruthAt(sim.scenario, m.t), LandmarkOf(sim.scenario, m.landmark));
    ASSERT_LE(range, 9.0);
    ASSERT_LE(std::fabs(std::remainder(bearing, kTwoPi)), 0.5);
  }
  EXPECT_GT(sim.unseen, 0u);
  EXPECT_EQ(sim.scenario.measurements.size() + sim.unseen, 360u);
  EXPECT_THAT(FormatLandmarkScenario(o, sim),
              HasSubstr(" measurement times without a landmark in view\n"));
}

struct BadCase {
  std::string name;
  void (*change)(LandmarkGeneratorOptions&);
  std::string message;
};

class BadLandmarkOptions : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadLandmarkOptions, AreRefusedWithAClearMessage) {
  LandmarkGeneratorOptions o;
  GetParam().change(o);
  const auto problem = ValidateLandmarkOptions(o);
  ASSERT_TRUE(problem.has_value());
  EXPECT_EQ(*problem, GetParam().message);
  EXPECT_THROW(SimulateLandmarks(o), std::invalid_argument);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadLandmarkOptions,
    ::testing::Values(
        BadCase{"Shape", [](auto& o) { o.shape = "zigzag"; },
                "unknown shape 'zigzag' (choose loop, eight or wander)"},
        BadCase{"NoLandmark", [](auto& o) { o.landmarks = 0; },
                "landmarks must be between 1 and 1000, got 0"},
        BadCase{"Duration", [](auto& o) { o.duration = 0; },
                "duration must be positive and at most 1000000 s, got 0"},
        BadCase{"NotANumberRate", [](auto& o) { o.rate = std::nan(""); },
                "rate must be positive and at most 1000 a second, got nan"},
        BadCase{"TruthRate", [](auto& o) { o.truthRate = 1.5; },
                "truth rate must lie in [2, 1000] a second (the truth is unknown across gaps "
                "over 0.5 s), got 1.5"},
        BadCase{"HugeRun", [](auto& o) { o.duration = 1e6; },
                "the run would hold about 26000000 records, at most 20000000 are allowed "
                "(shorten the duration or lower the rates)"},
        BadCase{"Speed", [](auto& o) { o.speed = -1; },
                "speed must be positive and at most 10 m/s, got -1"},
        BadCase{"OutlierRate", [](auto& o) { o.outlierRate = 1.5; },
                "outlier rate must lie in [0, 1], got 1.5"},
        BadCase{"Burst", [](auto& o) { o.burstLength = 0; },
                "burst length must be at least 1, got 0"},
        BadCase{"NoKind", [](auto& o) { o.outlierKinds.clear(); },
                "outlier kinds: give at least one of uniform, wrong-landmark or biased"},
        BadCase{"UnknownKind", [](auto& o) { o.outlierKinds = {"near"}; },
                "unknown outlier kind 'near' (choose among uniform, wrong-landmark or biased)"},
        BadCase{"KindTwice",
                [](auto& o) {
                  o.outlierKinds = {"biased", "biased"};
                },
                "outlier kind 'biased' is listed twice"},
        BadCase{"Noise", [](auto& o) { o.noise = 1.0; }, "noise must lie in [0, 0.99], got 1"},
        BadCase{"InputNoise", [](auto& o) { o.inputNoise = -0.1; },
                "input noise must lie in [0, 0.99], got -0.1"},
        BadCase{"MeasurementErrors", [](auto& o) { o.measurementErrors = "drift"; },
                "unknown measurement error model 'drift' (choose uniform or edges)"},
        BadCase{"InputErrors", [](auto& o) { o.inputErrors = "none"; },
                "unknown input error model 'none' (choose uniform, edges or drift)"},
        BadCase{"MaxRange", [](auto& o) { o.maxRange = -1; },
                "max range must be finite and not negative (0: no limit), got -1"},
        BadCase{"FieldOfView", [](auto& o) { o.fieldOfView = 0; },
                "field of view must be positive and finite (2 pi or more: all around), got 0"},
        BadCase{"Settings",
                [](auto& o) {
                  o.settings.q = 30;
                  o.settingsFile = "s.txt";
                },
                "s.txt: q: must be less than m (20), is 30"},
        BadCase{"NarrowArena", [](auto& o) { o.settings.prior = {0, 1, 0, 5, -1, 1}; },
                "the settings: prior: the x and y ranges are the arena the robot drives in and "
                "must be at least 2 m wide, are 1 and 5"},
        BadCase{"Note", [](auto& o) { o.notes = {"it's"}; },
                "note 1: character 39 at position 3 is not allowed (printable ASCII other than ' "
                "only)"}),
    [](const auto& caseInfo) { return caseInfo.param.name; });

}  // namespace
}  // namespace ordavex
