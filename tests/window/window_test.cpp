#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/window/window_fixture.h"

namespace {

using ordavex::PanelView;
using ordavex::TForm1;
using ordavex::testing::AllWhite;
using ordavex::testing::Fixture;
using ordavex::testing::Grab;
using ordavex::testing::kFixtureSteps;
using ordavex::testing::Rgb;
using ordavex::testing::ScratchDir;
using ordavex::testing::WindowTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

namespace fs = std::filesystem;

TEST_F(WindowTest, StartsWithTheReferenceStateAndBlankPanels) {
  auto form = MakeForm();

  EXPECT_EQ(form->windowTitle(), "Form1");
  EXPECT_EQ(QCoreApplication::applicationName(), "Ordavex");
  EXPECT_EQ(form->Button1->text(), "Scenario 1");
  EXPECT_EQ(form->Button2->text(), "Scenario 2");
  EXPECT_EQ(form->Button3->text(), "Scenario 3");
  ASSERT_EQ(form->CheckListBox1->count(), 2);
  EXPECT_EQ(form->CheckListBox1->item(0)->text(), "Continuous");
  EXPECT_EQ(form->CheckListBox1->item(0)->checkState(), Qt::Checked);
  EXPECT_EQ(form->CheckListBox1->item(1)->text(), "Save images");
  EXPECT_EQ(form->CheckListBox1->item(1)->checkState(), Qt::Unchecked);
  EXPECT_TRUE(form->CheckListBox1->item(1)->flags().testFlag(Qt::ItemIsUserCheckable));
  EXPECT_EQ(form->Memo1->toPlainText(), "Memo1");
  EXPECT_TRUE(form->Memo1->isReadOnly());
  EXPECT_EQ(form->App().ctx.memo->Text(), "Memo1");
  EXPECT_THAT(form->StartupError().toStdString(), IsEmpty());
  for (PanelView* panel : form->Panels()) {
    EXPECT_TRUE(AllWhite(Grab(panel))) << panel->objectName().toStdString();
  }
  EXPECT_FALSE(Exists("info.txt"));
}

// The restored window holds the whole reference form where the screen has room for it; on a
// smaller screen (the offscreen platform's is 800 x 600) it fits the screen and the form scrolls.
TEST_F(WindowTest, FirstWindowFitsTheScreensAvailableArea) {
  auto form = MakeForm();
  const QRect available = form->screen()->availableGeometry();
  ASSERT_LT(available.width(), 1585);
  EXPECT_TRUE(available.contains(form->frameGeometry()))
      << form->frameGeometry().width() << " x " << form->frameGeometry().height() << " on "
      << available.width() << " x " << available.height();
}

TEST_F(WindowTest, WindowComesBackWithTheSizeAndPlaceTheUserLeft) {
  const QRect left(60, 50, 640, 480);
  {
    auto form = MakeForm();
    form->setGeometry(left);
    QTest::qWait(20);
    form->close();
  }
  auto form = MakeForm();
  EXPECT_EQ(form->geometry(), left);
}

// The first window on the screens users have: the whole form where there is room, else the
// screen's available area less the frame, never off its edges.
struct FitCase {
  const char* name;
  QRect wanted;
  QRect available;
  QRect fitted;
};

void PrintTo(const FitCase& c, std::ostream* os) {
  *os << c.name;
}

class FitToScreenTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitToScreenTest, WindowAndFrameLieInsideTheAvailableArea) {
  const FitCase& c = GetParam();
  EXPECT_EQ(ordavex::FitToScreen(c.wanted, c.available), c.fitted);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, FitToScreenTest,
    ::testing::Values(FitCase{"RoomEnough", QRect(185, 109, 1585, 822), QRect(0, 0, 1920, 1200),
                              QRect(185, 109, 1585, 822)},
                      // 1366 x 768 with a panel of 32 pixels at the bottom.
                      FitCase{"SmallLaptop", QRect(185, 109, 1585, 822), QRect(0, 0, 1366, 736),
                              QRect(4, 36, 1358, 696)},
                      FitCase{"MovedBackOntoTheScreen", QRect(1700, 900, 400, 300),
                              QRect(0, 0, 1920, 1200), QRect(1516, 896, 400, 300)},
                      FitCase{"SecondScreenOnTheLeft", QRect(185, 109, 1585, 822),
                              QRect(-1280, 0, 1280, 1024), QRect(-1276, 109, 1272, 822)},
                      // Nothing sensible fits: left as it is.
                      FitCase{"TinyScreen", QRect(185, 109, 1585, 822), QRect(0, 0, 90, 90),
                              QRect(185, 109, 1585, 822)}),
    [](const auto& row) { return std::string(row.param.name); });

