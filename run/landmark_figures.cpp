#include "run/landmark_figures.h"

#include <algorithm>
#include <cmath>

#include "interval/trigonometry.h"

namespace ordavex {

namespace {

constexpr Colour kEstimateOutline = 0x00E0A060;  // a light blue
constexpr Colour kAccepted = 0x0000A000;
constexpr Colour kRejected = 0x000000E0;
constexpr Colour kTruthPath = 0x00404040;
constexpr int kHollow = 1;

// The interval of a heading taken into [-π, π]: one or two pieces (split where it crosses ±π),
// or the whole turn.
std::vector<interval> Wrapped(const interval& th) {
  if (Width(th) >= TWO_PI) {
    return {interval(-PI, PI)};
  }
  const double shift = TWO_PI * std::floor((th.inf + PI) / TWO_PI);
  const double lo = th.inf - shift;
  const double hi = th.sup - shift;
  if (hi <= PI) {
    return {interval(lo, hi)};
  }
  return {interval(lo, PI), interval(-PI, hi - TWO_PI)};
}

}  // namespace

LandmarkFigures::LandmarkFigures(const LandmarkRun& run)
    : sceneRaster_(std::make_unique<QtPanel>(kSceneSize, kSceneSize)),
      statesRaster_(std::make_unique<QtPanel>(kStatesWidth, 3 * kStateHeight)),
      scene_(std::make_unique<FigurePanel>(sceneRaster_.get())),
      states_(std::make_unique<FigurePanel>(statesRaster_.get())) {
  const LandmarkSettings& s = run.Settings();
  const LandmarkScenario& sc = run.Scenario();
  // The scene: the landmarks and the truth (or, without a truth, the prior box, which holds every
  // estimate), square, with a margin.
  double x0 = sc.truth.empty() ? s.prior[0] : sc.truth.front().x;
  double x1 = sc.truth.empty() ? s.prior[1] : x0;
  double y0 = sc.truth.empty() ? s.prior[2] : sc.truth.front().y;
  double y1 = sc.truth.empty() ? s.prior[3] : y0;
  for (const auto& l : sc.landmarks) {
    x0 = std::min(x0, l.x);
    x1 = std::max(x1, l.x);
    y0 = std::min(y0, l.y);
    y1 = std::max(y1, l.y);
  }
  for (const auto& p : sc.truth) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  const double half = std::max({x1 - x0, y1 - y0, 1e-3}) * 0.55;
  const double cx = (x0 + x1) / 2;
  const double cy = (y0 + y1) / 2;
  sceneFrame_ = Repere(scene_.get(), cx - half, cx + half, cy - half, cy + half);
  sceneFrame_.Clear();

  // The states: one strip each for x, y and θ over the run's steps.
  const double t0 = sc.measurements.front().t;
  const double t1 = std::max(sc.measurements.back().t, t0 + 1e-3);
  const double ranges[3][2] = {{x0, x1}, {y0, y1}, {-PI, PI}};
  Repere whole(states_.get(), 0, 1, 0, 1);
  whole.Clear();
  for (std::size_t i = 0; i < 3; ++i) {
    stateStrips_[i] =
        SubPanel(states_.get(), 0, static_cast<int>(i) * kStateHeight, kStatesWidth, kStateHeight);
    double lo = ranges[i][0];
    double hi = ranges[i][1];
    const double margin = std::max(hi - lo, 1e-3) * 0.05;
    stateFrames_[i] = Repere(&stateStrips_[i], t0, t1, lo - margin, hi + margin);
    // The strip's border and its zero line.
    stateStrips_[i].SetPenWidth(1);
    stateStrips_[i].SetPenStyle(kSolid);
    stateStrips_[i].SetBrushStyle(kHollow);
    stateStrips_[i].SetPenColour(kGrey);
    stateStrips_[i].Rectangle(0, 0, kStatesWidth, kStateHeight);
    if (lo - margin < 0 && hi + margin > 0) {
      stateFrames_[i].DrawLine(t0, 0, t1, 0, kSilver, 2, 1);
    }
  }
}

void LandmarkFigures::Step(const LandmarkRun&, const LandmarkStepFacts& facts) {
  const LandmarkStep& step = facts.step;
  if (IsEmpty(step.estimate)) {
    return;
  }
  sceneFrame_.DrawBox(step.estimate, kWhite, kEstimateOutline, kHollow, 1);
  for (int i = 1; i <= 2; ++i) {
    stateFrames_[static_cast<std::size_t>(i - 1)].DrawLine(step.t, step.estimate[i].inf, step.t,
                                                           step.estimate[i].sup, kGrey, kSolid, 1);
  }
  for (const interval& piece : Wrapped(step.estimate[3])) {
    stateFrames_[2].DrawLine(step.t, piece.inf, step.t, piece.sup, kGrey, kSolid, 1);
  }
}

void LandmarkFigures::PlotTruth(const LandmarkRun& run) {
  const auto& truth = run.Scenario().truth;
  // The path, broken where the records are more than the truth's gap apart.
  for (std::size_t i = 1; i < truth.size(); ++i) {
    const auto& a = truth[i - 1];
    const auto& b = truth[i];
    if (b.t - a.t > TruthTrack::kGap) {
      continue;
    }
    sceneFrame_.DrawLine(a.x, a.y, b.x, b.y, kTruthPath, kSolid, 1);
    stateFrames_[0].DrawLine(a.t, a.x, b.t, b.x, kBlack, kSolid, 1);
    stateFrames_[1].DrawLine(a.t, a.y, b.t, b.y, kBlack, kSolid, 1);
    const double ta = std::remainder(a.theta, TWO_PI);
    const double tb = ta + std::remainder(b.theta - a.theta, TWO_PI);
    if (tb >= -PI && tb <= PI) {
      stateFrames_[2].DrawLine(a.t, ta, b.t, tb, kBlack, kSolid, 1);
    }
  }
}

void LandmarkFigures::Finish(const LandmarkRun& run) {
  const LandmarkStepFacts& last = run.LastStep();
  const box& estimate = last.step.estimate;
  if (!IsEmpty(estimate)) {
    for (const box& b : run.Estimator().KeptBoxes()) {
      sceneFrame_.DrawBox(b, kSilver, kGrey, kSolid, 1);
    }
    const double cx = Center(estimate[1]);
    const double cy = Center(estimate[2]);
    for (const WindowMeasurement& w : last.window) {
      const auto& l = run.LandmarkOf(run.Scenario().measurements[w.index].landmark);
      sceneFrame_.DrawLine(l.x, l.y, cx, cy, w.rejected ? kRejected : kAccepted, kSolid, 1);
    }
  }
  PlotTruth(run);
  const double radius = Width(sceneFrame_.xRange) * 0.006;
  for (const auto& l : run.Scenario().landmarks) {
    sceneFrame_.DrawDisc(l.x, l.y, radius, kBlack, kBlack, 1);
  }
  scene_->Refresh();
  states_->Refresh();
}

std::vector<std::string> LandmarkFigures::Save(const std::filesystem::path& dir,
                                               const std::string& stem,
                                               const std::vector<FigureFormat>& formats,
                                               std::vector<std::string>& failed) {
  std::vector<std::string> written;
  for (const FigureFormat format : formats) {
    for (const auto& [panel, name] :
         {std::pair{scene_.get(), "-scene"}, {states_.get(), "-states"}}) {
      const std::string file = (dir / (stem + name + FigureExtension(format))).string();
      if (panel->SaveToFile(file)) {
        written.push_back(file);
      } else {
        failed.push_back(file);
      }
    }
  }
  return written;
}

}  // namespace ordavex
