// Files beyond the buttons' own: a scenario or settings file from any folder, the recent files,
// a scenario file dropped on the window.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "tests/window/window_fixture.h"

namespace {

using ordavex::RunState;
using ordavex::TForm1;
using ordavex::testing::Fixture;
using ordavex::testing::ScratchDir;
using ordavex::testing::WindowTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace fs = std::filesystem;

class FilesTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    fs::create_directory(scratch_.Path() / "elsewhere");
  }

  // Writes a file into the folder "elsewhere" of the scratch folder; returns its path.
  QString Elsewhere(const std::string& name, const std::string& contents) {
    const fs::path path = scratch_.Path() / "elsewhere" / name;
    std::ofstream(path, std::ios::binary) << contents;
    return QString::fromStdString(path.string());
  }

  static bool WaitForRun(TForm1& form) { return form.Controller().WaitUntilIdle(60000); }
};

TEST_F(FilesTest, ScenarioFromAnotherFolderReplaysLikeItsButtonIntoTheWorkingFolder) {
  // The same file as "data2.txt" of the working folder, replayed by its button first.
  scratch_.Write("data2.txt", Fixture("data1.txt"));
  auto form = MakeForm();
  ClickAndWait(*form, form->Button2);
  const std::string log = Read("info.txt");
  const std::string overview = Read("scenario2all.bmp");
  fs::remove(scratch_.Path() / "info.txt");
  fs::remove(scratch_.Path() / "scenario2all.bmp");

  ASSERT_TRUE(form->OpenScenario(Elsewhere("data2.txt", Fixture("data1.txt"))));
  ASSERT_TRUE(WaitForRun(*form));

  EXPECT_THAT(errors_, IsEmpty());
  EXPECT_EQ(Read("info.txt"), log);
  EXPECT_TRUE(Read("scenario2all.bmp") == overview);
  EXPECT_FALSE(fs::exists(scratch_.Path() / "elsewhere" / "info.txt"));
  const std::string status = form->StatusText().toStdString();
  EXPECT_THAT(status, HasSubstr("outputs in " + scratch_.Path().string()));
  // The bitmaps' names, with the N of the file's name, are in the tooltip.
  const QLabel* outputs = form->findChild<QLabel*>(QStringLiteral("outputLabel"));
  ASSERT_NE(outputs, nullptr);
  EXPECT_THAT(outputs->toolTip().toStdString(), HasSubstr("scenario2all.bmp"));
  EXPECT_THAT(status, HasSubstr("elsewhere/data2.txt"));
}

TEST_F(FilesTest, ScenarioNotNamedLikeAButtonsFileGivesScenario1Names) {
  auto form = MakeForm();
  ASSERT_TRUE(form->OpenScenario(Elsewhere("straight line.txt", Fixture("data1.txt"))));
  ASSERT_TRUE(WaitForRun(*form));

  EXPECT_THAT(errors_, IsEmpty());
  EXPECT_THAT(Read("scenario1all.bmp"), ::testing::StartsWith("BM"));
  EXPECT_THAT(Read("info.txt"), HasSubstr("\ndt = 0.1\n"));
}

TEST_F(FilesTest, BrokenScenarioIsRefusedWithItsLineAndNothingRuns) {
  auto form = MakeForm();
  const QString path = Elsewhere("broken.txt", "0.1 10 5\n0\nabc\n");

  EXPECT_FALSE(form->OpenScenario(path));

  EXPECT_THAT(errors_, ElementsAre(HasSubstr("broken.txt:3")));
  EXPECT_EQ(form->Controller().State(), RunState::kIdle);
  EXPECT_FALSE(fs::exists(scratch_.Path() / "info.txt"));
  EXPECT_THAT(form->RecentFiles(), IsEmpty());
}

TEST_F(FilesTest, OpenedSettingsAreWhatTheFollowingRunsReadTheButtonsIncluded) {
  auto form = MakeForm();
  // The fixture's settings with q = 2 instead of 1.
  ASSERT_TRUE(form->OpenSettings(
      Elsewhere("two outliers.txt", "3\n2\n0\n5\n-5\n25\n-10\n20\n-0.5\n0.5\n0.5\n3\n")));
  EXPECT_THAT(form->SettingsFile().toStdString(), HasSubstr("elsewhere/two outliers.txt"));

  ClickAndWait(*form, form->Button1);

  EXPECT_THAT(errors_, IsEmpty());
  EXPECT_THAT(form->Memo1->toPlainText().toStdString(), HasSubstr("q = 2"));
  EXPECT_THAT(form->StatusText().toStdString(), HasSubstr("two outliers.txt"));
}

TEST_F(FilesTest, BadSettingsAreRefusedWithTheLoadersMessageAndTheCurrentOnesStay) {
  auto form = MakeForm();
  const QString before = form->SettingsFile();

  EXPECT_FALSE(
      form->OpenSettings(Elsewhere("bad.txt", "3\n3\n0\n5\n-5\n25\n-10\n20\n-0.5\n0.5\n0.5\n3\n")));

  ASSERT_EQ(errors_.size(), 1U);
  EXPECT_THAT(errors_[0], HasSubstr("bad.txt:2"));
  EXPECT_EQ(form->SettingsFile(), before);
  ClickAndWait(*form, form->Button1);
  EXPECT_THAT(form->Memo1->toPlainText().toStdString(), HasSubstr("q = 1"));
}

