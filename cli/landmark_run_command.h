#pragma once

#include <filesystem>
#include <string>

#include "cli/run_command.h"
#include "landmarks/scenario.h"

namespace ordavex {

// `run` on a landmark scenario: reads the scenario and its settings (--settings, or
// "landmarks.txt" beside the scenario), estimates every step, writes the trace, the statistics,
// the per-step detail and the figures (in --out, or `dir` when empty), prints the summary.
// Returns 0 on success, 1 on bad input or an output that could not be written, 128 + the signal
// when interrupted.
int RunLandmarkScenario(const RunOptions& options, const std::string& scenarioFile,
                        const std::filesystem::path& dir);

}  // namespace ordavex
