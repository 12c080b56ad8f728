#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/support/program.h"
#include "tests/support/scratch_dir.h"

namespace ordavex {
namespace {

using ::testing::EndsWith;
using testing::ProgramResult;
using testing::RunProgram;
using testing::ScratchDir;
using ::testing::StartsWith;
using testing::WithoutDisplay;

const std::string kGit = ORDAVEX_GIT;

// Runs git in `repo` (quietly, as a made-up committer); returns its standard output.
std::string Git(const ScratchDir& dir, const std::string& repo, const std::string& args) {
  const ProgramResult r =
      RunProgram(dir, "'" + kGit + "' -C '" + repo +
                          "' -c user.name=Test -c user.email=test@example.org " + args);
  EXPECT_EQ(r.exitCode, 0) << "git " << args << ": " << r.err;
  return r.out.substr(0, r.out.find('\n'));
}

class BuildCommitScriptTest : public ::testing::Test {
 protected:
  // The commit the script writes for a source at `source`, with `git` as the git program.
  std::string Commit(const std::string& source, const std::string& git = kGit) const {
    const ProgramResult r =
        RunProgram(dir, std::string("'") + ORDAVEX_CMAKE + "' -DSOURCE_DIR='" + source +
                            "' -DGIT='" + git + "' -DOUTPUT='" + Output().string() + "' -P '" +
                            ORDAVEX_SOURCE_DIR + "/version/write_build_commit.cmake'");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string text = ScratchDir::Read(Output());
    const std::string mark = "return \"";
    const std::size_t from = text.find(mark);
    const std::size_t to = from == std::string::npos ? from : text.find('"', from + mark.size());
    return to == std::string::npos ? "(no commit in: " + text + ")"
                                   : text.substr(from + mark.size(), to - from - mark.size());
  }
  std::filesystem::path Output() const { return dir.Path() / "build_commit.cpp"; }

  // A checkout at `name` with one commit of one file; returns the commit's full hash.
  std::string MakeCheckout(const std::string& name) const {
    std::filesystem::create_directories(dir.Path() / name / "sub");
    dir.Write(name + "/sub/file.txt", "one\n");
    Git(dir, name, "init -q");
    Git(dir, name, "add sub/file.txt");
    Git(dir, name, "commit -q -m one");
    return Git(dir, name, "rev-parse HEAD");
  }

  ScratchDir dir;
};

TEST_F(BuildCommitScriptTest, CheckoutGivesItsCommitAndDirtyWhenChanged) {
  const std::string head = MakeCheckout("repo");
  EXPECT_EQ(Commit((dir.Path() / "repo").string()), head.substr(0, 12));
  dir.Write("repo/sub/file.txt", "two\n");
  EXPECT_EQ(Commit((dir.Path() / "repo").string()), head.substr(0, 12) + "-dirty");
  // A file git does not track leaves the build clean.
  dir.Write("repo/sub/file.txt", "one\n");
  dir.Write("repo/untracked.txt", "x\n");
  EXPECT_EQ(Commit((dir.Path() / "repo").string()), head.substr(0, 12));
}

TEST_F(BuildCommitScriptTest, NoCheckoutGivesNoCommit) {
  MakeCheckout("repo");
  std::filesystem::create_directories(dir.Path() / "plain");
  std::filesystem::create_directories(dir.Path() / "fresh");
  Git(dir, "fresh", "init -q");
  // A source tree unpacked inside another checkout, a checkout without a commit, a plain folder
  // (an unpacked source package), no git program (as find_package leaves it when git is missing).
  EXPECT_EQ(Commit((dir.Path() / "repo" / "sub").string()), "");
  EXPECT_EQ(Commit((dir.Path() / "fresh").string()), "");
  EXPECT_EQ(Commit((dir.Path() / "plain").string()), "");
  EXPECT_EQ(Commit((dir.Path() / "repo").string(), ""), "");
  EXPECT_EQ(Commit((dir.Path() / "repo").string(), "GIT_EXECUTABLE-NOTFOUND"), "");
}

TEST_F(BuildCommitScriptTest, SameCommitLeavesTheFileUntouchedSoNothingIsRebuilt) {
  const std::string head = MakeCheckout("repo");
  const std::string source = (dir.Path() / "repo").string();
  ASSERT_EQ(Commit(source), head.substr(0, 12));
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
  std::filesystem::last_write_time(Output(), old);
  ASSERT_EQ(Commit(source), head.substr(0, 12));
  EXPECT_EQ(std::filesystem::last_write_time(Output()), old);

  dir.Write("repo/sub/file.txt", "two\n");
  Git(dir, "repo", "commit -q -a -m two");
  const std::string next = Git(dir, "repo", "rev-parse HEAD");
  EXPECT_EQ(Commit(source), next.substr(0, 12));
  EXPECT_NE(std::filesystem::last_write_time(Output()), old);
}

struct ProgramCase {
  std::string name;
  std::string program;
  std::string shownName;
};

inline void PrintTo(const ProgramCase& row, std::ostream* os) {
  *os << row.name;
}

class VersionOptionTable : public ::testing::TestWithParam<ProgramCase> {
 protected:
  ScratchDir dir;
};

// Both programs answer --version, the window's without a display, with the project version and
// the commit of the source they were built from, or "no commit" when it was not a git checkout.
TEST_P(VersionOptionTable, PrintsTheVersionAndTheCommitOfTheSource) {
  const ProgramResult r = RunProgram(dir, WithoutDisplay("'" + GetParam().program + "' --version"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string name = GetParam().shownName + " " + ORDAVEX_VERSION;
  const std::filesystem::path source = ORDAVEX_SOURCE_DIR;
  if (!std::filesystem::exists(source / ".git")) {
    EXPECT_EQ(r.out, name + " (no commit)\n");
    return;
  }
  const std::string prefix = name + " (commit ";
  ASSERT_THAT(r.out, StartsWith(prefix));
  ASSERT_THAT(r.out, EndsWith(")\n"));
  const std::string commit = r.out.substr(prefix.size(), r.out.size() - prefix.size() - 2);
  const std::string hash = commit.substr(0, commit.find('-'));
  EXPECT_TRUE(hash.size() == 12 &&
              hash.find_first_not_of("0123456789abcdef") == std::string::npos &&
              (commit == hash || commit == hash + "-dirty"))
      << r.out;
  const ProgramResult head =
      RunProgram(dir, "'" + kGit + "' -C '" + source.string() + "' rev-parse HEAD");
  ASSERT_EQ(head.exitCode, 0) << head.err;
  EXPECT_EQ(hash, head.out.substr(0, 12)) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Programs, VersionOptionTable,
                         ::testing::Values(ProgramCase{"Cli", ORDAVEX_CLI, "ordavex-cli"},
                                           ProgramCase{"Window", ORDAVEX_WINDOW, "ordavex"}),
                         [](const auto& row) { return row.param.name; });

}  // namespace
}  // namespace ordavex
