#pragma once

#include <array>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include <signal.h>

namespace ordavex {

// While it lives, Ctrl-C (SIGINT) and SIGTERM ask a run to stop after the current step; a second
// one acts as it usually does. A signal the caller ignores (a background job) stays ignored.
class StopOnSignals {
 public:
  StopOnSignals();
  ~StopOnSignals();
  StopOnSignals(const StopOnSignals&) = delete;
  StopOnSignals& operator=(const StopOnSignals&) = delete;

  // The signal that asked the run to stop; 0 while none has.
  static int Received();
  // "SIGINT" or "SIGTERM".
  static const char* Name(int signal);

 private:
  static constexpr std::array<int, 2> kSignals{SIGINT, SIGTERM};
  std::array<struct sigaction, 2> previous_{};
};

// Makes the folder `out` (and its parents) if missing; false, with the message on standard
// error, when it cannot be made or is not a folder.
bool MakeOutputDirectory(const std::string& out);

// Opens `name` for writing from its start; false, with "cannot write the <what> file" on
// standard error, when it cannot be.
bool OpenOutput(std::ofstream& file, const std::string& name, const char* what);
// Closes an output opened by OpenOutput; false, with "could not write the <what> file" on
// standard error, when a write failed. A file that is not open is left alone (true).
bool CloseOutput(std::ofstream& file, const std::string& name, const char* what);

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
