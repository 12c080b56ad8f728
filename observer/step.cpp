#include "interval/trigonometry.h"
#include "observer/contractor.h"
#include "observer/observer.h"
#include "observer/paving.h"

namespace ordavex {

namespace {

constexpr double kDotRadius = 0.1;

}  // namespace

void observer::PushWindows(double u1, double u2, const interval& bearing, int flag) {
  MakeRoom(turnRateWindow);
  MakeRoom(accelerationWindow);
  MakeRoom(bearingWindow);
  MakeRoom(inlierFlagWindow);
  turnRateWindow.push_back(u1);
  accelerationWindow.push_back(u2);
  bearingWindow.push_back(bearing);
  inlierFlagWindow.push_back(flag);
  if (turnRateWindow.size() > static_cast<std::size_t>(m)) {
    DropOldest(turnRateWindow);
    DropOldest(accelerationWindow);
    DropOldest(bearingWindow);
    DropOldest(inlierFlagWindow);
  }
}

template <class R>
void observer::NarrowHeadingAndSpeed(const interval& heading, const interval& speed) {
  // The heading measurement, through its sine and cosine.
  interval& th = stateBox[3];
  interval S = Sin<R>(th) & Sin<R>(heading);
  Csin<R>(S, th, -1);
  interval C = Cos<R>(th) & Cos<R>(heading);
  Ccos<R>(C, th, -1);
  stateBox[4] = stateBox[4] & speed;
}

template void observer::NarrowHeadingAndSpeed<RoundNearest>(const interval&, const interval&);
template void observer::NarrowHeadingAndSpeed<RoundOutward>(const interval&, const interval&);

StepOutcome observer::Step(ScenarioContext& ctx, double u1, double u2, interval bearing, int flag,
                           interval heading, interval speed) {
  // One choice per step; the step's inner loops are compiled once per policy.
  if (ctx.arithmetic == Arithmetic::kRigorous) {
    return StepWith<RoundOutward>(ctx, u1, u2, bearing, flag, heading, speed);
  }
  return StepWith<RoundNearest>(ctx, u1, u2, bearing, flag, heading, speed);
}

template <class R>
StepOutcome observer::StepWith(ScenarioContext& ctx, double u1, double u2, const interval& bearing,
                               int flag, const interval& heading, const interval& speed) {
  StepOutcome outcome;
  bk = bk * alpha_bk;
  if (IsEmpty(stateBox)) {
    return outcome;
  }

  PushWindows(u1, u2, bearing, flag);

  Report(ctx);

  if (turnRateWindow.size() != static_cast<std::size_t>(m)) {
    return outcome;
  }

  NarrowHeadingAndSpeed<R>(heading, speed);

  // The zoom panel shows a square of half-side r around the estimate.
  const double r = Width(stateBox);
  const double cx = Center(stateBox[1]);
  const double cy = Center(stateBox[2]);
  Repere& zoom = ctx.frames[3];
  zoom = Repere(zoom.image, cx - r, cx + r, cy - r, cy + r);
  zoom.Clear();

  outcome.narrowed = stateBox;
  if (ctx.paver != nullptr) {
    stateBox = ctx.paver->Pave(*this, ctx, stateBox, bisectionLimit);
    outcome.paving = ctx.paver->LastCounts();
  } else {
    stateBox = Pave(*this, ctx, stateBox, bisectionLimit, &outcome.paving);
  }
  outcome.paved = true;
  outcome.estimate = stateBox;

  DrawLandmark(ctx.frames[9], ctx.landmark);

  if (IsEmpty(stateBox)) {
    return outcome;
  }

  Display(ctx, Center(stateBox[1]), Center(stateBox[2]), Center(stateBox[3]));
  ctx.frames[9].DrawDisc(Center(stateBox[1]), Center(stateBox[2]), kDotRadius, kBlack, kBlack, 1);
  for (int i = 1; i <= 4; ++i) {
    PlotInterval(ctx.frames[static_cast<std::size_t>(4 + i)], ctx.t, stateBox[i], kGrey);
  }

  // Prediction of the next state box, widened by the process noise and clipped to the prior
  // domain in x, y and speed (the heading is never clipped).
  box P(4);
  PredictForward<R>(P[1], P[2], P[3], P[4], stateBox[1], stateBox[2], stateBox[3], stateBox[4], u1,
                    u2, ctx.dt);
  box N(4);
  for (int i = 1; i <= 4; ++i) {
    N[i] = ProcessNoise<R>(ctx.dt);
  }
  for (int i = 1; i <= 4; ++i) {
    P[i] = Add<R>(P[i], N[i]);
  }
  P[1] = P[1] & initialBox[1];
  P[2] = P[2] & initialBox[2];
  P[4] = P[4] & initialBox[4];
  stateBox = P;
  outcome.predicted = stateBox;
  return outcome;
}

}  // namespace ordavex
