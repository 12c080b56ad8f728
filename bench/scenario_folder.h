#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "observer/observer.h"
#include "tests/support/scratch_dir.h"

namespace ordavex {

// A scratch working folder with a shipped scenario and the shipped settings, m and q replaced.
class ScenarioFolder {
 public:
  // scenario: the text of "data1.txt"; empty for the shipped scenario 1.
  ScenarioFolder(int m, int q, int bisectionLimit, const std::string& scenario = {}) {
    const std::filesystem::path& dir = scratch_.Path();
    const std::filesystem::path data = ORDAVEX_DATA_DIR;
    if (scenario.empty()) {
      std::filesystem::copy_file(data / "data1.txt", dir / "data1.txt");
    } else {
      std::ofstream(dir / "data1.txt") << scenario;
    }
    ObserverSettings s = ReadObserverSettings((data / "observer.txt").string());
    if (m > 0) {
      s.m = m;
      s.q = q;
    }
    if (bisectionLimit >= 0)
      s.bisectionLimit = bisectionLimit;
    std::ofstream out(dir / "observer.txt");
    out.precision(17);
    out << s.m << '\n' << s.q << '\n' << s.reserved << '\n' << s.bisectionLimit << '\n';
    for (double b : s.initialBounds)
      out << b << '\n';
  }

 private:
  testing::ScratchDir scratch_;
};

}  // namespace ordavex
