// A landmark run in the window: the scenario and its settings read (a bad one refused before
// anything changes), then every step estimated on a thread of its own, each kept as a record the
// analysis view describes. Stop interrupts it between two steps, keeping the steps made.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "interval/rounding.h"
#include "landmarks/scenario.h"
#include "landmarks/settings.h"
#include "run/landmark_description.h"

namespace ordavex {

class LandmarkSession : public QObject {
  Q_OBJECT
 public:
  explicit LandmarkSession(QObject* parent = nullptr);
  ~LandmarkSession() override;

  // Throws InputError naming the file and the line when either cannot be used; a run under way
  // is stopped first only once both are read.
  void Start(const std::string& scenarioFile, const std::string& settingsFile,
             Arithmetic arithmetic);
  void Stop();
  bool Running() const { return running_; }
  // Blocks until the run ends or the time is up; true when it has ended.
  bool WaitUntilDone(int milliseconds);

  // The records of the steps made, from the first'th on (0: all).
  std::vector<LandmarkRecord> Records(std::size_t first = 0) const;
  std::size_t StepsMade() const;
  int StepCount() const { return stepCount_; }
  const LandmarkScenario& Scenario() const { return *scenario_; }
  int Q() const { return settings_.q; }
  const std::string& ScenarioFile() const { return scenarioFile_; }
  // The fault that ended the run early; empty when none did.
  QString Error() const;

 signals:
  // More steps are made (at most every few tenths of a second), or the run has ended.
  void Progress();
  void Finished();

 private:
  void Work(Arithmetic arithmetic);
  void Join();

  std::string scenarioFile_;
  std::shared_ptr<const LandmarkScenario> scenario_;
  LandmarkSettings settings_;
  int stepCount_ = 0;
  std::thread worker_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{false};
  mutable std::mutex mutex_;
  std::vector<LandmarkRecord> records_;
  QString error_;
};

}  // namespace ordavex
