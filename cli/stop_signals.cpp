#include "cli/stop_signals.h"

namespace ordavex {

namespace {

// A signal handler can reach nothing but objects of static lifetime, and may only touch
// lock-free atomics: these two are the program's only such state.
std::atomic<bool> stopFlag{false};
std::atomic<int> stopSignal{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

extern "C" void RequestStop(int signal) {
  stopSignal.store(signal);
  stopFlag.store(true);
}

}  // namespace

StopOnSignals::StopOnSignals() {
  stopFlag = false;
  stopSignal = 0;
  struct sigaction action {};
  action.sa_handler = RequestStop;
  sigemptyset(&action.sa_mask);
  // The handler is used once: the second signal gets the default action.
  action.sa_flags = SA_RESETHAND;
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    sigaction(kSignals[i], nullptr, &previous_[i]);
    if (previous_[i].sa_handler != SIG_IGN) {
      sigaction(kSignals[i], &action, nullptr);
    }
  }
}

StopOnSignals::~StopOnSignals() {
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    sigaction(kSignals[i], &previous_[i], nullptr);
  }
}

const std::atomic<bool>& StopOnSignals::Flag() const {
  return stopFlag;
}

int StopOnSignals::Received() {
  return stopSignal.load();
}

const char* StopOnSignals::Name(int signal) {
  return signal == SIGINT ? "SIGINT" : "SIGTERM";
}

}  // namespace ordavex
