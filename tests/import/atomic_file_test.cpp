// The scenario file is written whole or not at all.
#include "import/atomic_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "tests/support/scratch_dir.h"

namespace ordavex {
namespace {

using testing::ScratchDir;
namespace fs = std::filesystem;

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(AtomicFile, WritesAndReplacesLeavingNothingElse) {
  ScratchDir dir;
  const fs::path file = dir.Path() / "scenario.txt";
  WriteFileAtomically(file.string(), "first\n");
  EXPECT_EQ(ScratchDir::Read(file), "first\n");
  WriteFileAtomically(file.string(), "second, longer\n");
  EXPECT_EQ(ScratchDir::Read(file), "second, longer\n");
  EXPECT_THAT(Names(dir.Path()), ::testing::ElementsAre("scenario.txt"));
  // The usual permissions, not the owner-only ones of a temporary file.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(fs::status(file).permissions(), static_cast<fs::perms>(0666 & ~mask));
}

TEST(AtomicFile, PlainNameLandsInTheWorkingDirectory) {
  ScratchDir dir;
  WriteFileAtomically("plain.txt", "text");
  EXPECT_EQ(ScratchDir::Read(dir.Path() / "plain.txt"), "text");
}

TEST(AtomicFile, FailureLeavesTheFolderAsItWas) {
  ScratchDir dir;
  fs::create_directory(dir.Path() / "taken");
  dir.Write("taken/inside.txt", "kept");
  try {
    WriteFileAtomically((dir.Path() / "taken").string(), "text");
    ADD_FAILURE() << "wrote over a folder";
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), ::testing::StartsWith("cannot write \"" +
                                                (dir.Path() / "taken").string() + "\": "));
  }
  EXPECT_THAT(Names(dir.Path()), ::testing::ElementsAre("taken"));
  EXPECT_EQ(ScratchDir::Read(dir.Path() / "taken/inside.txt"), "kept");
}

TEST(AtomicFile, MissingFolderIsNamed) {
  ScratchDir dir;
  try {
    WriteFileAtomically((dir.Path() / "none/scenario.txt").string(), "text");
    ADD_FAILURE() << "wrote into a missing folder";
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), ::testing::HasSubstr("none/scenario.txt\": No such file or directory"));
  }
}

}  // namespace
}  // namespace ordavex
