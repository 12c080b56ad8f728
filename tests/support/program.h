#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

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

// A program interrupted while it writes: whether it was still running when the file it writes
// first held something, its wait status, and what it printed (both streams).
struct InterruptedProgram {
  bool stillRunning = false;
  int status = 0;
  std::string output;
};

// Starts `program` with `args` in the working directory, its standard output and error going to
// "out.txt" there, waits (up to two minutes) until `file` holds something, sends the program
// `signal` and waits for it to end.
inline InterruptedProgram InterruptOnceWritten(const std::string& program,
                                               const std::vector<std::string>& args,
                                               const std::filesystem::path& file, int signal) {
  namespace fs = std::filesystem;
  InterruptedProgram result;
  const pid_t pid = ::fork();
  if (pid < 0) {
    return result;
  }
  if (pid == 0) {
    const int out = ::open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) {
      argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  std::error_code ec;
  result.stillRunning = true;
  while (!(fs::exists(file, ec) && fs::file_size(file, ec) > 0) &&
         std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(pid, &result.status, WNOHANG) == pid) {
      result.stillRunning = false;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (result.stillRunning) {
    ::kill(pid, signal);
    ::waitpid(pid, &result.status, 0);
  }
  result.output = ScratchDir::Read(fs::current_path() / "out.txt");
  return result;
}

}  // namespace ordavex::testing