struct PlacementCase {
  const char* name;
  QRect geometry;
};

void PrintTo(const PlacementCase& c, std::ostream* os) {
  *os << c.name;
}

class PlacementTest : public WindowTest, public ::testing::WithParamInterface<PlacementCase> {};

// The panels' sizes fix the drawing scales, so the rasters must match them too.
TEST_P(PlacementTest, ComponentSitsAtTheReferencePlace) {
  const PlacementCase& c = GetParam();
  auto form = MakeForm();
  auto* widget = form->findChild<QWidget*>(QString::fromLatin1(c.name));
  ASSERT_NE(widget, nullptr);

  EXPECT_EQ(widget->geometry(), c.geometry);
  if (auto* panel = qobject_cast<PanelView*>(widget)) {
    const auto i = static_cast<std::size_t>(
        std::find(form->Panels().begin(), form->Panels().end(), panel) - form->Panels().begin());
    ASSERT_LT(i, form->Panels().size());
    EXPECT_EQ(form->Controller().Raster(i).Image().size(), c.geometry.size());
    EXPECT_EQ(panel->Image().size(), c.geometry.size());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Window, PlacementTest,
    ::testing::Values(
        PlacementCase{"Image1", {24, 16, 321, 321}}, PlacementCase{"Image2", {712, 8, 233, 233}},
        PlacementCase{"Image3", {952, 8, 233, 233}}, PlacementCase{"Image4", {24, 352, 321, 321}},
        PlacementCase{"Image5", {360, 248, 481, 49}}, PlacementCase{"Image6", {360, 304, 481, 49}},
        PlacementCase{"Image7", {360, 360, 481, 49}}, PlacementCase{"Image8", {360, 416, 481, 49}},
        PlacementCase{"Image9", {360, 472, 481, 57}}, PlacementCase{"Image10", {472, 8, 289, 289}},
        PlacementCase{"Image_courbes", {352, 536, 801, 193}},
        PlacementCase{"Button1", {360, 8, 73, 25}}, PlacementCase{"Memo1", {920, 280, 281, 89}},
        PlacementCase{"Button2", {360, 40, 75, 25}}, PlacementCase{"Button3", {360, 72, 75, 25}}),
    [](const auto& row) { return std::string(row.param.name); });

// Its width follows the font where the captions would not fit the reference 81 pixels.
TEST_F(WindowTest, CheckListSitsAtTheReferencePlaceAndShowsWholeCaptions) {
  auto form = MakeForm();
  QListWidget* list = form->CheckListBox1;

  EXPECT_EQ(list->pos(), QPoint(368, 112));
  EXPECT_EQ(list->height(), 97);
  EXPECT_GE(list->width(), 81);
  // Nothing of Image10 (from x = 472) is covered.
  EXPECT_LE(list->geometry().right(), 471);
  EXPECT_LE(list->sizeHintForColumn(0), list->viewport()->width());
  // The reference ItemHeight: 13 pixels per item, the second right below the first.
  for (int i = 0; i < list->count(); ++i) {
    EXPECT_EQ(list->visualItemRect(list->item(i)).height(), 13) << "item " << i;
    EXPECT_EQ(list->visualItemRect(list->item(i)).top(), 13 * i) << "item " << i;
  }
}

TEST_F(WindowTest, StartupSettingsErrorIsReportedAndTheWindowStillOpens) {
  fs::remove(scratch_.Path() / "observer.txt");
  auto form = MakeForm();

  EXPECT_THAT(form->StartupError().toStdString(), HasSubstr("observer.txt"));
  EXPECT_THAT(errors_, IsEmpty());
  form->ReportStartupError();
  EXPECT_THAT(errors_, ElementsAre(HasSubstr("observer.txt")));
  EXPECT_TRUE(form->isVisible());
}

TEST_F(WindowTest, StartupWithGoodSettingsReportsNothing) {
  auto form = MakeForm();
  form->ReportStartupError();
  EXPECT_THAT(errors_, IsEmpty());
}

TEST_F(WindowTest, ClickReplaysTheScenarioIntoLogBitmapsMemoAndPanels) {
  auto form = MakeForm();
  ClickAndWait(*form, form->Button1);

  EXPECT_THAT(errors_, IsEmpty());
  const std::string log = Read("info.txt");
  EXPECT_THAT(log, HasSubstr("\nk = " + std::to_string(kFixtureSteps) + "\n"));
  EXPECT_THAT(log, HasSubstr("\ndt = 0.1\n"));
  for (const char* bitmap : {"scenario1all50.bmp", "scenario1all.bmp"}) {
    EXPECT_THAT(Read(bitmap), StartsWith("BM")) << bitmap;
  }

  const std::string report = form->App().ctx.memo->Text();
  EXPECT_THAT(report, StartsWith("t = "));
  EXPECT_THAT(report, HasSubstr(" \r\n "));
  const QString shown = form->Memo1->toPlainText();
  EXPECT_TRUE(shown.startsWith("t = ")) << shown.toStdString();
  EXPECT_FALSE(shown.contains('\r')) << shown.toStdString();

  EXPECT_FALSE(AllWhite(Grab(form->Image10)));
  // Every panel shows exactly the picture of its latest refresh. Image1 is cleared after its
  // refresh in "Continuous" mode, so only its raster ends up white.
  for (std::size_t i = 0; i < form->Panels().size(); ++i) {
    PanelView* panel = form->Panels()[i];
    EXPECT_EQ(Grab(panel), Rgb(panel->Image())) << panel->objectName().toStdString();
    if (i != 0) {
      EXPECT_EQ(panel->Image(), form->Controller().Raster(i).Image())
          << panel->objectName().toStdString();
    }
  }
  EXPECT_FALSE(AllWhite(Grab(form->Image1)));
  EXPECT_TRUE(AllWhite(form->Controller().Raster(0).Image()));
}

TEST_F(WindowTest, AtAWatchableSpeedEveryStepIsPaintedWhileTheWindowAnswers) {
  auto form = MakeForm();
  // Every panel in view, as on a screen with room for the whole form.
  form->resize(form->WholeFormSize());
  struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) {
        ++paints;
      }
      return false;
    }
  };
  PaintCounter vehicle;
  PaintCounter report;
  form->Image10->installEventFilter(&vehicle);
  form->Memo1->viewport()->installEventFilter(&report);
  form->SetSpeed(10);
  // The event loop goes on during the run: a timer fires while it is still running.
  int ticksWhileRunning = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (form->Controller().State() == ordavex::RunState::kRunning) {
      ++ticksWhileRunning;
    }
  });
  timer.start(50);

  QTest::mouseClick(form->Button1, Qt::LeftButton);
  EXPECT_EQ(form->Controller().State(), ordavex::RunState::kRunning);
  ASSERT_TRUE(form->Controller().WaitUntilIdle(60000));

  EXPECT_THAT(errors_, IsEmpty());
  EXPECT_GE(ticksWhileRunning, 3);
  // Each step draws the vehicle into Image10 and reports into the memo, each with a refresh.
  EXPECT_GE(vehicle.paints, kFixtureSteps);
  EXPECT_GE(report.paints, kFixtureSteps);
}

