// The timeline and the step inspector: any step of a finished or running replay shown again as a
// run stopped after it shows it, the keys that move through the steps, and the inspector's rows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QTableWidget>
#include <QTest>
#include <memory>

#include "run/layout.h"
#include "run/step_detail.h"
#include "tests/support/fixtures.h"
#include "tests/window/window_fixture.h"
#include "window/step_inspector.h"

namespace {

using ordavex::kFrameCount;
using ordavex::kPanelLayout;
using ordavex::RunRequest;
using ordavex::RunState;
using ordavex::TForm1;
using ordavex::testing::WindowTest;

// 126 records: steps 1 to 123, windows of 4 (full from step 4), two outlier bearings that share
// a window and one alone. The shown steps without "Continuous" are 100 and 123's predecessor 100.
constexpr int kSteps = 123;

class TimelineTest : public WindowTest {
 protected:
  void SetUp() override {
    scratch_.Write("observer.txt", ordavex::testing::SettingsText(4, 1, 3));
    scratch_.Write("data1.txt", ordavex::testing::StraightLineScenario(126, 0.1, {30, 31, 77}));
  }

  static void SetContinuous(TForm1& form, bool continuous) {
    form.CheckListBox1->item(0)->setCheckState(continuous ? Qt::Checked : Qt::Unchecked);
  }

  static QString StepText(const TForm1& form) {
    return form.findChild<QLabel*>(QStringLiteral("stepLabel"))->text();
  }

  // A second window whose run of scenario 1 is paused once step k is made.
  std::unique_ptr<TForm1> StoppedAfter(int k, bool continuous) {
    auto form = MakeForm();
    SetContinuous(*form, continuous);
    form->Controller().SetOptions(continuous, false);
    RunRequest request;
    request.scenarioFile = "data1.txt";
    request.scenarioNumber = 1;
    request.pauseAtStep = k;
    form->Controller().Start(request);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          return form->Controller().State() == RunState::kPaused ||
                 form->Controller().State() == RunState::kFinished;
        },
        30000));
    QTest::qWait(20);
    return form;
  }

  // The viewed step's panels, memo and step text are, panel by panel, those of the run stopped
  // after it.
  static void ExpectSameAsStopped(const TForm1& viewer, const TForm1& stopped, int k) {
    for (std::size_t i = 0; i < kFrameCount; ++i) {
      EXPECT_TRUE(ordavex::testing::Rgb(viewer.Panels()[i]->Image()) ==
                  ordavex::testing::Rgb(stopped.Panels()[i]->Image()))
          << kPanelLayout[i].name << " differs at step " << k;
    }
    EXPECT_EQ(viewer.Memo1->toPlainText(), stopped.Memo1->toPlainText()) << k;
    EXPECT_EQ(StepText(viewer), StepText(stopped)) << k;
  }
};

class TimelineViewTest : public TimelineTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TimelineViewTest, ViewOfAStepIsWhatARunStoppedAfterItShows) {
  const bool continuous = GetParam();
  auto form = MakeForm();
  SetContinuous(*form, continuous);
  ClickAndWait(*form, form->Button1);
  ASSERT_EQ(form->Controller().LastStep().k, kSteps);
  for (int k : {1, 3, 4, 5, 31, 77, 100, 101, kSteps - 1}) {
    form->ViewStep(k);
    ASSERT_EQ(form->ViewedStep(), k);
    EXPECT_EQ(form->timeline->value(), k);
    EXPECT_EQ(form->inspector->ShownStep(), k);
    const std::unique_ptr<TForm1> stopped = StoppedAfter(k, continuous);
    ExpectSameAsStopped(*form, *stopped, k);
  }
  // The last step is the live end: the finished run as it stands.
  form->ViewStep(kSteps);
  EXPECT_EQ(form->ViewedStep(), 0);
  const std::unique_ptr<TForm1> finished = StoppedAfter(0, continuous);
  ExpectSameAsStopped(*form, *finished, kSteps);
}

INSTANTIATE_TEST_SUITE_P(Display, TimelineViewTest, ::testing::Bool(), [](const auto& row) {
  return row.param ? "Continuous" : "EveryFiftiethStep";
});

