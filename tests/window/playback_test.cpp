// The playback controls around the reference form: runs off the GUI thread, pause, step,
// resume, stop, speed, the status bar, the scrollable reference area and the shortcut list.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QGroupBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "run/layout.h"
#include "run/qt_panel.h"
#include "run/scenario_app.h"
#include "tests/support/fixtures.h"
#include "tests/window/window_fixture.h"

namespace {

using ordavex::RunState;
using ordavex::StepRecord;
using ordavex::TForm1;
using ordavex::testing::kFixtureSteps;
using ordavex::testing::WindowTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace fs = std::filesystem;

// What a step record shows, to compare runs with.
struct StepSummary {
  int k;
  double t;
  double bk;
  bool hasEstimate;
  std::array<double, 8> bounds{};

  bool operator==(const StepSummary&) const = default;
};

void PrintTo(const StepSummary& s, std::ostream* os) {
  *os << "k = " << s.k;
}

StepSummary Summary(const StepRecord& r) {
  StepSummary s{r.k, r.t, r.bk, r.HasEstimate()};
  if (s.hasEstimate) {
    for (int i = 1; i <= 4; ++i) {
      s.bounds[static_cast<std::size_t>(2 * i - 2)] = r.estimate[i].inf;
      s.bounds[static_cast<std::size_t>(2 * i - 1)] = r.estimate[i].sup;
    }
  }
  return s;
}

// Processes events until the run has made step k (or ended).
bool WaitForStep(TForm1& form, int k) {
  return QTest::qWaitFor(
      [&] { return form.Controller().LastStep().k >= k || !form.Controller().Active(); }, 30000);
}

class PlaybackTest : public WindowTest {
 protected:
  std::unique_ptr<TForm1> MakeRecordingForm() {
    auto form = MakeForm();
    QObject::connect(&form->Controller(), &ordavex::RunController::StepFinished, form.get(),
                     [this](const StepRecord& r) {
                       // A new run starts the list again.
                       if (r.k == 1) {
                         steps_.clear();
                       }
                       steps_.push_back(Summary(r));
                     });
    return form;
  }

  void SetOptions(TForm1& form, bool continuous, bool saveImages) {
    form.CheckListBox1->item(0)->setCheckState(continuous ? Qt::Checked : Qt::Unchecked);
    form.CheckListBox1->item(1)->setCheckState(saveImages ? Qt::Checked : Qt::Unchecked);
  }

  // The outputs of the headless replay of scenario 1 in the same folder (as ordavex-cli run 1
  // makes them), and its steps; the folder is left as it was.
  std::map<std::string, std::string> HeadlessOutputs(bool continuous, bool saveImages,
                                                     std::vector<StepSummary>* steps) {
    const std::map<std::string, std::string> before = Outputs();
    RemoveOutputs();
    ordavex::LayoutRasters rasters;
    ordavex::StringSink memo;
    ordavex::ScenarioApp app(rasters.panels, &memo);
    app.continuous = continuous;
    app.saveImages = saveImages;
    app.RunScenarioCommand(1, [&](int k, const ordavex::StepOutcome& outcome) {
      StepRecord r;
      r.k = k;
      r.t = app.ctx.t;
      r.bk = app.obs.bk;
      if (outcome.paved) {
        r.estimate = outcome.estimate;
      }
      steps->push_back(Summary(r));
    });
    std::map<std::string, std::string> made = Outputs();
    RemoveOutputs();
    for (const auto& [name, bytes] : before) {
      scratch_.Write(name, bytes);
    }
    return made;
  }

  void RemoveOutputs() {
    for (const auto& entry : fs::directory_iterator(scratch_.Path())) {
      const std::string name = entry.path().filename().string();
      if (name != "data1.txt" && name != "observer.txt") {
        fs::remove_all(entry.path());
      }
    }
  }

  static void Key(TForm1& form, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : &form;
    QTest::keyClick(target, key, modifiers);
  }

