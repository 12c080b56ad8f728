// The campaign command under mpirun: three processes give the files of one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "tests/support/campaign_files.h"
#include "tests/support/program.h"
#include "tests/support/scratch_dir.h"

namespace ordavex {
namespace {

using ::testing::HasSubstr;
using testing::ProgramResult;
using testing::RunProgram;
using testing::ScratchDir;

namespace fs = std::filesystem;

const std::string kCampaign =
    std::string(ORDAVEX_CLI) +
    " campaign --shape loop,zigzag --steps 150 --outlier-rate 0.1,0.25 --seeds 1-4 --no-plots "
    "--out c";

// Open MPI refuses to run as root without being told, and three processes may need more slots
// than the machine has.
std::vector<std::string> MpirunWords(int processes) {
  std::vector<std::string> words{ORDAVEX_MPIEXEC, "--oversubscribe", "-n",
                                 std::to_string(processes)};
  if (::geteuid() == 0) {
    words.push_back("--allow-run-as-root");
  }
  return words;
}

// Shared-memory copies between processes need no ptrace rights this way. Under the leak checker,
// Open MPI's own memory at exit is not ours to free and comes from plugins unloaded by then, which
// no suppression can name: the campaign's code is leak-checked by the single-process tests, which
// run all of it but the MPI adapter.
constexpr const char* kMpiEnvironment =
    "ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\" "
    "OMPI_MCA_btl_vader_single_copy_mechanism=none ";

std::string Mpirun(int processes) {
  std::string line = kMpiEnvironment;
  for (const std::string& word : MpirunWords(processes)) {
    line += word + " ";
  }
  return line;
}

// The same campaign in one process (in `one`) and, by a test, in three (in `three`, the working
// directory).
class CampaignUnderMpi : public ::testing::Test {
 protected:
  CampaignUnderMpi() {
    for (const ScratchDir* dir : {&one, &three}) {
      dir->Write("observer.txt",
                 ScratchDir::Read(fs::path(ORDAVEX_SOURCE_DIR) / "data/observer.txt"));
    }
    const ProgramResult single = RunProgram(one, kCampaign + " --jobs 2");
    EXPECT_EQ(single.exitCode, 0) << single.err;
  }

