#include "landmarks/estimator.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <span>
#include <unordered_map>
#include <utility>

#include "interval/trigonometry.h"
#include "landmarks/odometry.h"
#include "observer/input_error.h"

namespace ordavex {

namespace {

// The fixed point of a box's contraction stops once a contraction moves no bound by this much
// (metres in x and y, radians in θ).
constexpr double kFixedPointStep = 0.01;

// The paving's view of the landmark model: one contraction is the relaxed intersection of the
// box as each measurement of the window alone contracts it.
template <class R>
struct WindowModel {
  std::span<const MeasurementConstraint> window;
  std::size_t p;
  // Metres a radian of heading counts as when the component to bisect is chosen.
  double headingScale;

  static void Size(LandmarkWorkspace& ws, std::size_t n) {
    if (ws.copies.size() < n) {
      ws.copies.resize(n);
      ws.bornes.resize(RelaxedIntersectionScratch(n));
    }
  }

  void Contract(box& b, LandmarkWorkspace& ws) const {
    Size(ws, window.size());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < window.size(); ++i) {
      if (kept + (window.size() - i) < p) {
        break;  // too few left to reach p
      }
      box& copy = ws.copies[kept];
      copy = b;
      ContractMeasurement<R>(copy, window[i]);
      if (!IsEmpty(copy)) {
        ++kept;
      }
    }
    if (kept < p) {
      b[1] = interval();
      return;
    }
    // Closed sets: copies that only touch share their common point.
    RelaxedIntersection(b, static_cast<int>(p), std::span<const box>(ws.copies.data(), kept),
                        std::span<borne>(ws.bornes), EqualBounds::kTouchingMeet);
  }
  static double FixedPointStep() { return kFixedPointStep; }
  // The widest of x, y and the heading's width times headingScale; the first on ties, as the
  // plain widest component (a scale of 1 picks the same component).
  int BisectComponent(const box& b) const {
    if (headingScale == 1.0) {
      return WidestComponent(b);
    }
    const double widths[3] = {Width(b[1]), Width(b[2]), Width(b[3]) * headingScale};
    int widest = 1;
    for (int i = 2; i <= 3; ++i) {
      if (widths[i - 1] > widths[widest - 1]) {
        widest = i;
      }
    }
    return widest;
  }
  void Prepare(LandmarkWorkspace& ws, const box&) const { Size(ws, window.size()); }
};

box PriorBox(const LandmarkSettings& s) {
  box b(3);
  for (int i = 0; i < 3; ++i) {
    b[i + 1] = interval(s.prior[static_cast<std::size_t>(2 * i)],
                        s.prior[static_cast<std::size_t>(2 * i + 1)]);
  }
  return b;
}

}  // namespace

// The part of the estimator that knows the rounding.
class LandmarkEstimator::Core {
 public:
  virtual ~Core() = default;
  virtual const LandmarkStep& NextStep() = 0;
  virtual std::vector<bool> Rejected() const = 0;

  Core(const LandmarkScenario& s, const LandmarkSettings& options, int threads, Arithmetic rounding)
      : scenario(s), settings(options), arithmetic(rounding), engine(threads) {}

  const LandmarkScenario& scenario;
  const LandmarkSettings settings;
  const Arithmetic arithmetic;
  PavingEngine<LandmarkWorkspace> engine;
  int stepCount = 0;
  LandmarkStep step;
  std::vector<box> kept;
};

template <class R>
class LandmarkEstimator::CoreOf final : public LandmarkEstimator::Core {
 public:
  CoreOf(const LandmarkScenario& s, const LandmarkSettings& options, int threads,
         Arithmetic rounding)
      : Core(s, options, threads, rounding),
        odometry_(s.commands, options),
        window_(static_cast<std::size_t>(options.m)),
        anchors_(static_cast<std::size_t>(options.m)),
        prior_(PriorBox(options)) {
    for (const auto& l : s.landmarks) {
      landmarks_.emplace(l.id, std::pair{l.x, l.y});
    }
    CountSteps();
  }

  const LandmarkStep& NextStep() override;
  std::vector<bool> Rejected() const override;

 private:
  void CountSteps();
  double StepTime(int k) const;
  // The box b, at the previous step's time, carried to this step's by `motion`.
  box Predict(const box& b, const Motion& motion) const;
  // The boxes the paving of this step starts from: the previous step's kept boxes, each predicted
  // on its own and met with the older estimates predicted over their whole spans.
  void StartsFromThePast(const OdometryAnchor& now);
  // Merges neighbours in the list until at most `most` boxes are left, each time the two whose
  // hull outgrows them least (in the product of the widths), the first such pair on ties.
  void MergeLeast(std::vector<box>& boxes, std::size_t most);
  // Headings within one turn of the first box's, whose centre goes to [-π, π].
  static void Unwind(std::vector<box>& boxes);

