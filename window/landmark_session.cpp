#include "window/landmark_session.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <chrono>
#include <exception>
#include <new>

#include "run/landmark_run.h"

namespace ordavex {

namespace {

// The least time between two Progress signals.
constexpr auto kProgressEvery = std::chrono::milliseconds(250);

}  // namespace

LandmarkSession::LandmarkSession(QObject* parent)
    : QObject(parent), scenario_(std::make_shared<LandmarkScenario>()) {}

LandmarkSession::~LandmarkSession() {
  Stop();
}

void LandmarkSession::Start(const std::string& scenarioFile, const std::string& settingsFile,
                            Arithmetic arithmetic) {
  auto scenario = std::make_shared<LandmarkScenario>(ReadLandmarkScenario(scenarioFile));
  LandmarkSettings settings = ReadLandmarkSettings(settingsFile);
  // The estimator checks the pair (and the run's length) before the thread starts.
  const int steps = LandmarkEstimator(*scenario, settings, 1, arithmetic).StepCount();
  Stop();
  scenario_ = std::move(scenario);
  settings_ = std::move(settings);
  scenarioFile_ = scenarioFile;
  stepCount_ = steps;
  {
    const std::lock_guard lock(mutex_);
    records_.clear();
    error_.clear();
  }
  stop_ = false;
  running_ = true;
  worker_ = std::thread([this, arithmetic] { Work(arithmetic); });
}

void LandmarkSession::Work(Arithmetic arithmetic) {
  using Clock = std::chrono::steady_clock;
  auto due = Clock::now();
  try {
    LandmarkRun run(*scenario_, settings_, 1, arithmetic);
    while (run.HasNextStep() && !stop_) {
      LandmarkRecord record = RecordStep(run, run.NextStep());
      {
        const std::lock_guard lock(mutex_);
        records_.push_back(std::move(record));
      }
      if (Clock::now() >= due) {
        due = Clock::now() + kProgressEvery;
        QMetaObject::invokeMethod(this, &LandmarkSession::Progress, Qt::QueuedConnection);
      }
    }
  } catch (const std::bad_alloc&) {
    const std::lock_guard lock(mutex_);
    error_ = QStringLiteral("Out of memory after %1 steps of %2")
                 .arg(records_.size())
                 .arg(QString::fromStdString(scenarioFile_));
  } catch (const std::exception& e) {
    const std::lock_guard lock(mutex_);
    error_ = QString::fromLocal8Bit(e.what());
  }
  running_ = false;
  QMetaObject::invokeMethod(this, &LandmarkSession::Progress, Qt::QueuedConnection);
  QMetaObject::invokeMethod(this, &LandmarkSession::Finished, Qt::QueuedConnection);
}

void LandmarkSession::Join() {
  if (worker_.joinable()) {
    worker_.join();
  }
}

void LandmarkSession::Stop() {
  stop_ = true;
  Join();
}

bool LandmarkSession::WaitUntilDone(int milliseconds) {
  const QDeadlineTimer deadline(milliseconds);
  while (running_ && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  if (running_) {
    return false;
  }
  Join();
  // The queued signals of the end.
  QCoreApplication::processEvents();
  return true;
}

std::vector<LandmarkRecord> LandmarkSession::Records(std::size_t first) const {
  const std::lock_guard lock(mutex_);
  if (first >= records_.size()) {
    return {};
  }
  return {records_.begin() + static_cast<std::ptrdiff_t>(first), records_.end()};
}

std::size_t LandmarkSession::StepsMade() const {
  const std::lock_guard lock(mutex_);
  return records_.size();
}

QString LandmarkSession::Error() const {
  const std::lock_guard lock(mutex_);
  return error_;
}

}  // namespace ordavex
