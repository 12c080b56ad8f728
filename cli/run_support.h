#pragma once

#include <string>

#include "cli/stop_signals.h"
#include "run/output_file.h"

namespace ordavex {

// Makes the folder `out` (and its parents) if missing; false, with the message on standard
// error, when it cannot be made or is not a folder.
bool MakeOutputDirectory(const std::string& out);

// Opens `name` for writing from its start when it is given (an empty name asks for no file);
// false, with "cannot write the <what> file" and the reason on standard error, when it cannot be.
bool OpenOutput(OutputFile& file, const std::string& name, const char* what);
// Closes an output opened by OpenOutput; false, with "could not write the <what> file" and the
// reason on standard error, when a write failed. A file that is not open is left alone (true).
bool CloseOutput(OutputFile& file, const std::string& name, const char* what);

// The progress of a run on standard error, when it is a terminal: "\r<label>: step k of N
// (p%)", rewritten whenever the percentage changes. End() finishes the line before anything else
// is written to standard error.
class ProgressLine {
 public:
  explicit ProgressLine(std::string label);
  bool Shown() const { return shown_; }
  void Update(int k, int total);
  void End();

 private:
  std::string label_;
  bool shown_;
  int lastPercent_ = -1;
};

}  // namespace ordavex