  std::vector<StepSummary> steps_;
};

struct DriveCase {
  const char* name;
  bool continuous;
  bool saveImages;
  // What the user does once the window is up; the run is then left to end by itself.
  std::function<void(TForm1&)> drive;
};

void PrintTo(const DriveCase& c, std::ostream* os) {
  *os << c.name;
}

class DriveTest : public PlaybackTest, public ::testing::WithParamInterface<DriveCase> {};

TEST_P(DriveTest, RunGivesTheBytesAndStepsOfTheHeadlessReplay) {
  const DriveCase& c = GetParam();
  auto form = MakeRecordingForm();
  SetOptions(*form, c.continuous, c.saveImages);

  c.drive(*form);
  ASSERT_TRUE(form->Controller().WaitUntilIdle(60000));

  EXPECT_THAT(errors_, IsEmpty());
  EXPECT_EQ(form->Controller().State(), RunState::kFinished);
  const std::map<std::string, std::string> shown = Outputs();
  std::vector<StepSummary> headlessSteps;
  const std::map<std::string, std::string> headless =
      HeadlessOutputs(c.continuous, c.saveImages, &headlessSteps);
  ASSERT_EQ(headlessSteps.size(), static_cast<std::size_t>(kFixtureSteps));
  EXPECT_EQ(steps_, headlessSteps);
  ASSERT_EQ(shown.size(), headless.size());
  for (const auto& [name, bytes] : headless) {
    ASSERT_EQ(shown.count(name), 1U) << name;
    EXPECT_TRUE(shown.at(name) == bytes) << name << " differs";
  }
}

void Click(TForm1& form) {
  QTest::mouseClick(form.Button1, Qt::LeftButton);
}

INSTANTIATE_TEST_SUITE_P(
    Window, DriveTest,
    ::testing::Values(
        DriveCase{"ClickLeftAlone", true, true, Click},
        DriveCase{"ClickLeftAloneNotContinuous", false, true, Click},
        DriveCase{"StepFromIdleThenResume", true, true,
                  [](TForm1& form) {
                    for (int i = 0; i < 3; ++i) {
                      QTest::keyClick(&form, Qt::Key_Right);
                      ASSERT_TRUE(QTest::qWaitFor([&] {
                        return form.Controller().LastStep().k == i + 1 &&
                               form.Controller().State() == RunState::kPaused;
                      }));
                    }
                    QTest::keyClick(&form, Qt::Key_Space);
                  }},
        DriveCase{"StepThroughEveryStepWithThePeriodKey", true, false,
                  [](TForm1& form) {
                    for (int i = 0;
                         i < kFixtureSteps && form.Controller().State() != RunState::kFinished;
                         ++i) {
                      QTest::keyClick(&form, Qt::Key_Period);
                      ASSERT_TRUE(QTest::qWaitFor([&] {
                        return form.Controller().LastStep().k == i + 1 &&
                               form.Controller().State() != RunState::kRunning;
                      }));
                    }
                  }},
        DriveCase{"PausedAtAWatchedSpeedThenResumedAtFullSpeed", false, true,
                  [](TForm1& form) {
                    form.SetSpeed(25);
                    Click(form);
                    ASSERT_TRUE(WaitForStep(form, 2));
                    QTest::keyClick(&form, Qt::Key_Space);
                    ASSERT_TRUE(QTest::qWaitFor(
                        [&] { return form.Controller().State() == RunState::kPaused; }));
                    const int pausedAt = form.Controller().LastStep().k;
                    QTest::qWait(100);
                    EXPECT_EQ(form.Controller().LastStep().k, pausedAt);
                    form.SetSpeed(ordavex::kFullSpeed);
                    QTest::keyClick(&form, Qt::Key_Space);
                  }},
        // The zoom panel keeps what the stopped run drew until the new run re-centres it (as
        // between two clicks), so only the log and the final bitmaps are compared here.
        DriveCase{"RestartedDuringARun", true, false,
                  [](TForm1& form) {
                    form.SetSpeed(25);
                    Click(form);
                    ASSERT_TRUE(WaitForStep(form, 3));
                    form.SetSpeed(ordavex::kFullSpeed);
                    QTest::keyClick(&form, Qt::Key_1, Qt::ControlModifier);
                  }}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(PlaybackTest, SpaceOnAFocusedButtonPausesAndResumesInsteadOfClickingIt) {
  // A click on "Scenario 2" would report its missing file.
  auto form = MakeRecordingForm();
  form->SetSpeed(25);
  form->Button2->setFocus();
  ASSERT_TRUE(form->Button2->hasFocus());
  QTest::keyClick(form->Button2, Qt::Key_1, Qt::ControlModifier);
  ASSERT_TRUE(WaitForStep(*form, 1));

  QTest::keyClick(form->Button2, Qt::Key_Space);
  EXPECT_TRUE(QTest::qWaitFor([&] { return form->Controller().State() == RunState::kPaused; }));
  form->SetSpeed(ordavex::kFullSpeed);
  QTest::keyClick(form->Button2, Qt::Key_Space);
  ASSERT_TRUE(form->Controller().WaitUntilIdle(60000));

  EXPECT_THAT(errors_, IsEmpty());
  EXPECT_EQ(form->Controller().Request().scenarioFile, "data1.txt");
  EXPECT_EQ(form->Controller().State(), RunState::kFinished);
  EXPECT_EQ(steps_.size(), static_cast<std::size_t>(kFixtureSteps));
}

class FocusTest : public PlaybackTest, public ::testing::WithParamInterface<const char*> {};

// The playback keys reach the run whatever has the focus; the focused component does not take
// them (a button is not clicked, a check item is not toggled, the memo does not move its cursor).
TEST_P(FocusTest, PlaybackKeysReachTheRunWhateverHasTheFocus) {
  auto form = MakeRecordingForm();
  auto* focused = form->findChild<QWidget*>(QString::fromLatin1(GetParam()));
  ASSERT_NE(focused, nullptr);
  focused->setFocus();
  ASSERT_TRUE(focused->hasFocus());
  form->CheckListBox1->setCurrentRow(1);

  QTest::keyClick(focused, Qt::Key_Right);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return form->Controller().State() == RunState::kPaused && form->Controller().LastStep().k == 1;
  }));
  QTest::keyClick(focused, Qt::Key_Period);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return form->Controller().State() == RunState::kPaused && form->Controller().LastStep().k == 2;
  }));
  QTest::keyClick(focused, Qt::Key_Space);
  ASSERT_TRUE(form->Controller().WaitUntilIdle(60000));

  EXPECT_EQ(form->Controller().State(), RunState::kFinished);
  EXPECT_EQ(form->CheckListBox1->item(0)->checkState(), Qt::Checked);
  EXPECT_EQ(form->CheckListBox1->item(1)->checkState(), Qt::Unchecked);
  EXPECT_EQ(steps_.size(), static_cast<std::size_t>(kFixtureSteps));
  EXPECT_THAT(errors_, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Window, FocusTest,
                         ::testing::Values("Button1", "Button3", "Memo1", "CheckListBox1"),
                         [](const auto& row) { return std::string(row.param); });

