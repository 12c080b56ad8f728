#include "run/run_controller.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <chrono>
#include <exception>
#include <utility>

#include "observer/input_error.h"
#include "run/layout.h"
#include "run/scenario_data.h"

namespace ordavex {

QString RunStateName(RunState state) {
  switch (state) {
    case RunState::kIdle:
      return QStringLiteral("idle");
    case RunState::kRunning:
      return QStringLiteral("running");
    case RunState::kPaused:
      return QStringLiteral("paused");
    case RunState::kStopped:
      return QStringLiteral("stopped");
    case RunState::kFinished:
      return QStringLiteral("finished");
  }
  return {};
}

bool StepRecord::Contains() const {
  return HasEstimate() && estimate[1].inf <= truthX && truthX <= estimate[1].sup &&
         estimate[2].inf <= truthY && truthY <= estimate[2].sup;
}

// The memo as the worker writes it: Text() gives back exactly what was set; a refresh hands the
// text over to the GUI thread.
class RunController::Memo final : public ReportSink {
 public:
  explicit Memo(RunController* owner) : owner_(owner) {}

  std::string Text() const override { return text_; }
  void SetText(const std::string& text) override { text_ = text; }
  void Refresh() override { owner_->HandOverMemo(text_); }

 private:
  RunController* owner_;
  std::string text_ = "Memo1";
};

// The panel the estimator draws into: the raster, with the handover's hooks at each refresh and
// before each change of the picture.
class RunController::HandoverPanel final : public Panel {
 public:
  HandoverPanel(RunController* owner, std::size_t index, Panel* raster)
      : owner_(owner), index_(index), raster_(raster) {}

  int ClientWidth() const override { return raster_->ClientWidth(); }
  int ClientHeight() const override { return raster_->ClientHeight(); }
  void SetPenColour(Colour c) override { raster_->SetPenColour(c); }
  void SetPenWidth(int w) override { raster_->SetPenWidth(w); }
  void SetPenStyle(int style) override { raster_->SetPenStyle(style); }
  void SetBrushColour(Colour c) override { raster_->SetBrushColour(c); }
  void SetBrushStyle(int style) override { raster_->SetBrushStyle(style); }
  void Rectangle(int x1, int y1, int x2, int y2) override {
    owner_->PanelAboutToChange(index_);
    raster_->Rectangle(x1, y1, x2, y2);
  }
  void Ellipse(int x1, int y1, int x2, int y2) override {
    owner_->PanelAboutToChange(index_);
    raster_->Ellipse(x1, y1, x2, y2);
  }
  void MoveTo(int x, int y) override { raster_->MoveTo(x, y); }
  void LineTo(int x, int y) override {
    owner_->PanelAboutToChange(index_);
    raster_->LineTo(x, y);
  }
  void Refresh() override {
    raster_->Refresh();
    owner_->PanelRefreshed(index_);
  }
  SaveResult SaveToFile(const std::string& fileName) override {
    return raster_->SaveToFile(fileName);
  }

