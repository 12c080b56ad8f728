#include "version/version.h"

namespace ordavex {

std::string_view ProjectVersion() {
  return ORDAVEX_VERSION;
}

std::string VersionLine(std::string_view program) {
  std::string line(program);
  line += ' ';
  line += ProjectVersion();
  line += " (commit ";
  line += BuildCommit();
  line += ')';
  return line;
}

}  // namespace ordavex
