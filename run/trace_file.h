// A trace CSV written by `ordavex-cli run --trace` (either model), read back as a run the
// analysis view can lay over another: the bounds of each component, the truth and bk.
#pragma once

#include <istream>
#include <string>

#include "run/run_description.h"

namespace ordavex {

// Throws InputError naming the file and the line: a missing file, a header without k, t and the
// x and y bounds, a row of another number of cells, a cell that is not a number.
RunDescription ReadTraceFile(const std::string& fileName);
RunDescription ReadTraceFile(std::istream& in, const std::string& fileName);

}  // namespace ordavex