TEST_F(TimelineTest, KeysMoveThroughTheStepsAndEndFollowsTheRun) {
  auto form = MakeForm();
  ClickAndWait(*form, form->Button1);
  const std::array<QImage, kFrameCount> live = [&] {
    std::array<QImage, kFrameCount> images;
    for (std::size_t i = 0; i < kFrameCount; ++i) {
      images[i] = form->Panels()[i]->Image();
    }
    return images;
  }();
  struct Press {
    Qt::Key key;
    int viewed;  // 0: the live end
  };
  for (const Press& p :
       {Press{Qt::Key_PageUp, kSteps - 50}, Press{Qt::Key_PageUp, kSteps - 100},
        Press{Qt::Key_PageUp, 1}, Press{Qt::Key_PageDown, 51}, Press{Qt::Key_PageDown, 101},
        Press{Qt::Key_PageDown, 0}, Press{Qt::Key_Home, 1}, Press{Qt::Key_End, 0}}) {
    QTest::keyClick(form.get(), p.key);
    EXPECT_EQ(form->ViewedStep(), p.viewed) << p.key;
    EXPECT_EQ(form->timeline->value(), p.viewed == 0 ? kSteps : p.viewed) << p.key;
  }
  for (std::size_t i = 0; i < kFrameCount; ++i) {
    EXPECT_TRUE(form->Panels()[i]->Image() == live[i]) << kPanelLayout[i].name;
  }
  // Moving the slider by hand views that step.
  form->timeline->setValue(40);
  EXPECT_EQ(form->ViewedStep(), 40);
  EXPECT_THAT(form->StatusText().toStdString(), ::testing::HasSubstr("timeline at step 40"));
  EXPECT_THAT(StepText(*form).toStdString(), ::testing::StartsWith("Step 40 of 123"));
}

TEST_F(TimelineTest, RunningReplayCanBeViewedWhileItGoesOnAndPlayCarriesOn) {
  auto form = MakeForm();
  form->SetSpeed(50);
  QTest::mouseClick(form->Button1, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->Controller().LastStep().k >= 10; }, 30000));
  QTest::keyClick(form.get(), Qt::Key_Home);
  ASSERT_EQ(form->ViewedStep(), 1);
  const QImage viewed = form->Image10->Image();
  const int seen = form->Controller().LastStep().k;
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->Controller().LastStep().k >= seen + 5; }, 30000));
  // The run went on; the view stayed at step 1, and the slider grew with the run.
  EXPECT_EQ(form->ViewedStep(), 1);
  EXPECT_TRUE(form->Image10->Image() == viewed);
  EXPECT_GE(form->timeline->maximum(), seen + 5);
  EXPECT_EQ(form->Controller().State(), RunState::kRunning);
  // Play goes back to the live end and the run carries on.
  QTest::keyClick(form.get(), Qt::Key_Space);
  EXPECT_EQ(form->ViewedStep(), 0);
  EXPECT_EQ(form->Controller().State(), RunState::kRunning);
  form->SetSpeed(ordavex::kFullSpeed);
  ASSERT_TRUE(form->Controller().WaitUntilIdle(60000));
  EXPECT_EQ(form->Controller().State(), RunState::kFinished);
  EXPECT_EQ(form->timeline->value(), kSteps);
}

TEST_F(TimelineTest, InspectorListsTheWindowWithFlagsAndRejections) {
  auto form = MakeForm();
  ClickAndWait(*form, form->Button1);
  ASSERT_TRUE(form->inspectorPane->isVisible());
  // Step 32: the window holds steps 29 to 32, two of them flagged.
  form->ViewStep(32);
  QTableWidget* bearings = form->inspector->BearingTable();
  ASSERT_EQ(bearings->rowCount(), 4);
  int flagged = 0;
  for (int row = 0; row < 4; ++row) {
    EXPECT_EQ(bearings->item(row, 0)->text(), QString::number(29 + row));
    const bool isFlagged = bearings->item(row, 2)->text() == QStringLiteral("outlier");
    EXPECT_EQ(isFlagged, row == 1 || row == 2) << row;
    flagged += isFlagged ? 1 : 0;
    const bool rejected = bearings->item(row, 3)->text() == QStringLiteral("rejected");
    // Where flag and verdict disagree the row stands out.
    EXPECT_EQ(bearings->item(row, 0)->font().bold(), isFlagged != rejected) << row;
  }
  EXPECT_EQ(flagged, 2);
  QTableWidget* estimate = form->inspector->EstimateTable();
  ASSERT_EQ(estimate->rowCount(), 4);
  EXPECT_EQ(estimate->item(0, 0)->text(), QStringLiteral("x"));
  const double inf = estimate->item(0, 1)->text().toDouble();
  const double sup = estimate->item(0, 2)->text().toDouble();
  EXPECT_LE(inf, sup);
  EXPECT_NEAR(estimate->item(0, 3)->text().toDouble(), sup - inf, 1e-6 * (1 + sup - inf));
  const QString counts =
      form->inspector->findChild<QLabel*>(QStringLiteral("inspectorCounts"))->text();
  EXPECT_THAT(counts.toStdString(), ::testing::MatchesRegex("Paving: [0-9]+ contractions, 4 "
                                                            "bisections, [0-9]+ kept boxes"));
  // While the windows fill the paving does not run and no bearing is judged.
  form->ViewStep(2);
  EXPECT_EQ(form->inspector->BearingTable()->rowCount(), 0);
  EXPECT_THAT(
      form->inspector->findChild<QLabel*>(QStringLiteral("inspectorCounts"))->text().toStdString(),
      ::testing::HasSubstr("did not run"));
}

