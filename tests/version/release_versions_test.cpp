#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/lines.h"
#include "tests/support/program.h"
#include "tests/support/scratch_dir.h"

namespace ordavex {
namespace {

using testing::Lines;
using testing::ProgramResult;
using testing::RunProgram;
using testing::ScratchDir;
using testing::WithoutDisplay;

const std::filesystem::path kSource = ORDAVEX_SOURCE_DIR;
const std::filesystem::path kManPages = ORDAVEX_MAN_DIR;

// The leading run of digits and dots of `text`.
std::string LeadingVersion(std::string_view text) {
  return std::string(text.substr(0, text.find_first_not_of("0123456789.")));
}

std::string ReadSource(const std::string& name) {
  return ScratchDir::Read(kSource / name);
}

// The one source of the version: project(Ordavex VERSION x.y.z ...) in CMakeLists.txt.
std::string ProjectVersion() {
  const std::string text = ReadSource("CMakeLists.txt");
  const std::string mark = "project(Ordavex VERSION ";
  const std::size_t at = text.find(mark);
  return at == std::string::npos ? ""
                                 : LeadingVersion(std::string_view(text).substr(at + mark.size()));
}

// The newest released entry of the changelog, "## [x.y.z] - yyyy-mm-dd": its version and date.
struct Release {
  std::string version;
  std::string date;
};
Release ChangelogRelease() {
  for (const std::string& line : Lines(ReadSource("CHANGELOG.md"))) {
    const std::size_t close = line.find("] - ");
    if (line.rfind("## [", 0) != 0 || close == std::string::npos) {
      continue;
    }
    const std::string version = line.substr(4, close - 4);
    if (version.empty() || LeadingVersion(version) != version) {
      continue;
    }
    return {version, line.substr(close + 4, line.find_last_not_of(" \r") + 1 - (close + 4))};
  }
  return {};
}

// The heading of the changelog's first section, "## [...]".
std::string ChangelogFirstSection() {
  for (const std::string& line : Lines(ReadSource("CHANGELOG.md"))) {
    if (line.rfind("## [", 0) == 0) {
      return line.substr(0, line.find(']') + 1);
    }
  }
  return "";
}

// A top-level key of CITATION.cff, its value without quotes.
std::string CitationField(const std::string& key) {
  for (const std::string& line : Lines(ReadSource("CITATION.cff"))) {
    if (line.rfind(key + ":", 0) != 0) {
      continue;
    }
    const std::string value = line.substr(key.size() + 1);
    const std::size_t from = value.find_first_not_of(" \"");
    const std::size_t to = value.find_last_not_of(" \"\r");
    return from == std::string::npos ? "" : value.substr(from, to + 1 - from);
  }
  return "";
}

// The version `program --version` prints: "<program> x.y.z (commit ...)" or "(no commit)".
std::string VersionOption(const std::string& path, const std::string& program) {
  const ScratchDir dir;
  const ProgramResult r = RunProgram(dir, WithoutDisplay("'" + path + "' --version"));
  if (r.exitCode != 0) {
    return "(" + program + " --version failed: " + r.err + ")";
  }
  if (r.out.rfind(program + " ", 0) != 0) {
    return "(" + program + " --version printed: " + r.out + ")";
  }
  return LeadingVersion(std::string_view(r.out).substr(program.size() + 1));
}

// The version in the footer of a built man page: .TH NAME "1" "date" "<program> x.y.z" ...
std::string ManPageVersion(const std::string& program) {
  for (const std::string& line : Lines(ScratchDir::Read(kManPages / (program + ".1")))) {
    const std::size_t at = line.find("\"" + program + " ");
    if (line.rfind(".TH ", 0) != 0 || at == std::string::npos) {
      continue;
    }
    const std::size_t from = at + program.size() + 2;
    return line.substr(from, line.find('"', from) - from);
  }
  return "";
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
                                   [] { return ChangelogRelease().version; }},
                      VersionPlace{"Citation", "version in CITATION.cff",
                                   [] { return CitationField("version"); }}),
    [](const auto& row) { return row.param.name; });

TEST(ReleaseNotes, CitationIsDatedAsTheNewestRelease) {
  const std::string released = ChangelogRelease().date;
  ASSERT_FALSE(released.empty()) << "CHANGELOG.md has no \"## [x.y.z] - yyyy-mm-dd\" entry";
  EXPECT_EQ(CitationField("date-released"), released)
      << "date-released in CITATION.cff differs from the date of the newest release in "
         "CHANGELOG.md";
}

// Changes are gathered under Unreleased until a release moves them under its own heading.
TEST(ReleaseNotes, ChangelogKeepsUnreleasedAboveTheReleases) {
  EXPECT_EQ(ChangelogFirstSection(), "## [Unreleased]")
      << "the first section of CHANGELOG.md is not \"## [Unreleased]\"";
}

}  // namespace
}  // namespace ordavex
