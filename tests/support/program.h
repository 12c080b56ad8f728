#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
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

// A program started without a shell (so that it gets SIGINT as a terminal would give it), in the
// working directory of the test, its standard output and error both in the file "out.txt" there.
// Killed and reaped when the object goes, if it still runs.
class StartedProgram {
 public:
  explicit StartedProgram(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& a : arguments) {
      argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      const int out = ::open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(out, STDOUT_FILENO);
      ::dup2(out, STDERR_FILENO);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
  }
  ~StartedProgram() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  // Waits until `ready` holds; false when the program ended first or `limit` passed.
  bool WaitFor(const std::function<bool()>& ready, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
      if (Ended() || std::chrono::steady_clock::now() > deadline) {
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  void Signal(int signal) const { ::kill(pid_, signal); }
  // Sends `signal` once `after` has passed, then waits as Wait does.
  std::optional<int> SignalAfter(std::chrono::milliseconds after, int signal,
                                 std::chrono::milliseconds limit) {
    std::this_thread::sleep_for(after);
    Signal(signal);
    return Wait(limit);
  }
  // Waits at most `limit` for the program to end; its exit code, -1 when a signal ended it, or
  // nothing when it still runs.
  std::optional<int> Wait(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!Ended()) {
      if (std::chrono::steady_clock::now() > deadline) {
        return std::nullopt;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return WIFEXITED(*status_) ? WEXITSTATUS(*status_) : -1;
  }
  static std::string Output() { return ScratchDir::Read("out.txt"); }

 private:
  bool Ended() {
    if (status_) {
      return true;
    }
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = status;
    }
    return status_.has_value();
  }

  pid_t pid_ = -1;
  std::optional<int> status_;
};

}  // namespace ordavex::testing
