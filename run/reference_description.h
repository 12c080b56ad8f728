// The analysis view's description of a reference-model replay, from the window's run history
// and the scenario it replayed: the four components with the truth, bk, the bearings with
// their flags and verdicts, the scenario's own reference filter, the landmark and the rays.
#pragma once

#include <string>
#include <vector>

#include "run/run_description.h"
#include "run/run_history.h"
#include "run/scenario_data.h"

namespace ordavex {

// The plain and the gated EKF run again on the scenario's records, one position per record, as
// the generator runs them (from the first true state, with its default spread); the scenario's
// own filter (lines 11 to 16) besides, unless it is one of them to the bit.
std::vector<FilterRun> ReferenceFilters(const ScenarioData& data);

// `entries` are the replay's steps in order (entries[i] is step i + 1); `q` the tolerated
// outliers of its settings; `filters` one position per record (ReferenceFilters).
RunDescription DescribeReferenceRun(const std::string& title, const ScenarioData& data,
                                    const std::vector<StepEntry>& entries, int q,
                                    const std::vector<FilterRun>& filters);

}  // namespace ordavex