struct StopCase {
  const char* name;
  bool continuous;
  const char* log;
};

void PrintTo(const StopCase& c, std::ostream* os) {
  *os << c.name;
}

class StopTest : public PlaybackTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopTest, StopWritesTheShownStepsAndTheClosingLinesOfItsStep) {
  const StopCase& c = GetParam();
  auto form = MakeRecordingForm();
  SetOptions(*form, c.continuous, false);
  for (int i = 0; i < 4; ++i) {
    QTest::keyClick(form.get(), Qt::Key_Right);
    ASSERT_TRUE(QTest::qWaitFor([&] {
      return form->Controller().LastStep().k == i + 1 &&
             form->Controller().State() == RunState::kPaused;
    }));
  }

  QTest::keyClick(form.get(), Qt::Key_Escape);

  EXPECT_EQ(form->Controller().State(), RunState::kStopped);
  EXPECT_EQ(Read("info.txt"), c.log);
  for (const char* bitmap : {"scenario1all50.bmp", "scenario1all.bmp"}) {
    EXPECT_THAT(Read(bitmap), ::testing::StartsWith("BM")) << bitmap;
  }
  EXPECT_THAT(form->StatusText().toStdString(), HasSubstr("stopped at step 4"));
  EXPECT_THAT(form->StatusText().toStdString(), HasSubstr("Step 4 of 9"));
  EXPECT_EQ(steps_.size(), 4U);
  EXPECT_THAT(errors_, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Window, StopTest,
    ::testing::Values(StopCase{"Continuous", true,
                               "D\xE9"
                               "but\nk = 1\nk = 2\nk = 3\nk = 4\nk = 4\nt = 0.4\ndt = 0.1\n"},
                      StopCase{"NotContinuous", false,
                               "D\xE9"
                               "but\nk = 4\nt = 0.4\ndt = 0.1\n"}),
    [](const auto& row) { return std::string(row.param.name); });

// Stop during a step that would take minutes (a standing vehicle, a heading prior of ±1e8 and a
// budget of 2000 bisections) abandons the step: the replay ends at once, and its log, its panels
// and the memo are those of the last finished step.
TEST_F(PlaybackTest, StopDuringALongStepAbandonsIt) {
  scratch_.Write("observer.txt", ordavex::testing::StandingStillSettings(1e8, 2000));
  scratch_.Write("data1.txt", ordavex::testing::StandingStillScenario(8));
  auto form = MakeRecordingForm();
  QTest::mouseClick(form->Button1, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->Controller().LastStep().k == 2; }, 30000));
  QTest::qWait(300);
  ASSERT_TRUE(form->Controller().Active()) << "step 3 ended by itself";

  const auto started = std::chrono::steady_clock::now();
  QTest::keyClick(form.get(), Qt::Key_Escape);
  // Far less than the step would take; the test does not time the window more closely.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));

  EXPECT_EQ(form->Controller().State(), RunState::kStopped);
  EXPECT_EQ(Read("info.txt"),
            "D\xE9"
            "but\nk = 1\nk = 2\nk = 2\nt = 0.2\ndt = 0.1\n");
  EXPECT_EQ(steps_.size(), 2U);
  EXPECT_THAT(form->Controller().MemoText(), ::testing::StartsWith("t = 0.2 "));
  // The abandoned step had plotted its curve points already.
  const auto pictures = form->Controller().History().Pictures(2);
  for (std::size_t i = 0; i < ordavex::kFrameCount; ++i) {
    EXPECT_EQ(form->Controller().Image(i), pictures[i]) << "panel " << i;
  }
  EXPECT_THAT(form->StatusText().toStdString(), HasSubstr("stopped at step 2"));
  EXPECT_THAT(errors_, IsEmpty());
}

