#include "cli/run_support.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace ordavex {

namespace {

// The signal that asked the run to stop; 0 while none has. A signal handler may only set a flag
// of this type, hence this one variable outside any object.
volatile std::sig_atomic_t stopSignal = 0;

extern "C" void RequestStop(int signal) {
  stopSignal = signal;
}

}  // namespace

StopOnSignals::StopOnSignals() {
  stopSignal = 0;
  struct sigaction action {};
  action.sa_handler = RequestStop;
  sigemptyset(&action.sa_mask);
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

int StopOnSignals::Received() {
  return stopSignal;
}

const char* StopOnSignals::Name(int signal) {
  return signal == SIGINT ? "SIGINT" : "SIGTERM";
}

bool MakeOutputDirectory(const std::string& out) {
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  if (ec || !std::filesystem::is_directory(out, ec)) {
    std::cerr << "ordavex-cli: cannot make the output directory \"" << out
              << "\": " << (ec ? ec.message() : "not a directory") << '\n';
    return false;
  }
  return true;
}

bool OpenOutput(std::ofstream& file, const std::string& name, const char* what) {
  file.open(name, std::ios::binary | std::ios::trunc);
  if (!file) {
    std::cerr << "ordavex-cli: cannot write the " << what << " file \"" << name << "\"\n";
    return false;
  }
  return true;
}

bool CloseOutput(std::ofstream& file, const std::string& name, const char* what) {
  if (!file.is_open()) {
    return true;
  }
  file.close();
  if (!file) {
    std::cerr << "ordavex-cli: could not write the " << what << " file \"" << name << "\"\n";
    return false;
  }
  return true;
}

ProgressLine::ProgressLine(std::string label)
    : label_(std::move(label)), shown_(::isatty(STDERR_FILENO) == 1) {}

void ProgressLine::Update(int k, int total) {
  if (!shown_) {
    return;
  }
  const int percent = total > 0 ? static_cast<int>((100LL * k) / total) : 100;
  if (percent != lastPercent_) {
    lastPercent_ = percent;
    std::fprintf(stderr, "\r%s: step %d of %d (%d%%)", label_.c_str(), k, total, percent);
  }
}

void ProgressLine::End() {
  if (shown_) {
    std::fputc('\n', stderr);
  }
}

}  // namespace ordavex
