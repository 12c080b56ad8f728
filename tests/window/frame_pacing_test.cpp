// As fast as possible the window repaints at most once per display frame, and still shows the
// paving grow; the pacer behind it gathers the requests of one frame into one showing. At a
// chosen speed every step is painted.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <filesystem>

#include "run/run_controller.h"
#include "tests/window/window_fixture.h"
#include "window/frame_pacer.h"

namespace {

using ordavex::FramePacer;
using ordavex::kFrame;
using ordavex::kFullSpeed;
using ordavex::testing::Grab;
using ordavex::testing::Rgb;
using ordavex::testing::WindowTest;
using ::testing::IsEmpty;

namespace fs = std::filesystem;

constexpr std::chrono::milliseconds kTestFrame{50};

TEST(FramePacer, ARequestAfterAQuietFrameShowsAtOnce) {
  int shown = 0;
  FramePacer pacer(kTestFrame, [&] { ++shown; });
  pacer.Request();
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(pacer.Pending());
  QTest::qWait(2 * static_cast<int>(kTestFrame.count()));
  pacer.Request();
  EXPECT_EQ(shown, 2);
}

TEST(FramePacer, RequestsWithinAFrameAreShownOnceWhenItIsOver) {
  int shown = 0;
  QElapsedTimer clock;
  qint64 secondShowing = -1;
  FramePacer pacer(kTestFrame, [&] {
    if (++shown == 2) {
      secondShowing = clock.elapsed();
    }
  });
  clock.start();
  pacer.Request();
  for (int i = 0; i < 100; ++i) {
    pacer.Request();
  }
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(pacer.Pending());
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown == 2; }, 5000));
  EXPECT_GE(secondShowing, kTestFrame.count() - 1);
  QTest::qWait(2 * static_cast<int>(kTestFrame.count()));
  EXPECT_EQ(shown, 2);
}

TEST(FramePacer, FlushShowsWhatIsPendingAtOnceAndNothingElse) {
  int shown = 0;
  FramePacer pacer(kTestFrame, [&] { ++shown; });
  pacer.Flush();
  EXPECT_EQ(shown, 0);
  pacer.Request();
  pacer.Request();
  pacer.Flush();
  EXPECT_EQ(shown, 2);
  pacer.Flush();
  QTest::qWait(2 * static_cast<int>(kTestFrame.count()));
  EXPECT_EQ(shown, 2);
}

// Events of one type that reach one object.
class EventCounter : public QObject {
 public:
  explicit EventCounter(QEvent::Type type) : type_(type) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == type_) {
      ++count;
    }
    return false;
  }
  int count = 0;

 private:
  QEvent::Type type_;
};

// A shipped scenario: long enough for a run to last several frames.
class FullSpeedTest : public WindowTest {
 protected:
  void SetUp() override {
    scratch_.Write("data1.txt",
                   ordavex::testing::ScratchDir::Read(fs::path(ORDAVEX_DATA_DIR) / "data1.txt"));
    scratch_.Write("observer.txt",
                   ordavex::testing::ScratchDir::Read(fs::path(ORDAVEX_DATA_DIR) / "observer.txt"));
  }
};

TEST_F(FullSpeedTest, WindowRepaintsAtMostOncePerFrameAndShowsThePavingGrow) {
  auto form = MakeForm();
  form->SetSpeed(kFullSpeed);
  EventCounter windowPasses(QEvent::UpdateRequest);
  EventCounter zoomPaints(QEvent::Paint);
  EventCounter memoPaints(QEvent::Paint);
  form->installEventFilter(&windowPasses);
  form->Image4->installEventFilter(&zoomPaints);
  form->Memo1->viewport()->installEventFilter(&memoPaints);

  QElapsedTimer clock;
  clock.start();
  ClickAndWait(*form, form->Button1);
  const double frames = static_cast<double>(clock.elapsed()) / static_cast<double>(kFrame.count());

  EXPECT_THAT(errors_, IsEmpty());
  // One pass at the start of each frame that had something new, and a few for the click and the
  // run's start and end.
  EXPECT_LE(windowPasses.count, frames + 6) << frames << " frames";
  EXPECT_LE(zoomPaints.count, frames + 2) << frames << " frames";
  EXPECT_LE(memoPaints.count, frames + 2) << frames << " frames";
  // Not only the first and the last picture: the zoom was shown while the run went on.
  EXPECT_GE(zoomPaints.count, 3);
  // And it ends showing the latest refresh of every panel.
  for (std::size_t i = 1; i < form->Panels().size(); ++i) {
    ordavex::PanelView* panel = form->Panels()[i];
    EXPECT_EQ(panel->Image(), form->Controller().Raster(i).Image())
        << panel->objectName().toStdString();
    EXPECT_EQ(Grab(panel), Rgb(panel->Image())) << panel->objectName().toStdString();
  }
}

// A watched run paints every step even when the GUI thread is slow: the run does not hand the
// next step over before the last one was taken, and a watched picture is painted as it comes.
TEST_F(WindowTest, AtAWatchedSpeedEveryStepIsPaintedThoughTheGuiThreadStalls) {
  auto form = MakeForm();
  // Every panel in view, as on a screen with room for the whole form.
  form->resize(form->WholeFormSize());
  form->SetSpeed(50);
  EventCounter trajectoryPaints(QEvent::Paint);
  EventCounter memoPaints(QEvent::Paint);
  form->Image10->installEventFilter(&trajectoryPaints);
  form->Memo1->viewport()->installEventFilter(&memoPaints);
  // Every 10 ms the GUI thread is busy for 40 ms, longer than a step at this speed.
  QTimer stall;
  QObject::connect(&stall, &QTimer::timeout, [] { QThread::msleep(40); });
  stall.start(10);

  ClickAndWait(*form, form->Button1);
  stall.stop();

  EXPECT_THAT(errors_, IsEmpty());
  EXPECT_GE(trajectoryPaints.count, ordavex::testing::kFixtureSteps);
  EXPECT_GE(memoPaints.count, ordavex::testing::kFixtureSteps);
}

}  // namespace
