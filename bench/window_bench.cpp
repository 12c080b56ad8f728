// The window at full speed against the headless runner: from a click on "Scenario 1" to the
// finished log, and the same drawn replay without a window, side by side in one program (run it
// with --benchmark_enable_random_interleaving=true to interleave their repetitions). Also counts
// how often each panel is painted during a click, against the display frames the run lasts.
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "run/layout.h"
#include "run/qt_panel.h"
#include "run/run_controller.h"
#include "run/scenario_app.h"
#include "tests/support/scratch_dir.h"
#include "window/main_window.h"

namespace ordavex {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A scratch working folder with shipped scenario 1 and the shipped settings.
class Workspace {
 public:
  Workspace() {
    const fs::path data = ORDAVEX_DATA_DIR;
    fs::copy_file(data / "data1.txt", scratch_.Path() / "data1.txt");
    fs::copy_file(data / "observer.txt", scratch_.Path() / "observer.txt");
  }

 private:
  testing::ScratchDir scratch_;
};

// Events of one type (paints of a panel, paint passes of the window) that reach one object.
class EventCounter : public QObject {
 public:
  explicit EventCounter(QEvent::Type type = QEvent::Paint) : type_(type) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == type_) {
      ++count;
    }
    return false;
  }
  long count = 0;

 private:
  QEvent::Type type_;
};

void BM_ClickToLog(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  Workspace workspace;
  QTemporaryDir store;
  TForm1 form(store.filePath(QStringLiteral("ordavex.ini")));
  form.SetErrorDisplay(
      [](const QString& message) { throw std::runtime_error(message.toStdString()); });
  form.SetThreads(threads);
  form.SetSpeed(kFullSpeed);
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) {
    state.SkipWithError("the window was not shown");
    return;
  }
  std::array<EventCounter, kFrameCount> counters;
  for (std::size_t i = 0; i < kFrameCount; ++i) {
    form.Panels()[i]->installEventFilter(&counters[i]);
  }
  // One update request of the window is one pass that paints every widget marked since the last.
  EventCounter passes(QEvent::UpdateRequest);
  form.installEventFilter(&passes);
  long passCount = 0;
  double seconds = 0;
  long mostPaints = 0;
  long leastPaints = 0;
  long steps = 0;
  for (auto _ : state) {
    for (EventCounter& c : counters) {
      c.count = 0;
    }
    passes.count = 0;
    // The GUI thread waits in its event loop, as the window does, not polling.
    QEventLoop loop;
    QObject::connect(&form.Controller(), &RunController::RunEnded, &loop, &QEventLoop::quit);
    const auto start = Clock::now();
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    loop.exec();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    if (form.Controller().Active()) {
      state.SkipWithError("the run did not end");
      return;
    }
    state.SetIterationTime(elapsed);
    seconds += elapsed;
    steps += form.Controller().LastStep().k;
    // Image2 and Image5 are never drawn into; the others are refreshed at every step.
    long most = 0;
    long least = -1;
    for (std::size_t i = 0; i < kFrameCount; ++i) {
      if (i == 1 || i == 4) {
        continue;
      }
      most = std::max(most, counters[i].count);
      least = least < 0 ? counters[i].count : std::min(least, counters[i].count);
    }
    mostPaints += most;
    leastPaints += least;
    passCount += passes.count;
    // What was painted stays on screen until the next iteration's click.
    QCoreApplication::processEvents();
  }
  const double frames = seconds / std::chrono::duration<double>(kFrame).count();
  state.counters["steps/s"] = benchmark::Counter(static_cast<double>(steps) / seconds);
  state.counters["frames/run"] = frames / static_cast<double>(state.iterations());
  // Paints of the most and of the least painted drawn panel, per run.
  state.counters["max paints/run"] =
      static_cast<double>(mostPaints) / static_cast<double>(state.iterations());
  state.counters["min paints/run"] =
      static_cast<double>(leastPaints) / static_cast<double>(state.iterations());
  state.counters["window passes/run"] =
      static_cast<double>(passCount) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ClickToLog)
    ->ArgName("threads")
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// The same replay headless, drawn ("Continuous"), as `ordavex-cli run 1` makes it.
void BM_HeadlessDrawn(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  Workspace workspace;
  LayoutRasters rasters;
  StringSink memo;
  ScenarioApp app(rasters.panels, &memo);
  app.SetThreads(threads);
  for (auto _ : state) {
    app.RunScenarioCommand(1);
    benchmark::DoNotOptimize(app.k);
  }
}
BENCHMARK(BM_HeadlessDrawn)
    ->ArgName("threads")
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
}  // namespace ordavex

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  ordavex::Application app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
