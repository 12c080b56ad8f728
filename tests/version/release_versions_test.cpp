#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <string>

#include "tests/support/program.h"
#include "tests/support/scratch_dir.h"

namespace ordavex {
namespace {

using testing::ProgramResult;
using testing::RunProgram;
using testing::ScratchDir;
using testing::WithoutDisplay;

const std::filesystem::path kSource = ORDAVEX_SOURCE_DIR;
const std::filesystem::path kManPages = ORDAVEX_MAN_DIR;

// Group `group` of the first line of `text` that `pattern` matches whole; empty when none does.
std::string FirstLineMatch(const std::string& text, const std::string& pattern, int group = 1) {
  const std::regex re(pattern);
  std::istringstream lines(text);
  std::smatch m;
  for (std::string line; std::getline(lines, line);) {
    if (std::regex_match(line, m, re))
      return m[group].str();
  }
  return "";
}

std::string ReadSource(const std::string& name) {
  return ScratchDir::Read(kSource / name);
}

// The one source of the version: project(Ordavex VERSION x.y.z ...) in CMakeLists.txt.
std::string ProjectVersion() {
  const std::regex re(R"re(project\(\s*Ordavex\s+VERSION\s+([0-9]+\.[0-9]+\.[0-9]+)\b)re");
  const std::string text = ReadSource("CMakeLists.txt");
  std::smatch m;
  return std::regex_search(text, m, re) ? m[1].str() : "";
}

// The newest released entry of the changelog, "## [x.y.z] - yyyy-mm-dd": its version (group 1)
// or its date (group 2).
std::string ChangelogRelease(int group) {
  return FirstLineMatch(ReadSource("CHANGELOG.md"),
                        R"re(## \[([0-9]+\.[0-9]+\.[0-9]+)\] - ([0-9]{4}-[0-9]{2}-[0-9]{2})\s*)re",
                        group);
}

// A top-level key of CITATION.cff, quoted or not.
std::string CitationField(const std::string& key) {
  return FirstLineMatch(ReadSource("CITATION.cff"), key + R"re(: *"?([^"]*?)"? *)re");
}

// The version `program --version` prints: "<program> x.y.z (commit ...)" or "(no commit)".
std::string VersionOption(const std::string& path, const std::string& program) {
  const ScratchDir dir;
  const ProgramResult r = RunProgram(dir, WithoutDisplay("'" + path + "' --version"));
  if (r.exitCode != 0)
    return "(" + program + " --version failed: " + r.err + ")";
  return FirstLineMatch(r.out,
                        program + R"re( ([^ ]+) \((commit [0-9a-f]+(-dirty)?|no commit)\))re");
}

// The version in the footer of a built man page: .TH NAME "1" "date" "<program> x.y.z" ...
std::string ManPageVersion(const std::string& program) {
  return FirstLineMatch(ScratchDir::Read(kManPages / (program + ".1")),
                        R"re(\.TH \S+ "1" "[^"]*" ")re" + program + R"re( ([^"]+)".*)re");
}

struct VersionPlace {
  std::string name;
  std::string where;  // what the failure names
  std::function<std::string()> version;
};

inline void PrintTo(const VersionPlace& row, std::ostream* os) {
  *os << row.name;
}

class ReleaseVersionTable : public ::testing::TestWithParam<VersionPlace> {};

// Every place that names the version agrees with project() in CMakeLists.txt, so a release bumps
// it there and the test names each place left behind.
TEST_P(ReleaseVersionTable, AgreesWithTheProjectVersion) {
  const std::string expected = ProjectVersion();
  ASSERT_FALSE(expected.empty()) << "no project(Ordavex VERSION x.y.z) in CMakeLists.txt";
  EXPECT_EQ(GetParam().version(), expected)
      << GetParam().where << " differs from the version of project() in CMakeLists.txt";
}

INSTANTIATE_TEST_SUITE_P(
    Places, ReleaseVersionTable,
    ::testing::Values(VersionPlace{"CliVersionOption", "ordavex-cli --version",
                                   [] { return VersionOption(ORDAVEX_CLI, "ordavex-cli"); }},
                      VersionPlace{"WindowVersionOption", "ordavex --version",
                                   [] { return VersionOption(ORDAVEX_WINDOW, "ordavex"); }},
                      VersionPlace{"CliManPage", "the man page ordavex-cli.1",
                                   [] { return ManPageVersion("ordavex-cli"); }},
                      VersionPlace{"WindowManPage", "the man page ordavex.1",
                                   [] { return ManPageVersion("ordavex"); }},
                      VersionPlace{"Changelog", "the newest release of CHANGELOG.md",
                                   [] { return ChangelogRelease(1); }},
                      VersionPlace{"Citation", "version in CITATION.cff",
                                   [] { return CitationField("version"); }}),
    [](const auto& row) { return row.param.name; });

TEST(ReleaseNotes, CitationIsDatedAsTheNewestRelease) {
  const std::string released = ChangelogRelease(2);
  ASSERT_FALSE(released.empty()) << "CHANGELOG.md has no \"## [x.y.z] - yyyy-mm-dd\" entry";
  EXPECT_EQ(CitationField("date-released"), released)
      << "date-released in CITATION.cff differs from the date of the newest release in "
         "CHANGELOG.md";
}

// Changes are gathered under Unreleased until a release moves them under its own heading.
TEST(ReleaseNotes, ChangelogKeepsUnreleasedAboveTheReleases) {
  EXPECT_EQ(FirstLineMatch(ReadSource("CHANGELOG.md"), R"re((## \[[^\]]*\]).*)re"),
            "## [Unreleased]")
      << "the first section of CHANGELOG.md is not \"## [Unreleased]\"";
}

}  // namespace
}  // namespace ordavex
