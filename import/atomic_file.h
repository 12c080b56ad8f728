#pragma once

#include <string>
#include <string_view>

namespace ordavex {

// Writes `text` to `path` so that the path holds either what it held before or the whole new
// text, never a part: the text goes to a temporary file beside the target, which is flushed to
// the disk and then renamed over it. The new file gets the usual permissions (0666 less the
// umask). Throws std::runtime_error naming the file and the reason when it cannot be written; the
// temporary file is removed then.
void WriteFileAtomically(const std::string& path, std::string_view text);

}  // namespace ordavex
