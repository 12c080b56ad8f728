#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/program.h"
#include "tests/support/scratch_dir.h"

namespace ordavex {
namespace {

using ::testing::HasSubstr;
using testing::ProgramResult;
using testing::RunProgram;
using testing::ScratchDir;
using ::testing::StartsWith;
using testing::WithoutDisplay;

// The window program on a machine without a display: what it prints and how it ends.
struct NoDisplayCase {
  std::string name;
  std::string environment;  // set before the program, as VAR=value
  std::string args;
  int exitCode;
  std::string out;  // what the standard output starts with
  std::string err;  // what the one line of the error stream holds; empty: no line
};

// The window program's command line with `args`, in an environment without a display.
std::string WindowCommand(const std::string& environment, const std::string& args) {
  std::string command = environment;
  command += " '";
  command += ORDAVEX_WINDOW;
  command += "' ";
  command += args;
  return WithoutDisplay(command);
}

inline void PrintTo(const NoDisplayCase& row, std::ostream* os) {
  *os << row.name;
}

class WindowWithoutDisplayTable : public ::testing::TestWithParam<NoDisplayCase> {
 protected:
  ScratchDir dir;
};

TEST_P(WindowWithoutDisplayTable, AnswersOrSaysSoInOneLine) {
  const NoDisplayCase& c = GetParam();
  const ProgramResult r = RunProgram(dir, WindowCommand(c.environment, c.args));
  EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
  EXPECT_THAT(r.out, StartsWith(c.out));
  if (c.err.empty()) {
    EXPECT_EQ(r.err, "");
  } else {
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_THAT(r.err, HasSubstr(c.err));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowWithoutDisplayTable,
    ::testing::Values(
        NoDisplayCase{"Help", "", "--help", 0, "Usage: ordavex [options]\n", ""},
        NoDisplayCase{"HelpBesideThreads", "", "--threads 2 -h", 0, "Usage: ordavex", ""},
        NoDisplayCase{"Version", "", "--version", 0, "ordavex ", ""},
        NoDisplayCase{"BadThreads", "", "--threads two", 2, "", "--threads must be a whole number"},
        NoDisplayCase{"Start", "", "", 1, "", "ordavex: no display (DISPLAY is not set)"},
        NoDisplayCase{"StartWithThreads", "", "--threads 2", 1, "", "no display"},
        NoDisplayCase{"DisplayNotThere", "DISPLAY=:987", "", 1, "",
                      "ordavex: no display (cannot connect to the display \":987\")"},
        NoDisplayCase{"PlatformNotThere", "QT_QPA_PLATFORM=nowhere", "", 1, "",
                      "the Qt platform \"nowhere\" did not start"}),
    [](const auto& row) { return row.param.name; });

TEST(WindowHelp, ListsTheOptionsAndTheFilesItWorksOn) {
  ScratchDir dir;
  const ProgramResult r = RunProgram(dir, WindowCommand("", "--help"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const char* text :
       {"--threads <N>", "--version", "--help", "\"observer.txt\"", "\"info.txt\""}) {
    EXPECT_THAT(r.out, HasSubstr(text));
  }
}

}  // namespace
}  // namespace ordavex
