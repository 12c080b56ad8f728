#pragma once

#include <array>
#include <atomic>
#include <csignal>

namespace ordavex {

// While it lives, the first SIGINT (Ctrl-C) or SIGTERM asks the work under way to stop: Flag()
// becomes true, and the estimator's loops, which read it through their context, abandon the
// step they are in. A second such signal acts as it usually does and ends the program at once.
// A signal the caller ignores (nohup, a background job) stays ignored.
class StopOnSignals {
 public:
  StopOnSignals();
  ~StopOnSignals();
  StopOnSignals(const StopOnSignals&) = delete;
  StopOnSignals& operator=(const StopOnSignals&) = delete;

  // Set by the first signal.
  const std::atomic<bool>& Flag() const;
  // The signal that asked to stop; 0 while none has.
  static int Received();
  // "SIGINT" or "SIGTERM".
  static const char* Name(int signal);

 private:
  static constexpr std::array<int, 2> kSignals{SIGINT, SIGTERM};
  std::array<struct sigaction, 2> previous_{};
};

}  // namespace ordavex
