#pragma once

#include <array>
#include <atomic>
#include <string>

#include "draw/repere.h"
#include "draw/vehicle.h"
#include "interval/rounding.h"
#include "observer/paving_bounds.h"

namespace ordavex {

// Where the report's text goes (the window's memo, or a string for the headless runner).
class ReportSink {
 public:
  virtual ~ReportSink() = default;
  virtual std::string Text() const = 0;
  virtual void SetText(const std::string& text) = 0;
  // Shows the text at once.
  virtual void Refresh() {}
};

// A report kept as a string: the memo of the headless runner, the benchmarks and the tests.
class StringSink final : public ReportSink {
 public:
  std::string Text() const override { return text_; }
  void SetText(const std::string& text) override { text_ = text; }

 private:
  std::string text_;
};

class Paver;

inline constexpr int kFrameCount = 11;

// What the estimator reads of the running scenario: its time, time step and landmark, the
// display flag of the current step, the probability that a measurement is correct, the drawing
// frames of the eleven panels (frames[i] on Image(i + 1), frames[10] on the curve panel) and the
// report sink. A frame without a panel draws nothing; a null memo drops the report text. `paver`
// keeps the paving's working memory (and threads) between steps; when null each paving makes a
// temporary single-threaded one. `arithmetic` chooses the rounding of the estimator's intervals.
// `stop`, when given, is a stop token: once it is set, the step under way is abandoned (it throws
// StepInterrupted) within a contraction or so. `maxContractions` caps each fixed point of the
// paving (observer/paving_bounds.h); the default suits every run, a test may lower it.
struct ScenarioContext {
  double t = 0.0;
  double dt = 0.0;
  Landmark landmark;
  bool showStep = false;
  double inlierProbability = 0.0;
  std::array<Repere, kFrameCount> frames;
  ReportSink* memo = nullptr;
  Paver* paver = nullptr;
  Arithmetic arithmetic = Arithmetic::kReference;
  const std::atomic<bool>* stop = nullptr;
  int maxContractions = kMaxContractions;
};

// The stop token of the context is set.
inline bool StopAsked(const ScenarioContext& ctx) {
  return StopSet(ctx.stop);
}

}  // namespace ordavex