  Odometry<R> odometry_;
  std::unordered_map<int, std::pair<double, double>> landmarks_;
  // The window's constraints at this step, oldest first.
  std::vector<MeasurementConstraint> window_;
  // The odometry at each window measurement's time, at index (measurement index) % m.
  std::vector<OdometryAnchor> anchors_;
  box prior_;
  std::vector<box> starts_;
  // The estimates of the last predictFrom estimated steps in a row, the newest (the previous
  // step's) last, each with the odometry at its time.
  struct Past {
    OdometryAnchor anchor;
    box estimate;
  };
  std::deque<Past> past_;
  std::vector<box> older_;
  std::size_t consumed_ = 0;
  OdometryAnchor previous_;
  // The kept boxes of the previous step can be predicted; else the paving starts from the prior.
  bool carried_ = false;
  bool restartNext_ = false;
  bool emptiedForGood_ = false;
  // MergeLeast's lists, kept between steps.
  struct Pair {
    double growth;
    std::size_t left;
    unsigned stamp;
    bool operator>(const Pair& o) const {
      return growth > o.growth || (growth == o.growth && left > o.left);
    }
  };
  std::vector<Pair> heap_;
  std::vector<std::size_t> mergeNext_;
  std::vector<std::size_t> mergePrevious_;
  std::vector<unsigned> stamps_;
};

template <class R>
void LandmarkEstimator::CoreOf<R>::CountSteps() {
  const auto& ms = scenario.measurements;
  if (settings.estimateAt == LandmarkSettings::EstimateAt::kMeasurement) {
    long long n = 0;
    for (std::size_t i = 0; i < ms.size(); ++i) {
      n += i == 0 || ms[i].t != ms[i - 1].t ? 1 : 0;
    }
    stepCount = static_cast<int>(n);
    return;
  }
  const double t0 = ms.front().t;
  const double last = ms.back().t;
  const double guess = std::floor((last - t0) * settings.rate);
  if (!(guess < static_cast<double>(kMaxSteps))) {
    throw InputError("estimate-at rate " + std::to_string(settings.rate) + " over the scenario's " +
                     std::to_string(last - t0) + " s makes more than " + std::to_string(kMaxSteps) +
                     " steps");
  }
  // The last j with t0 + j / rate <= last, however the product above rounded.
  long long j = static_cast<long long>(guess);
  while (j > 0 && t0 + static_cast<double>(j) / settings.rate > last) {
    --j;
  }
  while (t0 + static_cast<double>(j + 1) / settings.rate <= last) {
    ++j;
  }
  stepCount = static_cast<int>(j + 1);
}

template <class R>
double LandmarkEstimator::CoreOf<R>::StepTime(int k) const {
  if (settings.estimateAt == LandmarkSettings::EstimateAt::kRate) {
    return scenario.measurements.front().t + static_cast<double>(k - 1) / settings.rate;
  }
  return scenario.measurements[consumed_].t;
}

template <class R>
box LandmarkEstimator::CoreOf<R>::Predict(const box& b, const Motion& motion) const {
  // The heading turns by Φ̃ ± δ; the position moves by R(θ) d̃ ± ρ, written |d̃| (cos, sin)(θ + arg
  // d̃) so that θ occurs once (arg d̃ is every angle when d̃ may be 0, and |d̃| then covers it).
  box p(3);
  const double delta = motion.headingError;
  const double rho = motion.positionError;
  p[3] = Add<R>(Add<R>(b[3], motion.turn), interval(-delta, delta));
  const interval length = Sqrt<R>(Add<R>(Sqr<R>(motion.dx), Sqr<R>(motion.dy)));
  interval sin;
  interval cos;
  SinCos<R>(Add<R>(b[3], Arg<R>(motion.dx, motion.dy)), sin, cos);
  p[1] = Add<R>(Add<R>(b[1], Mul<R>(length, cos)), interval(-rho, rho)) & prior_[1];
  p[2] = Add<R>(Add<R>(b[2], Mul<R>(length, sin)), interval(-rho, rho)) & prior_[2];
  return p;
}

