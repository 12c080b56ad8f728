#include "experiment/campaign_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/scratch_dir.h"

namespace ordavex {
namespace {

using ::testing::HasSubstr;
using testing::ScratchDir;

const std::vector<std::string> kColumns{"seed", "value"};

CampaignIdentity Identity(const std::string& q = "8") {
  return {{"q", q}, {"seeds", "0-3"}};
}

std::string Ini(const std::string& q = "8") {
  return "; test\n[campaign]\nq=" + q + "\nseeds=0-3\nout=\"c\"\n";
}

// A row check that knows the seed of each run: run i has seed i.
std::optional<std::string> SeedIsIndex(std::size_t index, const std::string& row) {
  if (row.rfind(std::to_string(index) + ",", 0) != 0) {
    return "not the row of run " + std::to_string(index);
  }
  return std::nullopt;
}

std::unique_ptr<CampaignFolder> Open(const std::string& q = "8") {
  return std::make_unique<CampaignFolder>("c", Ini(q), Identity(q), kColumns, 4, SeedIsIndex);
}

std::string Row(std::size_t i) {
  return std::to_string(i) + "," + std::to_string(10 * i);
}

std::string Journal() {
  return ScratchDir::Read("c/journal.csv");
}

TEST(CampaignFolderFiles, NewFolderGetsItsIniAndEmptyJournal) {
  ScratchDir dir;
  const auto folder = Open();
  EXPECT_EQ(ScratchDir::Read("c/campaign.ini"), Ini());
  EXPECT_EQ(Journal(), "run,seed,value\n");
  EXPECT_EQ(ScratchDir::Read("c/timings.csv"), "run,seconds,rank\n");
  EXPECT_EQ(folder->FinishedBefore(), 0u);
  EXPECT_EQ(folder->Pending(), (std::vector<std::size_t>{0, 1, 2, 3}));
}

TEST(CampaignFolderFiles, RunsAreJournalledAsTheyFinishAndWrittenInRunOrder) {
  ScratchDir dir;
  const auto folder = Open();
  folder->Record(2, Row(2), 0.5, 1);
  // Flushed at once: another reader sees it while the campaign goes on.
  EXPECT_EQ(Journal(), "run,seed,value\n2,2,20\n");
  folder->Record(0, Row(0), 0.25, 0);
  folder->Record(2, "2,999", 0.1, 0);  // a run recorded twice keeps its first row
  folder->WriteRuns();
  EXPECT_EQ(ScratchDir::Read("c/runs.csv"), "seed,value\n0,0\n2,20\n");
  EXPECT_EQ(ScratchDir::Read("c/timings.csv"), "run,seconds,rank\n2,0.5,1\n0,0.25,0\n");
  EXPECT_EQ(folder->Pending(), (std::vector<std::size_t>{1, 3}));
}

TEST(CampaignFolderResume, ReopenedFolderSkipsTheFinishedRuns) {
  ScratchDir dir;
  Open()->Record(1, Row(1), 0.5, 0);
  const auto folder = Open();
  EXPECT_EQ(folder->FinishedBefore(), 1u);
  EXPECT_EQ(folder->Pending(), (std::vector<std::size_t>{0, 2, 3}));
  folder->Record(3, Row(3), 0.5, 0);
  EXPECT_EQ(Journal(), "run,seed,value\n1,1,10\n3,3,30\n");
}

TEST(CampaignFolderResume, LineCutShortByACrashIsDroppedAndTheFileMended) {
  ScratchDir dir;
  Open()->Record(1, Row(1), 0.5, 0);
  {
    std::ofstream out("c/journal.csv", std::ios::app | std::ios::binary);
    out << "2,2,2";  // no line end: the process died while writing
  }
  const auto folder = Open();
  EXPECT_EQ(folder->FinishedBefore(), 1u);
  EXPECT_EQ(Journal(), "run,seed,value\n1,1,10\n");
  folder->Record(2, Row(2), 0.5, 0);
  EXPECT_EQ(Journal(), "run,seed,value\n1,1,10\n2,2,20\n");
}

TEST(CampaignFolderResume, JournalCutInsideItsHeaderStartsAgain) {
  ScratchDir dir;
  Open().reset();
  ScratchDir::Read("c/journal.csv");
  {
    std::ofstream out("c/journal.csv", std::ios::trunc | std::ios::binary);
    out << "run,se";
  }
  const auto folder = Open();
  EXPECT_EQ(folder->FinishedBefore(), 0u);
  EXPECT_EQ(Journal(), "run,seed,value\n");
}

TEST(CampaignFolderResume, MalformedJournalLinesAreNamedByLine) {
  struct Row {
    const char* journal;
    const char* message;
  };
  for (const Row& row :
       {Row{"run,seed,value\n1,1,10\nx,1,1\n", "c/journal.csv:3: expected a run number"},
        Row{"run,seed,value\n7,7,70\n", "c/journal.csv:2: run 7 does not exist in this campaign"},
        Row{"run,seed,value\n1,1,10\n1,1,10\n", "c/journal.csv:3: run 1 is there twice"},
        Row{"run,seed,value\n1,1\n", "c/journal.csv:2: expected 2 cells after the run number"},
        Row{"run,seed,value\n1,2,20\n", "c/journal.csv:2: not the row of run 1"},
        Row{"run,seed,other\n", "c/journal.csv:1: the columns differ"}}) {
    ScratchDir dir;
    Open().reset();
    {
      std::ofstream out("c/journal.csv", std::ios::trunc | std::ios::binary);
      out << row.journal;
    }
    try {
      Open();
      ADD_FAILURE() << "accepted " << row.journal;
    } catch (const CampaignError& e) {
      EXPECT_THAT(e.what(), HasSubstr(row.message));
    }
  }
}

TEST(CampaignFolderRefuses, AnotherCampaignNamingTheOptionThatDiffers) {
  ScratchDir dir;
  Open().reset();
  try {
    Open("6,8");
    FAIL() << "accepted";
  } catch (const CampaignError& e) {
    EXPECT_THAT(e.what(), HasSubstr("\"c\" holds another campaign"));
    EXPECT_THAT(e.what(), HasSubstr("made with --q 8, the command asks for --q 6,8"));
  }
  // Nothing of the folder changed.
  EXPECT_EQ(ScratchDir::Read("c/campaign.ini"), Ini());
}

TEST(CampaignFolderRefuses, ASecondProcessInTheSameFolder) {
  ScratchDir dir;
  const auto first = Open();
  try {
    Open();
    FAIL() << "accepted";
  } catch (const CampaignError& e) {
    EXPECT_THAT(e.what(), HasSubstr("another campaign is running in \"c\""));
  }
  first->Record(0, Row(0), 0.1, 0);
}

TEST(CampaignFolderRefuses, AFolderThatCannotBeMade) {
  ScratchDir dir;
  dir.Write("file", "x");
  EXPECT_THROW(CampaignFolder("file/c", Ini(), Identity(), kColumns, 4, SeedIsIndex),
               CampaignError);
}

}  // namespace
}  // namespace ordavex
