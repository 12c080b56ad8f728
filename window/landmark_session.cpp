#include "window/landmark_session.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <chrono>
#include <exception>
#include <new>

#include <charconv>
#include <limits>

#include "run/landmark_baseline_outputs.h"
#include "run/landmark_run.h"

namespace ordavex {

namespace {

// The least time between two Progress signals.
constexpr auto kProgressEvery = std::chrono::milliseconds(250);

// A cell of the baselines' trace columns as a number; NaN for an empty one.
double Cell(const std::vector<std::string>& cells, std::size_t i) {
  double v = std::numeric_limits<double>::quiet_NaN();
  if (i < cells.size() && !cells[i].empty()) {
    std::from_chars(cells[i].data(), cells[i].data() + cells[i].size(), v);
  }
  return v;
}

// The index of `column` among `columns`; columns.size() when it is not there.
std::size_t Find(const std::vector<std::string>& columns, const std::string& column) {
  std::size_t i = 0;
  while (i < columns.size() && columns[i] != column) {
    ++i;
  }
  return i;
}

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
    // The baseline filters as the command line runs them, through their output groups: their
    // trace cells give each step's position and standard deviations.
    std::vector<std::unique_ptr<LandmarkOutputGroup>> groups = LandmarkOutputGroups(run);
    std::vector<LandmarkOutputGroup*> filters;
    for (const auto& g : groups) {
      if (dynamic_cast<EkfOutputs*>(g.get()) != nullptr) {
        filters.push_back(g.get());
      }
    }
    std::vector<std::string> cells;
    while (run.HasNextStep() && !stop_) {
      const LandmarkStepFacts& facts = run.NextStep();
      LandmarkRecord record = RecordStep(run, facts);
      for (LandmarkOutputGroup* g : filters) {
        const auto* ekf = static_cast<EkfOutputs*>(g);
        const std::vector<std::string> columns = g->Columns();
        cells.clear();
        g->Step(run, facts, cells);
        const std::string& n = ekf->Name();
        const double sx = Cell(cells, Find(columns, n + "_sd_x"));
        const double sy = Cell(cells, Find(columns, n + "_sd_y"));
        record.filters.push_back({Cell(cells, Find(columns, n + "_x")),
                                  Cell(cells, Find(columns, n + "_y")), sx * sx, sy * sy});
      }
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
