#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "interval/box.h"
#include "observer/context.h"
#include "run/figure_panel.h"
#include "run/qt_panel.h"
#include "run/run_history.h"
#include "run/scenario_app.h"

namespace ordavex {

// Where a run is: idle before the first run, running, paused between two steps, stopped early
// by the user, or finished at the scenario's last step.
enum class RunState { kIdle, kRunning, kPaused, kStopped, kFinished };

// "idle", "running", "paused", "stopped", "finished".
QString RunStateName(RunState state);

// One finished step, as the status bar and a timeline show it.
struct StepRecord {
  int k = 0;
  // Steps of the whole run (recordCount - 3).
  int total = 0;
  double t = 0.0;
  double bk = 1.0;
  // The paved estimate of the step, before the prediction; empty while the windows fill.
  box estimate;
  double truthX = 0.0;
  double truthY = 0.0;

  bool HasEstimate() const { return !IsEmpty(estimate); }
  // The true position lies in the estimate (false without one).
  bool Contains() const;
};

// What to replay: a scenario file, the settings file, and N in the bitmap names
// ("scenario" N "all.bmp" and so on: the button's number, or ScenarioNumberOfFile of an opened
// file).
struct RunRequest {
  std::string scenarioFile;
  std::string settingsFile = "observer.txt";
  int scenarioNumber = 1;
  // > 0: the run pauses once this step is made (1: a paused run at its first step).
  int pauseAtStep = 0;
  Arithmetic arithmetic = Arithmetic::kReference;
  // The window's propagation carries the process noise (ObserverSettings::windowNoise).
  bool windowNoise = false;
  // The time plots cleared before the run (ScenarioApp::clearTimePlots).
  bool clearTimePlots = false;
};

// Steps per second of the playback; 0 is as fast as possible.
inline constexpr int kFullSpeed = 0;

// The shortest time between two handovers of one panel at full speed: one display frame.
inline constexpr std::chrono::milliseconds kFrame{16};

// Runs the estimator off the GUI thread. A worker thread owns the application state and the
// eleven rasters while a run lasts; the picture of a panel at a refresh the estimator makes is
// handed to the GUI thread, which only shows the latest one (Image(i), MemoText()). Commands
// (pause, step, stop, speed) take effect between two steps, so a run that is paused, stepped or
// slowed gives exactly the log, bitmaps and records of an uninterrupted one.
//
// Handing a picture over costs a copy of the raster once the estimator draws on, so at full
// speed a panel's refreshed picture is handed over at most once per display frame (kFrame); one
// refreshed less than a frame after the previous handover is dropped when the estimator draws
// into the panel again (the run history rebuilds it if the run waits or ends before the panel's
// next refresh). At a set speed, on the step before a pause and on the last step, every
// refresh is handed over, and a step waits until the GUI thread has taken the previous one's
// pictures; when the run waits or ends, every panel shows its latest refresh.
//
// All signals are emitted on the controller's (GUI) thread, in the order of the worker's events.
class RunController : public QObject {
  Q_OBJECT
 public:
  explicit RunController(QObject* parent = nullptr);
  // Stops a run in progress (its log and final bitmaps are written) and waits for it.
  ~RunController() override;

  // Reads the scenario and settings files, then stops a run in progress and starts the new one.
  // Throws InputError, naming the file and line, before changing anything when either file is
  // unusable.
  void Start(const RunRequest& request);

  void Pause();
  // Resumes a paused run.
  void Resume();
  // One step, then pause: from a paused or running run. Does nothing when no run is in progress.
  void Step();
  // Ends the run at once: a step under way is abandoned, the closing log lines of the last
  // finished step and the two final bitmaps are written, and the panels and the memo show that
  // step. Returns once the run has ended.
  void Stop();
  // Steps per second (kFullSpeed: as fast as possible); takes effect at the next step.
  void SetSpeed(int stepsPerSecond);
  int Speed() const;
  // The check items "Continuous" and "Save images", read before every step.
  void SetOptions(bool continuous, bool saveImages);
  // Paving threads of the next runs (< 1: all cores).
  void SetThreads(int threads);

  RunState State() const { return state_; }
  // A run is in progress (running or paused).
  bool Active() const { return state_ == RunState::kRunning || state_ == RunState::kPaused; }
  // The last step handed over (k = 0 before the first).
  const StepRecord& LastStep() const { return lastStep_; }
  const RunRequest& Request() const { return request_; }