// Two boxes of the same dimension with the same bounds, bit for bit.
bool SameBounds(const ordavex::box& a, const ordavex::box& b) {
  for (int i = 1; i <= a.Size(); ++i) {
    if (a[i].inf != b[i].inf || a[i].sup != b[i].sup) {
      return false;
    }
  }
  return true;
}

TEST_F(WindowTest, ArithmeticChoiceIsShownRememberedAndUsedByTheNextReplay) {
  auto form = MakeForm();
  auto* label = form->findChild<QLabel*>(QStringLiteral("arithmeticLabel"));
  auto* rigorous = form->findChild<QAction*>(QStringLiteral("rigorousArithmetic"));
  ASSERT_NE(label, nullptr);
  ASSERT_NE(rigorous, nullptr);
  EXPECT_EQ(form->CurrentArithmetic(), ordavex::Arithmetic::kReference);
  EXPECT_EQ(label->text().toStdString(), "Reference arithmetic");
  ClickAndWait(*form, form->Button1);
  EXPECT_EQ(form->App().ctx.arithmetic, ordavex::Arithmetic::kReference);
  const ordavex::box reference = form->App().obs.stateBox;

  rigorous->trigger();
  EXPECT_EQ(label->text().toStdString(), "Rigorous arithmetic");
  ClickAndWait(*form, form->Button1);
  EXPECT_THAT(errors_, IsEmpty());
  EXPECT_EQ(form->App().ctx.arithmetic, ordavex::Arithmetic::kRigorous);
  const ordavex::box outward = form->App().obs.stateBox;
  ASSERT_EQ(outward.Size(), reference.Size());
  if (!ordavex::IsEmpty(reference)) {
    // The same estimate, each bound rounded outwards: a few ulps apart, never the same box.
    EXPECT_FALSE(SameBounds(outward, reference));
  }

  // The next session starts with the choice of the last one.
  form.reset();
  auto again = MakeForm();
  EXPECT_EQ(again->CurrentArithmetic(), ordavex::Arithmetic::kRigorous);
  EXPECT_TRUE(again->findChild<QAction*>(QStringLiteral("rigorousArithmetic"))->isChecked());
  EXPECT_EQ(again->findChild<QLabel*>(QStringLiteral("arithmeticLabel"))->text().toStdString(),
            "Rigorous arithmetic");
}

