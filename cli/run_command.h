#pragma once

#include <string>

#include "interval/rounding.h"

namespace CLI {
class App;
}

namespace ordavex {

// The options of the "run" subcommand: a headless replay of a scenario as a click on its button.
// Paths are taken as given, relative to the working directory.
struct RunOptions {
  // "1" to "3": "dataN.txt" in `dir`, as the buttons; anything else is a scenario file's path.
  std::string scenario = "1";
  // Settings file; empty: "observer.txt" in `dir`.
  std::string settings;
  // Folder for the log and the bitmaps, made if missing; empty: `dir`.
  std::string out;
  // Folder of the numbered scenarios and the default settings and outputs; empty: the working
  // directory.
  std::string dir;
  bool noContinuous = false;
  bool saveImages = false;
  bool noDraw = false;
  // Format of the saved pictures: "bmp", "png" or "svg"; whether --image-format was given (a
  // landmark run writes PNG and SVG unless it was).
  std::string imageFormat = "bmp";
  bool imageFormatGiven = false;
  std::string trace;
  std::string stats;
  std::string detail;
  // Paving threads; 0: all cores. Whether --threads was given (a landmark run takes one thread
  // unless it was).
  int threads = 0;
  bool threadsGiven = false;
  Arithmetic arithmetic = Arithmetic::kReference;
  // The window's propagation carries the process noise.
  bool windowNoise = false;
};

// Adds the subcommand (with its --help) to `parent`; parsing stores the values in `options`,
// which must outlive the parse.
CLI::App* AddRunCommand(CLI::App& parent, RunOptions& options);

// Replays the scenario, writes the log, the bitmaps, the trace, the statistics and the per-step
// detail, prints the summary. Returns 0
// on success, 1 on bad input or an output that could not be written.
int RunRunCommand(const RunOptions& options);

}  // namespace ordavex
