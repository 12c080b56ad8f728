#pragma once

#include <iosfwd>

#include "import/mrclam_import.h"

namespace CLI {
class App;
}

namespace ordavex {

// The "import" subcommand: datasets kept outside the project into its scenario files. One
// dataset so far, "import mrclam". Typical use:
//
//   ordavex::mrclam::ImportOptions importOptions;
//   CLI::App* import = ordavex::AddImportCommand(app, importOptions);
//   ... parse ...
//   if (import->parsed()) return ordavex::RunImportCommand(importOptions);
//
// Parsing stores the values in `options`, which must outlive the parse; RunImportCommand checks
// them, so that every unusable value gets the same message and exit code.
CLI::App* AddImportCommand(CLI::App& parent, mrclam::ImportOptions& options);

// Reads the dataset's files, writes the scenario (whole or not at all: through a temporary file
// beside it; "-": to `out`) and prints a summary on `out` (on `err` when the scenario goes to
// `out`). With `progress`, names each file on `err` as it is read. Returns 0 on success, 2 with a
// message on `err` for unusable options, 1 for a dataset file that cannot be used or an output
// that cannot be written.
int RunImportCommand(const mrclam::ImportOptions& options, std::ostream& out, std::ostream& err,
                     bool progress);
// Same on the standard output and error streams, with progress when the error stream is a
// terminal. Ctrl-C (SIGINT) and SIGTERM wait while the file is written and renamed, so that an
// interrupted import leaves either no file or a whole one.
int RunImportCommand(const mrclam::ImportOptions& options);

}  // namespace ordavex