  ScratchDir one;
  ScratchDir three;
};

TEST_F(CampaignUnderMpi, ThreeProcessesWriteTheFilesOfOne) {
  const ProgramResult spread = RunProgram(three, Mpirun(3) + kCampaign + " --jobs 1");
  ASSERT_EQ(spread.exitCode, 0) << spread.err;
  EXPECT_THAT(spread.out, HasSubstr("16 runs (4 combinations x 4 seeds), 3 processes"));
  for (const char* file : {"runs.csv", "summary.csv", "campaign.ini"}) {
    EXPECT_EQ(ScratchDir::Read(three.Path() / "c" / file),
              ScratchDir::Read(one.Path() / "c" / file))
        << file;
  }
  // Only rank 0 writes, but the other ranks made runs too.
  const std::string timings = ScratchDir::Read(three.Path() / "c/timings.csv");
  EXPECT_THAT(timings, ::testing::ContainsRegex(",[12]\n"));
  EXPECT_FALSE(fs::exists(three.Path() / "c/c"));
}

// The landmark model's campaign too, over generated scenarios and over scenario files.
TEST(LandmarkCampaignUnderMpi, ThreeProcessesWriteTheFilesOfOne) {
  const std::string settings =
      ScratchDir::Read(fs::path(ORDAVEX_SOURCE_DIR) / "data/landmarks.txt");
  const std::string cli = ORDAVEX_CLI;
  for (const std::string campaign :
       {" campaign --model landmarks --duration 20 --outlier-rate 0.05,0.2 --seeds 1-4",
        " campaign --scenarios r1.txt,r2.txt --m 10,20 --bound-scale 1,2"}) {
    SCOPED_TRACE(campaign);
    ScratchDir one;
    ScratchDir three;
    for (const ScratchDir* dir : {&one, &three}) {
      dir->Write("landmarks.txt", settings);
      for (const char* seed : {"1", "2"}) {
        const ProgramResult made =
            RunProgram(*dir, cli + " generate --model landmarks --duration 20 --seed " + seed +
                                 " --output r" + seed + ".txt");
        ASSERT_EQ(made.exitCode, 0) << made.err;
      }
    }
    const std::string command = cli + campaign + " --no-plots --out c";
    const ProgramResult single = RunProgram(one, command + " --jobs 2");
    ASSERT_EQ(single.exitCode, 0) << single.err;
    const ProgramResult spread = RunProgram(three, Mpirun(3) + command + " --jobs 1");
    ASSERT_EQ(spread.exitCode, 0) << spread.err;
    EXPECT_THAT(spread.out, HasSubstr("campaign: 8 runs ("));
    EXPECT_THAT(spread.out, HasSubstr("3 processes"));
    for (const char* file : {"runs.csv", "summary.csv", "campaign.ini"}) {
      EXPECT_EQ(ScratchDir::Read(three.Path() / "c" / file),
                ScratchDir::Read(one.Path() / "c" / file))
          << file;
    }
  }
}

// The processes mpirun started (on one machine, its children).
std::vector<pid_t> Ranks(pid_t mpirun) {
  std::vector<pid_t> ranks;
  std::ifstream children("/proc/" + std::to_string(mpirun) + "/task/" + std::to_string(mpirun) +
                         "/children");
  for (pid_t pid = 0; children >> pid;) {
    ranks.push_back(pid);
  }
  return ranks;
}

std::vector<std::string> RowsOf(const fs::path& file) {
  std::vector<std::string> rows;
  std::istringstream in(ScratchDir::Read(file));
  for (std::string line; std::getline(in, line);) {
    rows.push_back(line);
  }
  return rows;
}

// Slurm's scancel, and mpirun when it is told to stop, send SIGTERM to every process: the
// campaign keeps its finished runs and every process, so the launcher, says SIGTERM. (mpirun
// told to stop ends with a status of its own, 1, whatever its processes say.)
TEST_F(CampaignUnderMpi, SigtermToEveryProcessKeepsTheRunsAndGives143) {
  // Started without a shell, in the folder `three` (the working directory of the test), with the
  // environment of kMpiEnvironment.
  ::setenv("OMPI_MCA_btl_vader_single_copy_mechanism", "none", 1);
  const char* asan = std::getenv("ASAN_OPTIONS");
  ::setenv("ASAN_OPTIONS", (std::string(asan != nullptr ? asan : "") + ":detect_leaks=0").c_str(),
           1);
  std::vector<std::string> arguments = MpirunWords(3);
  std::istringstream words(kCampaign + " --jobs 1");
  for (std::string word; words >> word;) {
    arguments.push_back(word);
  }
  testing::StartedProgram mpirun(arguments);
  ASSERT_TRUE(mpirun.Started());
  ASSERT_TRUE(
      mpirun.WaitFor([&] { return testing::LineCount(three.Path() / "c/journal.csv") >= 4; },
                     std::chrono::seconds(120)))
      << testing::StartedProgram::Output();
  const std::vector<pid_t> ranks = Ranks(mpirun.Pid());
  ASSERT_EQ(ranks.size(), 3u);
  for (pid_t rank : ranks) {
    ::kill(rank, SIGTERM);
  }
  const std::optional<int> code = mpirun.Wait(std::chrono::seconds(60));
  const std::string out = testing::StartedProgram::Output();
  ASSERT_TRUE(code.has_value()) << out;
  EXPECT_EQ(*code, 143) << out;
  EXPECT_THAT(out, HasSubstr("campaign: interrupted after"));
  // runs.csv holds some of the rows of the whole campaign, in their order (the processes finish
  // runs in any order, so not only the first ones).
  const std::string full = ScratchDir::Read(one.Path() / "c/runs.csv");
  const std::vector<std::string> partialRows = RowsOf(three.Path() / "c/runs.csv");
  const std::vector<std::string> fullRows = RowsOf(one.Path() / "c/runs.csv");
  EXPECT_LT(partialRows.size(), fullRows.size());
  EXPECT_TRUE(std::includes(fullRows.begin(), fullRows.end(), partialRows.begin(),
                            partialRows.end(), [&](const std::string& a, const std::string& b) {
                              return std::find(fullRows.begin(), fullRows.end(), a) <
                                     std::find(fullRows.begin(), fullRows.end(), b);
                            }));

  const ProgramResult resumed = RunProgram(three, Mpirun(3) + kCampaign + " --jobs 1");
  ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
  EXPECT_EQ(ScratchDir::Read(three.Path() / "c/runs.csv"), full);
}

}  // namespace
}  // namespace ordavex
