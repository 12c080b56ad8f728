#pragma once

#include <stdexcept>
#include <string>

namespace ordavex {

// A library of the program's own that could not be loaded, or lacks its entry point.
class ModuleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The folder of the program's libraries: ORDAVEX_MODULE_DIR, relative to the folder the running
// program lies in (bin/../lib/ordavex, as installed, and the same in the build folder).
std::string ModuleFolder();

// Loads "<name>.so" from ModuleFolder() and returns the address of its function `entry`. What
// the program needs only for some commands (the GUI toolkit's pictures, MPI) lies in such
// libraries, so that the other commands start without mapping it. A library stays loaded until
// the program ends; loading it again returns the same entry. `global` makes its symbols visible
// to the libraries it loads in turn (MPI's components need that). Throws ModuleError naming the
// file and the system's reason.
void* LoadModuleEntry(const std::string& name, const char* entry, bool global = false);

}  // namespace ordavex