  // The picture panel i showed at its latest refresh, and the memo's text (report line breaks
  // "\r\n" as the estimator writes them).
  const QImage& Image(std::size_t i) const { return shown_[i]; }
  const std::string& MemoText() const { return memoText_; }

  // The application state and rasters; only to be read while no run is in progress.
  const ScenarioApp& App() const { return *app_; }
  const QtPanel& Raster(std::size_t i) const { return *rasters_[i]; }
  // The drawing calls of panel i's picture at its latest refresh (what Image(i) shows); only
  // while no run is running (a paused one is fine).
  std::vector<DrawOp> ShownOps(std::size_t i) const;
  // The settings-file problem found at construction; empty when there was none.
  const std::string& StartupError() const { return app_->StartupError(); }

  // The pictures, memo and facts of every step of the current (or last) run, recorded as the
  // worker makes them; any step of it can be shown again.
  // The settings the latest run was started with.
  const ObserverSettings& Settings() const { return settings_; }
  const RunHistory& History() const { return *history_; }

  // Waits (processing events) until no run is in progress; false on timeout.
  bool WaitUntilIdle(int timeoutMs);

 signals:
  // Panels whose picture changed (bit i for panel i).
  void PanelsRefreshed(std::uint32_t panels);
  void MemoRefreshed();
  // Every step, in order.
  void StepFinished(const ordavex::StepRecord& step);
  void StateChanged(ordavex::RunState state);
  // Once per run, after its last step: the outputs that could not be written (each message names
  // the file and the reason), and the message of an error that ended it (empty when none).
  void RunEnded(const QStringList& outputErrors, const QString& error);

 private:
  class Memo;
  // What the worker has handed over and the GUI thread has not taken yet.
  struct Handover {
    std::array<QImage, kFrameCount> images;
    std::uint32_t panels = 0;
    std::string memo;
    bool memoChanged = false;
    std::vector<StepRecord> steps;
    std::vector<RunState> states;
    bool ended = false;
    QStringList outputErrors;
    QString error;
    bool queued = false;
  };

  class HandoverPanel;

  void Work(RunRequest request, ObserverSettings settings);
  // Called on the worker thread: at a refresh of panel i, before drawing into it, at the end of
  // a step and before the run waits or ends.
  void PanelRefreshed(std::size_t i);
  void PanelAboutToChange(std::size_t i);
  void HandOverDuePanels(bool all);
  // After an abandoned step: hands over the pictures and the memo of the last finished one.
  void ShowLastFinishedStep();
  void HandOverPanel(std::size_t i);  // with handoverMutex_ held
  void HandOverMemo(const std::string& text);
  void HandOverState(RunState state);
  void QueueDelivery();  // with handoverMutex_ held
  void ShowRunning();
  bool DeliveryPending();
  // On the GUI thread.
  void Deliver();
  void Join();

  std::unique_ptr<Memo> memo_;
  std::array<std::unique_ptr<QtPanel>, kFrameCount> rasters_;
  std::array<std::unique_ptr<FigurePanel>, kFrameCount> figures_;
  std::array<std::unique_ptr<HandoverPanel>, kFrameCount> panels_;
  // Worker-side: a refreshed picture not handed over yet, and when each panel was last handed
  // over; every refresh is handed over while eager_.
  std::array<bool, kFrameCount> pending_{};
  // A refreshed picture was dropped and no later one handed over.
  std::array<bool, kFrameCount> dropped_{};
  std::array<std::chrono::steady_clock::time_point, kFrameCount> handedOver_{};
  bool eager_ = true;
  std::unique_ptr<RunHistory> history_;
  std::unique_ptr<ScenarioApp> app_;
  std::thread worker_;

  // Commands to the worker.
  mutable std::mutex controlMutex_;
  std::condition_variable control_;
  bool paused_ = false;
  // Also the estimator's stop token: a step under way when it is set is abandoned.
  std::atomic<bool> stopRequested_{false};
  int pauseAtStep_ = 0;
  int workerStep_ = 0;
  int stepsPerSecond_ = kFullSpeed;
  bool continuous_ = true;
  bool saveImages_ = false;

  std::mutex handoverMutex_;
  Handover handover_;

  // GUI-thread copies.
  ObserverSettings settings_;
  RunRequest request_;
  RunState state_ = RunState::kIdle;
  StepRecord lastStep_;
  std::array<QImage, kFrameCount> shown_;
  std::string memoText_;
};

}  // namespace ordavex

Q_DECLARE_METATYPE(ordavex::StepRecord)
Q_DECLARE_METATYPE(ordavex::RunState)
