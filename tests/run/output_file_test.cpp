// Output files notice every failure: at opening, at writing (a full file system) and at closing,
// with the system's reason.
#include "run/output_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>

#include "tests/support/scratch_dir.h"

namespace ordavex {
namespace {

using ::testing::HasSubstr;
using testing::ScratchDir;

namespace fs = std::filesystem;

// A path longer than the system takes, through folders that do not exist.
std::string PathLongerThanPathMax() {
  std::string path = "deep";
  while (path.size() <= PATH_MAX) {
    path += "/" + std::string(200, 'd');
  }
  return path + "/out.txt";
}

struct FailureCase {
  const char* name;
  std::string path;
  // Writes enough to pass the stream's buffer, so that a full disk shows before the close.
  bool large;
  const char* reason;
};

void PrintTo(const FailureCase& row, std::ostream* os) {
  *os << row.name;
}

class OutputFileFailure : public ::testing::TestWithParam<FailureCase> {
 protected:
  OutputFileFailure() { dir_.Write("file", "a regular file\n"); }
  ScratchDir dir_;
};

TEST_P(OutputFileFailure, IsKeptWithTheSystemsReasonAndStopsTheWrites) {
  const FailureCase& c = GetParam();
  OutputFile out;
  if (out.Open(c.path)) {
    out << std::string(c.large ? 100000 : 10, 'x') << '\n';
    out << "more\n";
    EXPECT_FALSE(out.Close());
  }
  EXPECT_EQ(out.Error(), c.reason);
  EXPECT_FALSE(out.good());
  EXPECT_FALSE(out.Close());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputFileFailure,
    ::testing::Values(
        FailureCase{"FullDiskAtTheClose", "/dev/full", false, "No space left on device"},
        FailureCase{"FullDiskWhileWriting", "/dev/full", true, "No space left on device"},
        FailureCase{"ThroughARegularFile", "file/child", false, "Not a directory"},
        FailureCase{"AFolder", ".", false, "Is a directory"},
        FailureCase{"MissingFolder", "missing/out.txt", false, "No such file or directory"},
        FailureCase{"LongerThanPathMax", PathLongerThanPathMax(), false, "File name too long"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(OutputFile, ReadOnlyFolderRefusesTheFile) {
  if (::geteuid() == 0) {
    GTEST_SKIP() << "root writes into a read-only folder; the other cases stand for it";
  }
  ScratchDir dir;
  fs::create_directory("locked");
  fs::permissions("locked", fs::perms::owner_read | fs::perms::owner_exec);
  OutputFile out;
  EXPECT_FALSE(out.Open("locked/out.txt"));
  EXPECT_EQ(out.Error(), "Permission denied");
  fs::permissions("locked", fs::perms::owner_all);
}

TEST(OutputFile, WritesTruncatesAndAppends) {
  ScratchDir dir;
  dir.Write("out.txt", "old text that is longer\n");
  OutputFile out;
  ASSERT_TRUE(out.Open("out.txt"));
  out << "k = " << 3 << '\n' << "t = " << 0.30000000000000004 << '\n';
  ASSERT_TRUE(out.Flush());
  // Flushed: another reader sees the lines while the file stays open.
  EXPECT_EQ(ScratchDir::Read("out.txt"), "k = 3\nt = 0.3\n");
  ASSERT_TRUE(out.Close());
  EXPECT_EQ(out.Error(), "");

  ASSERT_TRUE(out.Open("out.txt", OutputFile::Mode::kAppend));
  out << std::string(20000, 'y');
  ASSERT_TRUE(out.Close());
  EXPECT_EQ(ScratchDir::Read("out.txt"), "k = 3\nt = 0.3\n" + std::string(20000, 'y'));
}

TEST(ReplaceFile, WritesTheWholeFileOrLeavesNoTemporary) {
  ScratchDir dir;
  ReplaceFile("runs.csv", "a,b\n1,2\n");
  EXPECT_EQ(ScratchDir::Read("runs.csv"), "a,b\n1,2\n");
  EXPECT_FALSE(fs::exists("runs.csv.tmp"));

  // The temporary on a full file system: the file is kept as it was and the temporary goes.
  fs::create_symlink("/dev/full", "runs.csv.tmp");
  try {
    ReplaceFile("runs.csv", "a,b\n3,4\n");
    FAIL() << "a write to a full disk went through";
  } catch (const OutputError& e) {
    EXPECT_THAT(e.what(), HasSubstr("cannot write \"runs.csv.tmp\": No space left on device"));
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status("runs.csv.tmp")));
  EXPECT_EQ(ScratchDir::Read("runs.csv"), "a,b\n1,2\n");

  // A rename onto a folder fails after the temporary is written: it goes too.
  fs::create_directory("folder");
  fs::create_directory("folder/inside");
  EXPECT_THROW(ReplaceFile("folder", "x"), OutputError);
  EXPECT_FALSE(fs::exists("folder.tmp"));
}

}  // namespace
}  // namespace ordavex
