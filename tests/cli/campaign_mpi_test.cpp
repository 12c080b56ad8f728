// The campaign command under mpirun: three processes give the files of one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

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

std::string Mpirun(int processes) {
  // Open MPI refuses to run as root without being told, and three processes may need more
  // slots than the machine has; shared-memory copies between processes need no ptrace rights.
  // Under the leak checker, Open MPI's own memory at exit is not ours to free and comes from
  // plugins unloaded by then, which no suppression can name: the campaign's code is leak-checked
  // by the single-process tests, which run all of it but the MPI adapter.
  std::string line =
      "ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\" "
      "OMPI_MCA_btl_vader_single_copy_mechanism=none " +
      std::string(ORDAVEX_MPIEXEC) + " --oversubscribe -n " + std::to_string(processes);
  if (::geteuid() == 0) {
    line += " --allow-run-as-root";
  }
  return line + " ";
}

TEST(CampaignUnderMpi, ThreeProcessesWriteTheFilesOfOne) {
  ScratchDir one;
  ScratchDir three;
  for (const ScratchDir* dir : {&one, &three}) {
    dir->Write("observer.txt",
               ScratchDir::Read(fs::path(ORDAVEX_SOURCE_DIR) / "data/observer.txt"));
  }
  const ProgramResult single = RunProgram(one, kCampaign + " --jobs 2");
  ASSERT_EQ(single.exitCode, 0) << single.err;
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

}  // namespace
}  // namespace ordavex
