#pragma once

#include <stdexcept>
#include <string>

namespace ordavex {

// A settings or scenario file that cannot be used: the message names the file, the line (when
// there is one) and what is wrong, as "file:line: what".
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace ordavex