TEST_F(FilesTest, RecentFilesListTheNewestFirstOnceEachAndSurviveARestart) {
  const QString scenario = Elsewhere("track.txt", Fixture("data1.txt"));
  const QString settings = Elsewhere("settings.txt", Fixture("observer.txt"));
  {
    auto form = MakeForm();
    ASSERT_TRUE(form->OpenScenario(scenario));
    ASSERT_TRUE(WaitForRun(*form));
    ASSERT_TRUE(form->OpenSettings(settings));
    ASSERT_TRUE(form->OpenScenario(scenario));
    ASSERT_TRUE(WaitForRun(*form));
  }
  auto form = MakeForm();
  const auto recent = form->RecentFiles();
  ASSERT_EQ(recent.size(), 2);
  EXPECT_EQ(recent[0].kind, "scenario");
  EXPECT_EQ(recent[0].path, scenario);
  EXPECT_EQ(recent[1].kind, "settings");
  EXPECT_EQ(recent[1].path, settings);

  // The menu entry of the settings file makes it current again.
  auto* menu = form->findChild<QMenu*>("recentMenu");
  ASSERT_NE(menu, nullptr);
  QAction* entry = nullptr;
  for (QAction* action : menu->actions()) {
    if (action->text() == "settings.txt (settings)") {
      entry = action;
    }
  }
  ASSERT_NE(entry, nullptr);
  entry->trigger();
  EXPECT_EQ(form->SettingsFile(), settings);
  EXPECT_THAT(errors_, IsEmpty());
}

TEST_F(FilesTest, RecentFilesKeepTheEightNewest) {
  auto form = MakeForm();
  const std::string settings = Fixture("observer.txt");
  for (const char* name : {"s0.txt", "s1.txt", "s2.txt", "s3.txt", "s4.txt", "s5.txt", "s6.txt",
                           "s7.txt", "s8.txt", "s9.txt"}) {
    ASSERT_TRUE(form->OpenSettings(Elsewhere(name, settings)));
  }
  const auto recent = form->RecentFiles();
  ASSERT_EQ(recent.size(), 8);
  EXPECT_THAT(recent.front().path.toStdString(), ::testing::EndsWith("s9.txt"));
  EXPECT_THAT(recent.back().path.toStdString(), ::testing::EndsWith("s2.txt"));
}

TEST_F(FilesTest, ScenarioFileDroppedOnTheWindowIsReplayed) {
  auto form = MakeForm();
  const QString path = Elsewhere("data3.txt", Fixture("data1.txt"));
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(path)});
  const QPoint at(100, 100);

  QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(form.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(form.get(), &drop);
  ASSERT_TRUE(WaitForRun(*form));

  EXPECT_THAT(errors_, IsEmpty());
  EXPECT_EQ(form->Controller().Request().scenarioFile, path.toStdString());
  EXPECT_THAT(Read("scenario3all.bmp"), ::testing::StartsWith("BM"));
}

TEST_F(FilesTest, DragWithoutAFileIsNotAccepted) {
  auto form = MakeForm();
  QMimeData mime;
  mime.setText("not a file");
  QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  enter.setAccepted(false);
  QCoreApplication::sendEvent(form.get(), &enter);
  EXPECT_FALSE(enter.isAccepted());
}

// The run's own outputs in the working folder: a log or a bitmap that cannot be written is
// reported with its name and the system's reason, never passed over. A link to /dev/full stands
// for a full file system.
struct OutputCase {
  const char* name;
  const char* link;
  bool runs;
  const char* message;
};

void PrintTo(const OutputCase& c, std::ostream* os) {
  *os << c.name;
}

class UnwritableOutput : public WindowTest, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(UnwritableOutput, IsReportedWithItsNameAndTheReason) {
  const OutputCase& c = GetParam();
  if (std::string(c.link) == "folder") {
    fs::create_directory(scratch_.Path() / "info.txt");
  } else {
    fs::create_symlink("/dev/full", scratch_.Path() / c.link);
  }
  auto form = MakeForm();
  std::vector<int> steps;
  QObject::connect(&form->Controller(), &ordavex::RunController::StepFinished, form.get(),
                   [&steps](const ordavex::StepRecord& r) { steps.push_back(r.k); });
  ClickAndWait(*form, form->Button1);
  ASSERT_EQ(errors_.size(), 1U);
  EXPECT_THAT(errors_[0], HasSubstr(c.message));
  EXPECT_EQ(steps.size(), c.runs ? static_cast<std::size_t>(ordavex::testing::kFixtureSteps) : 0U);
}

INSTANTIATE_TEST_SUITE_P(
    Window, UnwritableOutput,
    ::testing::Values(
        OutputCase{"LogOnAFullDisk", "info.txt", true,
                   "Could not write the log \"info.txt\": No space left on device"},
        OutputCase{"BitmapOnAFullDisk", "scenario1all.bmp", true,
                   "Could not write the bitmap \"scenario1all.bmp\": No space left on device"},
        OutputCase{"LogThatIsAFolder", "folder", false,
                   "cannot write the log \"info.txt\": Is a directory"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
