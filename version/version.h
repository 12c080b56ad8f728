#pragma once

#include <string>
#include <string_view>

namespace ordavex {

// The project version of this build, "major.minor.patch".
std::string_view ProjectVersion();

// The git commit this build was made from: 12 hex digits, with "-dirty" when tracked files
// differed from it; empty when the source was not a git checkout (an unpacked source package).
std::string_view BuildCommit();

// The answer of `program --version`: "<program> <version> (commit <commit>)", or
// "<program> <version> (no commit)" for a build from outside a git checkout.
std::string VersionLine(std::string_view program);

}  // namespace ordavex
