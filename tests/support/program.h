#pragma once

#include <sys/wait.h>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/scratch_dir.h"

namespace ordavex::testing {

// What a program run printed and how it ended.
struct ProgramResult {
  int exitCode;  // -1 when it did not exit normally (a signal, an abort)
  std::string out;
  std::string err;
};

// Runs a shell command line with the working directory `dir`, its standard output and error
// captured apart (in files of `dir`).
inline ProgramResult RunProgram(const ScratchDir& dir, const std::string& commandLine) {
  const std::filesystem::path out = dir.Path() / "program-out.txt";
  const std::filesystem::path err = dir.Path() / "program-err.txt";
  const std::string command = "cd '" + dir.Path().string() + "' && " + commandLine + " >'" +
                              out.string() + "' 2>'" + err.string() + "'";
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ScratchDir::Read(out),
          ScratchDir::Read(err)};
}

// The same command line in an environment without a display: no X or Wayland display and no Qt
// platform chosen.
inline std::string WithoutDisplay(const std::string& commandLine) {
  return "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + commandLine;
}

}  // namespace ordavex::testing