// Why meeting the predictions is sound: each estimate of the past holds the truth at its time (the
// promise), and its prediction over the span to this step holds every pose that motion within the
// input bounds reaches from it, so the truth lies in every prediction and in the previous step's
// kept box it came from, hence in their intersection. Predicting an old estimate in one go bounds
// the heading change by min(e_ω T, c_ω + d_ω T) over the whole span T, where the chain of steps
// adds c_ω at every step. The heading is met modulo 2π, as the truth's is evaluated.
template <class R>
void LandmarkEstimator::CoreOf<R>::StartsFromThePast(const OdometryAnchor& now) {
  older_.clear();
  for (std::size_t j = 0; j + 1 < past_.size(); ++j) {
    older_.push_back(Predict(past_[j].estimate, odometry_.Between(past_[j].anchor, now)));
  }
  const Motion motion = odometry_.Between(previous_, now);
  for (const box& b : kept) {
    box p = Predict(b, motion);
    for (const box& o : older_) {
      p[1] = p[1] & o[1];
      p[2] = p[2] & o[2];
      if (Width(o[3]) < TWO_PI) {
        p[3] = MeetModulo<R>(p[3], o[3]);
      }
    }
    if (!IsEmpty(p)) {
      starts_.push_back(std::move(p));
    }
  }
  MergeLeast(starts_, static_cast<std::size_t>(settings.startBoxes));
}

namespace {

double Volume(const box& b) {
  return Width(b[1]) * Width(b[2]) * Width(b[3]);
}

}  // namespace

template <class R>
void LandmarkEstimator::CoreOf<R>::MergeLeast(std::vector<box>& boxes, std::size_t most) {
  if (boxes.size() <= most) {
    return;
  }
  if (most <= 1) {
    const box all = Hull(boxes);
    boxes.assign(1, all);
    return;
  }
  const std::size_t n = boxes.size();
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  mergeNext_.resize(n);
  mergePrevious_.resize(n);
  stamps_.assign(n, 0);
  heap_.clear();
  const auto growth = [&](std::size_t i, std::size_t j) {
    return Volume(boxes[i] | boxes[j]) - Volume(boxes[i]) - Volume(boxes[j]);
  };
  // A pair is stale once either box has changed or gone: its stamp is the sum of theirs.
  const auto push = [&](std::size_t i) {
    if (i != kNone && mergeNext_[i] != kNone) {
      heap_.push_back({growth(i, mergeNext_[i]), i, stamps_[i] + stamps_[mergeNext_[i]]});
      std::push_heap(heap_.begin(), heap_.end(), std::greater<>());
    }
  };
  for (std::size_t i = 0; i < n; ++i) {
    mergeNext_[i] = i + 1 < n ? i + 1 : kNone;
    mergePrevious_[i] = i > 0 ? i - 1 : kNone;
  }
  for (std::size_t i = 0; i + 1 < n; ++i) {
    push(i);
  }
  std::size_t left = n;
  while (left > most && !heap_.empty()) {
    std::pop_heap(heap_.begin(), heap_.end(), std::greater<>());
    const Pair pair = heap_.back();
    heap_.pop_back();
    const std::size_t i = pair.left;
    const std::size_t j = mergeNext_[i];
    if (stamps_[i] % 2 == 1 || j == kNone || pair.stamp != stamps_[i] + stamps_[j]) {
      continue;
    }
    boxes[i] = boxes[i] | boxes[j];
    // An even stamp: alive; odd: merged into its left neighbour.
    stamps_[i] += 2;
    stamps_[j] += 1;
    mergeNext_[i] = mergeNext_[j];
    if (mergeNext_[i] != kNone) {
      mergePrevious_[mergeNext_[i]] = i;
    }
    --left;
    push(mergePrevious_[i]);
    push(i);
  }
  std::size_t to = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (stamps_[i] % 2 == 0) {
      if (to != i) {
        boxes[to] = std::move(boxes[i]);
      }
      ++to;
    }
  }
  boxes.resize(to);
}

template <class R>
void LandmarkEstimator::CoreOf<R>::Unwind(std::vector<box>& boxes) {
  if (boxes.empty()) {
    return;
  }
  const auto shift = [](interval& th, double turns) {
    if (turns == 0 || !(std::fabs(turns) < 1e9)) {
      return;
    }
    const int k = static_cast<int>(turns);
    th = Add<R>(th,
                interval(trigonometry_detail::TurnsDown<R>(k), trigonometry_detail::TurnsUp<R>(k)));
  };
  shift(boxes.front()[3], std::round(-Center(boxes.front()[3]) / TWO_PI));
  const double reference = Center(boxes.front()[3]);
  for (std::size_t i = 1; i < boxes.size(); ++i) {
    shift(boxes[i][3], std::round((reference - Center(boxes[i][3])) / TWO_PI));
  }
}