TEST_F(TimelineTest, LeftAndRightMoveOneStepThroughAFinishedReplay) {
  auto form = MakeForm();
  ClickAndWait(*form, form->Button1);
  const std::string log = Read("info.txt");
  // At the live end of a finished replay, Right has nowhere to go: the replay stays.
  QTest::keyClick(form.get(), Qt::Key_Right);
  EXPECT_EQ(form->Controller().State(), RunState::kFinished);
  EXPECT_EQ(form->Controller().LastStep().k, kSteps);
  EXPECT_EQ(form->ViewedStep(), 0);
  struct Press {
    Qt::Key key;
    int viewed;  // 0: the live end
  };
  for (const Press& p : {Press{Qt::Key_Left, kSteps - 1}, Press{Qt::Key_Left, kSteps - 2},
                         Press{Qt::Key_Right, kSteps - 1}, Press{Qt::Key_Right, 0},
                         Press{Qt::Key_Home, 1}, Press{Qt::Key_Left, 1}, Press{Qt::Key_Right, 2}}) {
    QTest::keyClick(form.get(), p.key);
    EXPECT_EQ(form->ViewedStep(), p.viewed) << p.key;
    EXPECT_EQ(form->inspector->ShownStep(), p.viewed == 0 ? kSteps : p.viewed) << p.key;
  }
  QTest::qWait(50);
  EXPECT_EQ(form->Controller().State(), RunState::kFinished);
  EXPECT_EQ(Read("info.txt"), log);
}

TEST_F(TimelineTest, RightAtTheLiveEndOfAPausedReplayStepsIt) {
  const std::unique_ptr<TForm1> form = StoppedAfter(5, true);
  ASSERT_EQ(form->Controller().State(), RunState::kPaused);
  ASSERT_EQ(form->Controller().LastStep().k, 5);
  QTest::keyClick(form.get(), Qt::Key_Left);
  EXPECT_EQ(form->ViewedStep(), 4);
  // Back at the live end, without a step made.
  QTest::keyClick(form.get(), Qt::Key_Right);
  EXPECT_EQ(form->ViewedStep(), 0);
  EXPECT_EQ(form->Controller().LastStep().k, 5);
  QTest::keyClick(form.get(), Qt::Key_Right);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return form->Controller().LastStep().k == 6 &&
               form->Controller().State() == RunState::kPaused;
      },
      30000));
  EXPECT_EQ(form->ViewedStep(), 0);
  form->Controller().Stop();
}

// The numbers read back to the values they show (the trace's shortest form), and no cell of the
// inspector is cut at the window's first size.
TEST_F(TimelineTest, InspectorAndStatusBarNumbersReadBackExactlyAndFitTheirColumns) {
  auto form = MakeForm();
  ClickAndWait(*form, form->Button1);
  form->ViewStep(40);
  QTest::qWait(20);
  const ordavex::StepEntry entry = form->Controller().History().Entry(40);
  ASSERT_TRUE(entry.facts.estimated);
  QTableWidget* estimate = form->inspector->EstimateTable();
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(estimate->item(i - 1, 1)->text().toDouble(), entry.facts.estimate[i].inf) << i;
    EXPECT_EQ(estimate->item(i - 1, 2)->text().toDouble(), entry.facts.estimate[i].sup) << i;
  }
  ASSERT_NE(entry.bk, 1.0);
  EXPECT_THAT(StepText(*form).toStdString(),
              ::testing::HasSubstr("bk = " + ordavex::ShortestText(entry.bk) + " "));
  for (QTableWidget* table : {estimate, form->inspector->BearingTable()}) {
    const int margin =
        2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
    for (int row = 0; row < table->rowCount(); ++row) {
      for (int c = 0; c < table->columnCount(); ++c) {
        const QTableWidgetItem* item = table->item(row, c);
        ASSERT_NE(item, nullptr);
        EXPECT_LE(table->fontMetrics().horizontalAdvance(item->text()) + margin,
                  table->columnWidth(c))
            << table->objectName().toStdString() << " row " << row << " column " << c << ": "
            << item->text().toStdString();
      }
    }
    EXPECT_EQ(table->horizontalScrollBar()->maximum(), 0) << table->objectName().toStdString();
  }
}

}  // namespace
