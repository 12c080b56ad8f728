#include "cli/run_support.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace ordavex {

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

bool OpenOutput(OutputFile& file, const std::string& name, const char* what) {
  if (name.empty() || file.Open(name)) {
    return true;
  }
  std::cerr << "ordavex-cli: cannot write the " << what << " file " << QuotedPath(name) << ": "
            << file.Error() << '\n';
  return false;
}

bool CloseOutput(OutputFile& file, const std::string& name, const char* what) {
  if (!file.IsOpen() || file.Close()) {
    return true;
  }
  std::cerr << "ordavex-cli: could not write the " << what << " file " << QuotedPath(name) << ": "
            << file.Error() << '\n';
  return false;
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