TEST_F(PlaybackTest, ClosingTheWindowDuringARunEndsItWithItsLog) {
  auto form = MakeRecordingForm();
  form->SetSpeed(5);
  QTest::mouseClick(form->Button1, Qt::LeftButton);
  ASSERT_TRUE(WaitForStep(*form, 1));

  form->close();

  EXPECT_FALSE(form->Controller().Active());
  const int k = form->Controller().LastStep().k;
  ASSERT_GE(k, 1);
  EXPECT_LT(k, kFixtureSteps);
  const std::string log = Read("info.txt");
  EXPECT_THAT(log, ::testing::EndsWith("\nk = " + std::to_string(k) + "\nt = 0." +
                                       std::to_string(k) + "\ndt = 0.1\n"));
  EXPECT_THAT(Read("scenario1all.bmp"), ::testing::StartsWith("BM"));
  form.reset();
  EXPECT_THAT(errors_, IsEmpty());
}

TEST_F(PlaybackTest, StatusBarShowsTheStepTimeConfidenceTruthAndState) {
  auto form = MakeRecordingForm();
  EXPECT_THAT(form->StatusText().toStdString(), HasSubstr("idle"));

  QTest::keyClick(form.get(), Qt::Key_Right);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->Controller().State() == RunState::kPaused; }));
  // Step 1 only fills the windows (m = 3): no estimate yet.
  EXPECT_THAT(form->StatusText().toStdString(), HasSubstr("Step 1 of 9 | t = 0.1 | bk = "));
  EXPECT_THAT(form->StatusText().toStdString(), HasSubstr("no estimate"));
  EXPECT_THAT(form->StatusText().toStdString(), HasSubstr("paused at step 1"));

  QTest::keyClick(form.get(), Qt::Key_Space);
  ASSERT_TRUE(form->Controller().WaitUntilIdle(60000));
  const std::string status = form->StatusText().toStdString();
  EXPECT_THAT(status, HasSubstr("Step 9 of 9 | t = 0.9 | bk = "));
  EXPECT_THAT(status, HasSubstr("true position inside"));
  EXPECT_THAT(status, HasSubstr("finished"));
  EXPECT_THAT(status, HasSubstr("data1.txt"));
}