TEST_F(WindowTest, WindowNoiseIsShownRememberedAndUsedByTheNextReplay) {
  auto form = MakeForm();
  auto* label = form->findChild<QLabel*>(QStringLiteral("windowNoiseLabel"));
  auto* action = form->findChild<QAction*>(QStringLiteral("windowNoiseAction"));
  ASSERT_NE(label, nullptr);
  ASSERT_NE(action, nullptr);
  EXPECT_FALSE(form->CurrentWindowNoise());
  EXPECT_FALSE(action->isChecked());
  EXPECT_TRUE(label->text().isEmpty());
  ClickAndWait(*form, form->Button1);
  EXPECT_FALSE(form->App().obs.windowNoise);
  const ordavex::box plain = form->App().obs.stateBox;

  action->trigger();
  EXPECT_EQ(label->text().toStdString(), "Window noise");
  ClickAndWait(*form, form->Button1);
  EXPECT_THAT(errors_, IsEmpty());
  EXPECT_TRUE(form->App().obs.windowNoise);
  const ordavex::box noisy = form->App().obs.stateBox;
  ASSERT_FALSE(ordavex::IsEmpty(plain));
  ASSERT_EQ(noisy.Size(), plain.Size());
  EXPECT_FALSE(SameBounds(noisy, plain));

  form.reset();
  auto again = MakeForm();
  EXPECT_TRUE(again->CurrentWindowNoise());
  EXPECT_TRUE(again->findChild<QAction*>(QStringLiteral("windowNoiseAction"))->isChecked());
  EXPECT_EQ(again->findChild<QLabel*>(QStringLiteral("windowNoiseLabel"))->text().toStdString(),
            "Window noise");
}

