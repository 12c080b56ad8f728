// The analysis view's plots of a run: what each shows and how its series are made from the run's
// description (and a second run laid over it), marked at the timeline's step. Qt Gui only.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "run/run_description.h"
#include "window/plot.h"

namespace ordavex {

enum class AnalysisPlot {
  kScene,
  kX,
  kY,
  kHeading,
  kSpeed,
  kWidth,
  kPositionError,
  kMeasurements,
  kConfidence,
  kWindowCounts,
};

// The plots a run has, in the view's order (speed only where the run estimates it).
std::vector<AnalysisPlot> PlotsOf(const RunDescription& run);

// The plot's series, titles and axes for `run`, with `compare` (another run, or a trace) laid
// over it where it has the same quantity, and the timeline's row marked. The view (zoom) is
// left as it is.
void FillPlot(Plot& plot, AnalysisPlot which, const RunDescription& run,
              const RunDescription* compare, std::optional<int> row);

// Whether a click at this x of the plot picks a time (all but the scene).
bool PlotsTime(AnalysisPlot which);

}  // namespace ordavex
