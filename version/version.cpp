#include "version/version.h"

namespace ordavex {

std::string_view ProjectVersion() {
  return ORDAVEX_VERSION;
}

std::string VersionLine(std::string_view program) {
  std::string line(program);
  line += ' ';
  line += ProjectVersion();
  const std::string_view commit = BuildCommit();
  if (commit.empty()) {
    line += " (no commit)";
  } else {
    line += " (commit ";
    line += commit;
    line += ')';
  }
  return line;
}

}  // namespace ordavex