TEST_F(WindowTest, BitmapThatCannotBeWrittenIsReportedAfterTheRun) {
  // A folder in the way of the overview bitmap.
  fs::create_directory(scratch_.Path() / "scenario1all.bmp");
  auto form = MakeForm();
  ClickAndWait(*form, form->Button1);

  EXPECT_THAT(errors_, ElementsAre(HasSubstr("scenario1all.bmp")));
  EXPECT_THAT(Read("info.txt"), HasSubstr("\ndt = 0.1\n"));
  EXPECT_THAT(Read("scenario1all50.bmp"), StartsWith("BM"));
}

class ButtonTest : public WindowTest, public ::testing::WithParamInterface<int> {};

TEST_P(ButtonTest, ButtonReplaysItsOwnScenarioFile) {
  const int n = GetParam();
  const std::string data = "data" + std::to_string(n) + ".txt";
  fs::remove(scratch_.Path() / "data1.txt");
  scratch_.Write(data, Fixture("data1.txt"));
  auto form = MakeForm();
  const std::array<QPushButton*, 3> buttons{form->Button1, form->Button2, form->Button3};

  ClickAndWait(*form, buttons[static_cast<std::size_t>(n - 1)]);

  EXPECT_THAT(errors_, IsEmpty());
  for (int other = 1; other <= 3; ++other) {
    const std::string bitmap = "scenario" + std::to_string(other) + "all.bmp";
    EXPECT_EQ(Exists(bitmap), other == n) << bitmap;
  }
}

INSTANTIATE_TEST_SUITE_P(Window, ButtonTest, ::testing::Values(1, 2, 3),
                         [](const auto& row) { return "Scenario" + std::to_string(row.param); });

struct OptionsCase {
  const char* name;
  bool continuous;
  bool saveImages;
  bool everyStepLogged;
  bool zoomSaved;
};

void PrintTo(const OptionsCase& c, std::ostream* os) {
  *os << c.name;
}

class OptionsTest : public WindowTest, public ::testing::WithParamInterface<OptionsCase> {};

TEST_P(OptionsTest, CheckItemsChooseWhatTheRunShowsAndSaves) {
  const OptionsCase& c = GetParam();
  auto form = MakeForm();
  form->CheckListBox1->item(0)->setCheckState(c.continuous ? Qt::Checked : Qt::Unchecked);
  form->CheckListBox1->item(1)->setCheckState(c.saveImages ? Qt::Checked : Qt::Unchecked);

  ClickAndWait(*form, form->Button1);

  EXPECT_THAT(errors_, IsEmpty());
  // Without "Continuous" the first shown step would be 100, beyond the fixture's nine.
  EXPECT_EQ(Read("info.txt").find("\nk = 1\n") != std::string::npos, c.everyStepLogged);
  EXPECT_EQ(Exists("scenario1zoom1.bmp"), c.zoomSaved);
  EXPECT_TRUE(Exists("scenario1all.bmp"));
  EXPECT_EQ(form->CheckListBox1->item(0)->checkState() == Qt::Checked, c.continuous);
}

INSTANTIATE_TEST_SUITE_P(Window, OptionsTest,
                         ::testing::Values(OptionsCase{"Defaults", true, false, true, false},
                                           OptionsCase{"ContinuousAndSave", true, true, true, true},
                                           OptionsCase{"SaveOnly", false, true, false, false},
                                           OptionsCase{"Neither", false, false, false, false}),
                         [](const auto& row) { return std::string(row.param.name); });

struct BrokenInputCase {
  const char* name;
  const char* file;
  std::optional<std::string> contents;  // nullopt: the file is missing
  int button;
};

