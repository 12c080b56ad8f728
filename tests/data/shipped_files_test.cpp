// The shipped files are what the documented command makes, and the settings suit the tracks.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <sstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <CLI/CLI.hpp>

#include "run/scenario_data.h"
#include "cli/generate_command.h"
#include "generator/generator.h"
#include "observer/observer.h"
#include "tests/data/shipped_data.h"
#include "tests/support/scratch_dir.h"

namespace ordavex {
namespace {

using testing::ReadShippedFile;
using testing::ScenarioFileName;
using testing::ScratchDir;
using testing::ShippedFile;
using ::testing::StartsWith;

// Where two texts part, as "line N: <a> / <b>", so that a failure does not print whole files.
std::string FirstDifference(const std::string& a, const std::string& b) {
  std::istringstream inA(a);
  std::istringstream inB(b);
  std::string lineA;
  std::string lineB;
  for (int n = 1;; ++n) {
    const bool moreA = static_cast<bool>(std::getline(inA, lineA));
    const bool moreB = static_cast<bool>(std::getline(inB, lineB));
    if (!moreA && !moreB) {
      return a == b ? "no difference" : "a difference in the line ends";
    }
    if (moreA != moreB || lineA != lineB) {
      return "line " + std::to_string(n) + ": \"" + (moreA ? lineA : "<end>") + "\" / \"" +
             (moreB ? lineB : "<end>") + "\"";
    }
  }
}

// The generator's arguments as a file's header gives them: the "% made by:" line and its
// continuation lines joined, without the program name and the output file.
std::string HeaderCommand(const std::string& text) {
  const std::string first = "% made by: ordavex-cli ";
  const std::string continuation = "%   ";
  const std::string lineBreak = " \\";
  const std::string output = " --output FILE";
  std::istringstream in(text);
  std::string line;
  std::string command;
  while (command.empty() && std::getline(in, line)) {
    if (line.starts_with(first)) {
      command = line.substr(first.size());
    }
  }
  while (command.ends_with(lineBreak)) {
    command.resize(command.size() - lineBreak.size());
    if (!std::getline(in, line) || !line.starts_with(continuation)) {
      ADD_FAILURE() << "the command line breaks off after \"" << command << "\"";
      return command;
    }
    command += " " + line.substr(continuation.size());
  }
  if (!command.ends_with(output)) {
    ADD_FAILURE() << "no output placeholder at the end of \"" << command << "\"";
    return command;
  }
  command.resize(command.size() - output.size());
  return command;
}

class ShippedScenario : public ::testing::TestWithParam<int> {};

// Anyone can remake a shipped file from its own header, and the header says which scenario it is.
TEST_P(ShippedScenario, HeaderCommandRemakesTheFileByteForByte) {
  const std::string shipped = ReadShippedFile(ScenarioFileName(GetParam()));
  const std::string command = HeaderCommand(shipped);
  ASSERT_THAT(command, StartsWith("generate "));
  CLI::App app("ordavex-cli");
  GenerateCommandOptions options;
  AddGenerateCommand(app, options);
  app.parse(command, false);
  ASSERT_EQ(ValidateOptions(options), std::nullopt);

  const std::string remade = GenerateScenario(options);
  EXPECT_TRUE(remade == shipped) << FirstDifference(remade, shipped);
  ASSERT_FALSE(options.notes.empty());
  EXPECT_THAT(options.notes.front(), StartsWith("Scenario " + std::to_string(GetParam()) + ","));
  EXPECT_EQ(options.dt, 0.1);
  EXPECT_GE(options.steps, 300);
  EXPECT_LE(options.steps, 1000);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ShippedScenario, ::testing::Values(1, 2, 3),
                         [](const auto& row) { return "Scenario" + std::to_string(row.param); });

// The one documented command writes exactly the shipped files, settings included.
TEST(ShippedFiles, AreWhatMakeDataWrites) {
  ScratchDir scratch;
  const std::filesystem::path out = scratch.Path() / "out";
  const std::filesystem::path log = scratch.Path() / "make-data.log";
  const std::string script = std::string(ORDAVEX_SOURCE_DIR) + "/scripts/make-data.sh";
  const std::string command = "bash '" + script + "' '" + ORDAVEX_CLI + "' --out '" + out.string() +
                              "' >'" + log.string() + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << ScratchDir::Read(log);

  const std::string names[] = {"data1.txt", "data2.txt", "data3.txt", "observer.txt"};
  for (const std::string& name : names) {
    const std::string made = ScratchDir::Read(out / name);
    EXPECT_FALSE(made.empty()) << name;
    EXPECT_TRUE(made == ReadShippedFile(name)) << name << " differs from what the script writes, "
                                               << FirstDifference(made, ReadShippedFile(name));
  }
  int written = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(out)) {
    ++written;
  }
  EXPECT_EQ(written, 4);
}

// The prediction is clipped to the prior box in x, y and speed, so the prior must hold every
// true state of every scenario; the heading range must hold one representative of the heading
// at the first estimate (step m) and no second one.
TEST(ShippedSettings, PriorBoxHoldsEveryShippedTrack) {
  const ObserverSettings settings = ReadObserverSettings(ShippedFile("observer.txt").string());
  const auto& b = settings.initialBounds;
  const auto inside = [](double v, double bound1, double bound2) {
    return std::fmin(bound1, bound2) <= v && v <= std::fmax(bound1, bound2);
  };
  EXPECT_LT(std::fabs(b[5] - b[4]), 2.0 * std::numbers::pi);
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(ScenarioFileName(n));
    const ScenarioData data = ReadScenarioFile(ShippedFile(ScenarioFileName(n)).string());
    ASSERT_GT(data.recordCount, settings.m);
    int outside = 0;
    for (std::size_t r = 0; r < static_cast<std::size_t>(data.recordCount); ++r) {
      if (!inside(data.posX[r], b[0], b[1]) || !inside(data.posY[r], b[2], b[3]) ||
          !inside(data.trueSpeed[r], b[6], b[7])) {
        ++outside;
      }
    }
    EXPECT_EQ(outside, 0);
    EXPECT_TRUE(inside(data.trueHeading[static_cast<std::size_t>(settings.m)], b[4], b[5]));
  }
}

}  // namespace
}  // namespace ordavex