TEST_F(PlaybackTest, SpeedStepsThroughTheOfferedSpeedsWithMinusAndPlus) {
  auto form = MakeForm();
  EXPECT_EQ(form->Controller().Speed(), ordavex::kFullSpeed);
  QTest::keyClick(form.get(), Qt::Key_Minus);
  EXPECT_EQ(form->Controller().Speed(), 50);
  for (int i = 0; i < 10; ++i) {
    QTest::keyClick(form.get(), Qt::Key_Minus);
  }
  EXPECT_EQ(form->Controller().Speed(), 1);
  QTest::keyClick(form.get(), Qt::Key_Plus);
  EXPECT_EQ(form->Controller().Speed(), 2);
}

TEST_F(PlaybackTest, EveryPlaybackCommandHasATooltipAndAShortcut) {
  auto form = MakeForm();
  for (QAction* action : {form->playPauseAction, form->stepAction, form->stopAction,
                          form->fasterAction, form->slowerAction, form->scenarioActions[0],
                          form->scenarioActions[1], form->scenarioActions[2]}) {
    EXPECT_FALSE(action->shortcut().isEmpty()) << action->text().toStdString();
    EXPECT_FALSE(action->toolTip().isEmpty()) << action->text().toStdString();
  }
}

TEST_F(PlaybackTest, KeyboardShortcutListNamesEveryShortcut) {
  auto form = MakeForm();
  form->shortcutsAction->trigger();
  auto* table = form->findChild<QTableWidget*>("shortcutsTable");
  ASSERT_NE(table, nullptr);
  std::string listed;
  for (int row = 0; row < table->rowCount(); ++row) {
    listed += table->item(row, 0)->text().toStdString() + " = " +
              table->item(row, 1)->text().toStdString() + "\n";
  }
  for (const char* entry :
       {"Play / Pause = Space", "Step = Right, .", "Stop = Esc", "Scenario 1 = Ctrl+1",
        "Scenario 3 = Ctrl+3", "Faster = +", "Slower = -", "Keyboard shortcuts = F1"}) {
    EXPECT_THAT(listed, HasSubstr(entry)) << listed;
  }
}

TEST_F(PlaybackTest, WholeFormSizeHoldsTheReferenceAreaAndASmallerWindowScrollsIt) {
  auto form = MakeForm();
  form->resize(form->WholeFormSize());
  QTest::qWait(10);
  QScrollArea* area = form->ReferenceArea();
  EXPECT_GE(area->viewport()->width(), 1201);
  EXPECT_GE(area->viewport()->height(), 729);

  // The step inspector keeps its width beside the reference area.
  form->resize(900 + form->inspectorPane->width(), 600);
  QTest::qWait(10);
  EXPECT_GT(area->horizontalScrollBar()->maximum(), 0);
  EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
  // The memo (far right) and the curve panel (bottom) can each be scrolled whole into view.
  for (QWidget* widget :
       {static_cast<QWidget*>(form->Memo1), static_cast<QWidget*>(form->Image_courbes)}) {
    const QRect place = widget->geometry();
    area->ensureVisible(place.center().x(), place.center().y(), place.width() / 2 + 1,
                        place.height() / 2 + 1);
    const QRect inViewport(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size());
    EXPECT_TRUE(area->viewport()->rect().contains(inViewport))
        << widget->objectName().toStdString();
  }
}

}  // namespace