void PrintTo(const BrokenInputCase& c, std::ostream* os) {
  *os << c.name;
}

class BrokenInputTest : public WindowTest, public ::testing::WithParamInterface<BrokenInputCase> {};

TEST_P(BrokenInputTest, ErrorIsShownAndThePreviousRunStays) {
  const BrokenInputCase& c = GetParam();
  auto form = MakeForm();
  ClickAndWait(*form, form->Button1);
  ASSERT_THAT(errors_, IsEmpty());
  const std::string report = form->App().ctx.memo->Text();
  const QString shown = form->Memo1->toPlainText();
  const std::string log = Read("info.txt");
  std::vector<QImage> pictures;
  for (PanelView* panel : form->Panels()) {
    pictures.push_back(panel->Image().copy());
  }

  if (c.contents) {
    scratch_.Write(c.file, *c.contents);
  } else {
    fs::remove(scratch_.Path() / c.file);
  }
  const std::array<QPushButton*, 3> buttons{form->Button1, form->Button2, form->Button3};
  QTest::mouseClick(buttons[static_cast<std::size_t>(c.button - 1)], Qt::LeftButton);

  EXPECT_FALSE(form->Controller().Active());
  EXPECT_THAT(errors_, ElementsAre(HasSubstr(c.file)));
  EXPECT_EQ(form->App().ctx.memo->Text(), report);
  EXPECT_EQ(form->Memo1->toPlainText(), shown);
  EXPECT_EQ(Read("info.txt"), log);
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    EXPECT_EQ(form->Panels()[i]->Image(), pictures[i])
        << form->Panels()[i]->objectName().toStdString();
  }
}

// A record cut off after its first three lines.
std::string TruncatedScenario() {
  return "0.1 10 5\n0\n0\n0\n";
}

INSTANTIATE_TEST_SUITE_P(
    Window, BrokenInputTest,
    ::testing::Values(BrokenInputCase{"MissingScenario", "data2.txt", std::nullopt, 2},
                      BrokenInputCase{"ValueLineWithoutNumber", "data1.txt",
                                      "0.1 10 5\n0\nabc\n0\n0\n0\n0\n1\n0.4\n0\n1\n0\n0\n0\n0.5\n"
                                      "0\n0.5\n",
                                      1},
                      BrokenInputCase{"ScenarioEndsInsideARecord", "data1.txt", TruncatedScenario(),
                                      1},
                      BrokenInputCase{"MissingSettings", "observer.txt", std::nullopt, 1},
                      BrokenInputCase{"SettingsWithAsManyOutliersAsWindow", "observer.txt",
                                      "3\n3\n0\n5\n-5\n25\n-10\n20\n-0.5\n0.5\n0.5\n3\n", 1}),
    [](const auto& row) { return std::string(row.param.name); });

// Raises from its event handler, as a failing click handler would.
class Thrower : public QObject {
 public:
  bool event(QEvent*) override { throw std::runtime_error("handler failed"); }
};

TEST(ApplicationTest, ExceptionEscapingAnEventHandlerIsShownNotFatal) {
  auto* app = static_cast<ordavex::Application*>(QCoreApplication::instance());
  std::vector<std::string> shown;
  app->SetErrorDisplay([&shown](const QString& m) { shown.push_back(m.toStdString()); });
  Thrower thrower;
  QEvent event(QEvent::User);

  EXPECT_FALSE(QCoreApplication::sendEvent(&thrower, &event));

  app->SetErrorDisplay({});
  EXPECT_THAT(shown, ElementsAre("handler failed"));
}

}  // namespace

int main(int argc, char** argv) {
  // Test discovery runs the program without the tests' environment.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  // Whatever the window keeps without a store file of its own stays out of the user's folders.
  QStandardPaths::setTestModeEnabled(true);
  ::testing::InitGoogleMock(&argc, argv);
  ordavex::Application app(argc, argv);
  return RUN_ALL_TESTS();
}