template <class R>
const LandmarkStep& LandmarkEstimator::CoreOf<R>::NextStep() {
  const auto& ms = scenario.measurements;
  const auto m = static_cast<std::size_t>(settings.m);
  LandmarkStep next;
  next.k = step.k + 1;
  next.t = StepTime(next.k);
  next.newBegin = consumed_;
  while (consumed_ < ms.size() && ms[consumed_].t <= next.t) {
    ++consumed_;
  }
  next.windowEnd = consumed_;
  next.windowBegin = consumed_ > m ? consumed_ - m : 0;
  odometry_.Reach(next.t);
  for (std::size_t i = std::max(next.newBegin, next.windowBegin); i < next.windowEnd; ++i) {
    anchors_[i % m] = odometry_.At(ms[i].t);
  }
  const OdometryAnchor now = odometry_.At(next.t);

  if (next.windowEnd - next.windowBegin == m && !emptiedForGood_) {
    next.estimated = true;
    for (std::size_t i = next.windowBegin; i < next.windowEnd; ++i) {
      const auto& landmark = landmarks_.at(ms[i].landmark);
      window_[i - next.windowBegin] =
          ConstrainMeasurement<R>(ms[i], landmark.first, landmark.second,
                                  odometry_.Between(anchors_[i % m], now), settings);
    }
    starts_.clear();
    if (carried_) {
      StartsFromThePast(now);
    } else {
      starts_.push_back(prior_);
      next.restarted = restartNext_;
    }
    next.startBoxes = static_cast<int>(starts_.size());
    const WindowModel<R> model{std::span<const MeasurementConstraint>(window_),
                               m - static_cast<std::size_t>(settings.q),
                               settings.bisectionHeadingScale};
    engine.Pave(model, starts_, settings.bisectionLimit, [](const box&) {});
    next.paving = engine.LastCounts();
    kept = engine.Kept();
    Unwind(kept);
    next.estimate = Hull(kept);
    carried_ = !kept.empty();
    if (kept.empty()) {
      restartNext_ = settings.recovery;
      emptiedForGood_ = !settings.recovery;
      past_.clear();
    } else {
      restartNext_ = false;
      past_.push_back({now, next.estimate});
      while (past_.size() > static_cast<std::size_t>(settings.predictFrom)) {
        past_.pop_front();
      }
    }
  } else {
    kept.clear();
    carried_ = false;
    past_.clear();
  }
  previous_ = now;
  // The next step's window starts no earlier than this one's, and its predictions no earlier
  // than the oldest estimate kept.
  if (next.windowBegin < next.windowEnd) {
    const double oldest = ms[next.windowBegin].t;
    odometry_.Release(past_.empty() ? oldest : std::min(oldest, past_.front().anchor.t));
  }
  step = std::move(next);
  return step;
}

template <class R>
std::vector<bool> LandmarkEstimator::CoreOf<R>::Rejected() const {
  std::vector<bool> rejected;
  if (!step.estimated || kept.empty()) {
    return rejected;
  }
  const std::size_t n = step.windowEnd - step.windowBegin;
  rejected.assign(n, true);
  box copy;
  for (std::size_t i = 0; i < n; ++i) {
    for (const box& b : kept) {
      copy = b;
      ContractMeasurement<R>(copy, window_[i]);
      if (!IsEmpty(copy)) {
        rejected[i] = false;
        break;
      }
    }
  }
  return rejected;
}

LandmarkEstimator::LandmarkEstimator(const LandmarkScenario& scenario,
                                     const LandmarkSettings& settings, int threads,
                                     Arithmetic arithmetic) {
  if (const auto fault = CheckLandmarkScenario(scenario)) {
    throw InputError("the scenario cannot be estimated: " + *fault);
  }
  if (const auto problem = CheckLandmarkSettings(settings)) {
    throw InputError("the settings cannot be used: " + problem->key + ": " + problem->message);
  }
  if (arithmetic == Arithmetic::kRigorous) {
    core_ = std::make_unique<CoreOf<RoundOutward>>(scenario, settings, threads, arithmetic);
  } else {
    core_ = std::make_unique<CoreOf<RoundNearest>>(scenario, settings, threads, arithmetic);
  }
}

LandmarkEstimator::~LandmarkEstimator() = default;

int LandmarkEstimator::StepCount() const {
  return core_->stepCount;
}
bool LandmarkEstimator::HasNextStep() const {
  return core_->step.k < core_->stepCount;
}
const LandmarkStep& LandmarkEstimator::NextStep() {
  return core_->NextStep();
}
const LandmarkStep& LandmarkEstimator::LastStep() const {
  return core_->step;
}
const std::vector<box>& LandmarkEstimator::KeptBoxes() const {
  return core_->kept;
}
std::vector<bool> LandmarkEstimator::Rejected() const {
  return core_->Rejected();
}
int LandmarkEstimator::Threads() const {
  return core_->engine.Threads();
}
int LandmarkEstimator::PavingThreads() const {
  return core_->engine.ThreadsFor(core_->settings.bisectionLimit);
}
const LandmarkScenario& LandmarkEstimator::Scenario() const {
  return core_->scenario;
}
const LandmarkSettings& LandmarkEstimator::Settings() const {
  return core_->settings;
}
Arithmetic LandmarkEstimator::ArithmeticUsed() const {
  return core_->arithmetic;
}

}  // namespace ordavex
