#pragma once

#include <string>

namespace CLI {
class App;
}

namespace ordavex {

// The options of the "run" subcommand: a headless replay of scenario N as a click on its button.
struct RunOptions {
  int scenario = 1;
  std::string dir;
  bool noContinuous = false;
  bool saveImages = false;
  bool noDraw = false;
  std::string trace;
  int threads = 0;
};

// Adds the subcommand (with its --help) to `parent`; parsing stores the values in `options`,
// which must outlive the parse.
CLI::App* AddRunCommand(CLI::App& parent, RunOptions& options);

// Replays the scenario, writes the log, the bitmaps and the trace, prints the summary. Returns 0
// on success, 1 on bad input or an output that could not be written.
int RunRunCommand(RunOptions options);

}  // namespace ordavex