 private:
  RunController* owner_;
  std::size_t index_;
  Panel* raster_;
};

RunController::RunController(QObject* parent)
    : QObject(parent), memo_(std::make_unique<Memo>(this)) {
  qRegisterMetaType<ordavex::StepRecord>();
  qRegisterMetaType<ordavex::RunState>();
  std::array<QtPanel*, kFrameCount> rasters{};
  std::array<Panel*, kFrameCount> panels{};
  for (std::size_t i = 0; i < kFrameCount; ++i) {
    rasters_[i] = std::make_unique<QtPanel>(kPanelLayout[i].width, kPanelLayout[i].height);
    figures_[i] = std::make_unique<FigurePanel>(rasters_[i].get());
    panels_[i] = std::make_unique<HandoverPanel>(this, i, figures_[i].get());
    rasters[i] = rasters_[i].get();
    panels[i] = panels_[i].get();
    shown_[i] = rasters_[i]->Image();
  }
  memoText_ = memo_->Text();
  // The estimator draws through the history, which records every call and passes it on.
  history_ = std::make_unique<RunHistory>(rasters, panels);
  // Reads "observer.txt"; a problem with it is kept for StartupError.
  app_ = std::make_unique<ScenarioApp>(history_->Panels(), memo_.get());
  app_->ctx.stop = &stopRequested_;
}

RunController::~RunController() {
  {
    std::lock_guard lock(controlMutex_);
    stopRequested_ = true;
  }
  control_.notify_all();
  if (worker_.joinable()) {
    worker_.join();
  }
}

void RunController::Start(const RunRequest& request) {
  // Both files are read before anything changes, so a bad one leaves the current run alone.
  ScenarioData data = ReadScenarioFile(request.scenarioFile);
  const ObserverSettings settings = ReadObserverSettings(request.settingsFile);
  Stop();
  Join();

  app_->SetScenario(std::move(data));
  request_ = request;
  settings_ = settings;
  lastStep_ = StepRecord{};
  lastStep_.total = std::max(app_->data.recordCount - 3, 0);
  {
    std::lock_guard lock(controlMutex_);
    paused_ = false;
    stopRequested_ = false;
    pauseAtStep_ = request.pauseAtStep;
    workerStep_ = 0;
  }
  state_ = RunState::kRunning;
  emit StateChanged(state_);
  worker_ = std::thread([this, request, settings] { Work(request, settings); });
}

void RunController::Pause() {
  {
    std::lock_guard lock(controlMutex_);
    paused_ = true;
  }
  control_.notify_all();
}

void RunController::Resume() {
  {
    std::lock_guard lock(controlMutex_);
    paused_ = false;
    pauseAtStep_ = 0;
  }
  control_.notify_all();
  ShowRunning();
}

void RunController::Step() {
  {
    std::lock_guard lock(controlMutex_);
    pauseAtStep_ = workerStep_ + 1;
    paused_ = false;
  }
  control_.notify_all();
  ShowRunning();
}

void RunController::ShowRunning() {
  // At once, not when the worker gets to it: a command right after this one sees a running run.
  if (state_ == RunState::kPaused) {
    state_ = RunState::kRunning;
    emit StateChanged(state_);
  }
}

void RunController::Stop() {
  {
    std::lock_guard lock(controlMutex_);
    stopRequested_ = true;
  }
  control_.notify_all();
  if (worker_.joinable()) {
    worker_.join();
    // What the worker handed over last (its final state and the end of the run).
    Deliver();
  }
}

void RunController::SetSpeed(int stepsPerSecond) {
  {
    std::lock_guard lock(controlMutex_);
    stepsPerSecond_ = std::max(stepsPerSecond, 0);
  }
  control_.notify_all();
}

int RunController::Speed() const {
  std::lock_guard lock(controlMutex_);
  return stepsPerSecond_;
}

void RunController::SetOptions(bool continuous, bool saveImages) {
  std::lock_guard lock(controlMutex_);
  continuous_ = continuous;
  saveImages_ = saveImages;
}

std::vector<DrawOp> RunController::ShownOps(std::size_t i) const {
  std::lock_guard lock(controlMutex_);
  return figures_[i]->RefreshedOps();
}

void RunController::SetThreads(int threads) {
  Stop();
  app_->SetThreads(threads);
}

bool RunController::WaitUntilIdle(int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (Active()) {
    if (deadline.hasExpired()) {
      return false;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

void RunController::Join() {
  if (worker_.joinable()) {
    worker_.join();
  }
  Deliver();
}

void RunController::Work(RunRequest request, ObserverSettings settings) {
  using Clock = std::chrono::steady_clock;
  QStringList outputErrors;
  QString error;
  bool stopped = false;
  try {
    app_->ctx.arithmetic = request.arithmetic;
    app_->windowNoise = request.windowNoise;
    app_->clearTimePlots = request.clearTimePlots;
    history_->BeginRun();
    app_->BeginRun(request.scenarioNumber, settings);
    RunState shown = RunState::kRunning;
    Clock::time_point due = Clock::now();
    while (app_->HasNextStep()) {
      {
        std::unique_lock lock(controlMutex_);
        for (;;) {
          if (stopRequested_) {
            break;
          }
          if (pauseAtStep_ > 0 && app_->k >= pauseAtStep_) {
            paused_ = true;
            pauseAtStep_ = 0;
          }
          if (paused_) {
            HandOverDuePanels(true);
            if (shown != RunState::kPaused) {
              shown = RunState::kPaused;
              HandOverState(shown);
            }
            control_.wait(lock);
            // A resumed run starts its pace again from now.
            due = Clock::now();
            continue;
          }
          if (stepsPerSecond_ != kFullSpeed && Clock::now() < due) {
            control_.wait_until(lock, due);
            continue;
          }
          // A watched run never outruns the screen: the next step waits until the GUI thread
          // has taken the pictures of the previous one.
          if (stepsPerSecond_ != kFullSpeed && DeliveryPending()) {
            control_.wait_for(lock, std::chrono::milliseconds(5));
            continue;
          }
          break;
        }
        if (stopRequested_) {
          stopped = true;
          break;
        }
        if (shown != RunState::kRunning) {
          shown = RunState::kRunning;
          HandOverState(shown);
        }
        app_->continuous = continuous_;
        app_->saveImages = saveImages_;
        // Every picture of this step reaches the screen when it is watched or followed by a
        // pause or the end.
        eager_ = stepsPerSecond_ != kFullSpeed || pauseAtStep_ == app_->k + 1 ||
                 app_->k + 1 >= app_->data.recordCount - 3;
        if (stepsPerSecond_ != kFullSpeed) {
          due =
              std::max(due + std::chrono::microseconds(1'000'000 / stepsPerSecond_), Clock::now());
        }
      }
      const StepOutcome outcome = app_->NextStep();
      history_->EndStep({app_->ctx.t, app_->obs.bk, memo_->Text(), outcome.paving,
                         DescribeStep(app_->obs, app_->ctx, app_->data, app_->k, outcome)});
      StepRecord record;
      record.k = app_->k;
      record.total = app_->data.recordCount - 3;
      record.t = app_->ctx.t;
      record.bk = app_->obs.bk;
      if (outcome.paved) {
        record.estimate = outcome.estimate;
      }
      const auto r = static_cast<std::size_t>(app_->k);
      record.truthX = app_->data.posX[r];
      record.truthY = app_->data.posY[r];
      {
        std::lock_guard lock(controlMutex_);
        workerStep_ = app_->k;
      }
      HandOverDuePanels(false);
      std::lock_guard lock(handoverMutex_);
      handover_.steps.push_back(std::move(record));
      QueueDelivery();
    }
    app_->EndRun();
    HandOverDuePanels(true);
  } catch (const StepInterrupted&) {
    stopped = true;
    app_->EndRun();
    ShowLastFinishedStep();
  } catch (const std::exception& e) {
    // A log that cannot be opened, or a failed allocation; the log is closed with what was done.
    app_->EndRun();
    error = QString::fromLocal8Bit(e.what());
  } catch (...) {
    app_->EndRun();
    error = QStringLiteral("The replay failed with an unknown error");
  }
  for (const std::string& message : app_->outputErrors) {
    outputErrors << QString::fromStdString(message);
  }
  std::lock_guard lock(handoverMutex_);
  handover_.states.push_back(stopped ? RunState::kStopped : RunState::kFinished);
  handover_.ended = true;
  handover_.outputErrors = outputErrors;
  handover_.error = error;
  QueueDelivery();
}

void RunController::ShowLastFinishedStep() {
  // The abandoned step has refreshed some panels (the curves) and the memo already.
  const int k = history_->Steps();
  const std::array<QImage, kFrameCount> pictures = history_->Pictures(k);
  std::lock_guard lock(handoverMutex_);
  for (std::size_t i = 0; i < kFrameCount; ++i) {
    handover_.images[i] = pictures[i];
    pending_[i] = false;
    dropped_[i] = false;
  }
  handover_.panels = (std::uint32_t{1} << kFrameCount) - 1;
  if (k > 0) {
    handover_.memo = history_->Entry(k).memo;
    handover_.memoChanged = true;
  }
  QueueDelivery();
}

void RunController::PanelRefreshed(std::size_t i) {
  pending_[i] = true;
  if (eager_ || std::chrono::steady_clock::now() - handedOver_[i] >= kFrame) {
    std::lock_guard lock(handoverMutex_);
    HandOverPanel(i);
  }
}

void RunController::PanelAboutToChange(std::size_t i) {
  if (!pending_[i]) {
    return;
  }
  // The refreshed picture is handed over now, or taken from the history if the run waits or
  // ends before the panel is refreshed again.
  if (std::chrono::steady_clock::now() - handedOver_[i] >= kFrame) {
    std::lock_guard lock(handoverMutex_);
    HandOverPanel(i);
  } else {
    dropped_[i] = true;
  }
  pending_[i] = false;
}

void RunController::HandOverDuePanels(bool all) {
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(handoverMutex_);
  for (std::size_t i = 0; i < kFrameCount; ++i) {
    if (pending_[i] && (all || now - handedOver_[i] >= kFrame)) {
      HandOverPanel(i);
    } else if (all && dropped_[i]) {
      // The latest refreshed picture was dropped, and the raster has changed since.
      handover_.images[i] = history_->LatestPicture(i);
      handover_.panels |= std::uint32_t{1} << i;
      dropped_[i] = false;
      handedOver_[i] = now;
      QueueDelivery();
    }
  }
}

void RunController::HandOverPanel(std::size_t i) {
  // Shares the raster's data; the worker's next drawing into it copies it first.
  handover_.images[i] = rasters_[i]->Image();
  handover_.panels |= std::uint32_t{1} << i;
  pending_[i] = false;
  dropped_[i] = false;
  handedOver_[i] = std::chrono::steady_clock::now();
  QueueDelivery();
}

void RunController::HandOverMemo(const std::string& text) {
  std::lock_guard lock(handoverMutex_);
  handover_.memo = text;
  handover_.memoChanged = true;
  QueueDelivery();
}

void RunController::HandOverState(RunState state) {
  std::lock_guard lock(handoverMutex_);
  handover_.states.push_back(state);
  QueueDelivery();
}

void RunController::QueueDelivery() {
  // One delivery at a time is queued; it takes everything handed over until it runs.
  if (!handover_.queued) {
    handover_.queued = true;
    QMetaObject::invokeMethod(this, &RunController::Deliver, Qt::QueuedConnection);
  }
}

bool RunController::DeliveryPending() {
  std::lock_guard lock(handoverMutex_);
  return handover_.queued;
}

void RunController::Deliver() {
  Handover taken;
  {
    std::lock_guard lock(handoverMutex_);
    taken = std::move(handover_);
    handover_ = Handover{};
  }
  control_.notify_all();
  for (std::size_t i = 0; i < kFrameCount; ++i) {
    if ((taken.panels >> i) & 1U) {
      shown_[i] = std::move(taken.images[i]);
    }
  }
  if (taken.panels != 0) {
    emit PanelsRefreshed(taken.panels);
  }
  if (taken.memoChanged) {
    memoText_ = std::move(taken.memo);
    emit MemoRefreshed();
  }
  for (const StepRecord& step : taken.steps) {
    lastStep_ = step;
    emit StepFinished(step);
  }
  for (RunState state : taken.states) {
    if (state != state_) {
      state_ = state;
      emit StateChanged(state_);
    }
  }
  if (taken.ended) {
    if (worker_.joinable()) {
      worker_.join();
    }
    emit RunEnded(taken.outputErrors, taken.error);
  }
}

}  // namespace ordavex
