#pragma once

#include <string>

#include "observer/observer.h"

namespace ordavex {

// The per-step detail of a replay, one CSV row per step: whether the paving ran and its counts,
// the box given to the paving (after the heading and speed narrowing) and the predicted box.
inline constexpr const char* kStepDetailHeader =
    "k,ran,contractions,bisections,kept,nx_inf,nx_sup,ny_inf,ny_sup,nh_inf,nh_sup,nv_inf,nv_sup,"
    "px_inf,px_sup,py_inf,py_sup,ph_inf,ph_sup,pv_inf,pv_sup";

// The row of step k (no line end). Counts and boxes that do not exist at the step are empty
// cells; an empty component of an existing box is "E" in both cells; numbers in the shortest
// form that reads back to the same double.
std::string StepDetailRow(int k, const StepOutcome& outcome);

// The trace of a replay, one CSV row per step: the step's time and `bk`, the paved estimate's
// bounds, the true position and whether the estimate holds it.
inline constexpr const char* kTraceHeader =
    "k,t,bk,x_inf,x_sup,y_inf,y_sup,heading_inf,heading_sup,speed_inf,speed_sup,truth_x,truth_y,"
    "contains";

// True when `estimate` (the step's paved box) is not empty and holds (x, y) in its first two
// components.
bool HoldsPosition(const box& estimate, double x, double y);

// The trace's header line (no line end). A run whose window carries the process noise says so in
// a last column `window_noise` of its own, so that the reference trace keeps its columns.
std::string TraceHeader(bool windowNoise = false);

// The trace row of step k (no line end). The bounds and `contains` are empty cells when the
// estimate is empty or has dimension 0; numbers in the shortest form that reads back. With
// `windowNoise` the last cell is 1.
std::string TraceRow(int k, double t, double bk, const box& estimate, double truthX, double truthY,
                     bool windowNoise = false);

// The shortest text that reads back to the same double.
std::string ShortestText(double v);

}  // namespace ordavex
