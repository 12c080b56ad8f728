#pragma once

#include <QImage>
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "observer/context.h"
#include "observer/paving.h"
#include "run/qt_panel.h"
#include "run/run_statistics.h"

namespace ordavex {

// What the timeline and the step inspector show of one finished step besides the pictures.
struct StepEntry {
  double t = 0.0;
  double bk = 1.0;
  // The memo's text at the end of the step.
  std::string memo;
  PavingCounts paving;
  StepFacts facts;
};

// The pictures, memo and facts of every step of the current run, to show any step again exactly
// as a run stopped after it shows it: a stopped run shows, in each panel, the picture of the
// panel's latest refresh.
//
// The estimator draws through Panels(), which record every call (in a compact byte code) and pass
// it on. A panel's picture is rebuilt by replaying its calls from the nearest earlier restart
// point: a copy of the picture taken every `snapshotEvery` steps, or a call that paints the whole
// panel over with a solid brush (the panels that the estimator wipes at every step need no copy).
//
// Recording (Panels(), BeginRun, EndStep) happens on the thread that runs the estimator; the
// other members may be called from any thread meanwhile.
class RunHistory {
 public:
  static constexpr int kDefaultSnapshotEvery = 50;

  // rasters[i]: the raster whose picture panel i ends up in; next[i]: where the recorded calls
  // go on, the raster itself or a layer that passes every call on to it at once. Both outlive
  // the history.
  RunHistory(const std::array<QtPanel*, kFrameCount>& rasters,
             const std::array<Panel*, kFrameCount>& next,
             int snapshotEvery = kDefaultSnapshotEvery);
  ~RunHistory();
  RunHistory(const RunHistory&) = delete;
  RunHistory& operator=(const RunHistory&) = delete;

  // The panels to give the estimator.
  std::array<Panel*, kFrameCount> Panels();

  // Forgets the previous run. What the panels show now, before the run draws anything (the
  // view of step 0, and of a panel not yet refreshed in the run), is each panel's picture at its
  // latest refresh in the previous run, or, for a panel never refreshed, what it showed before.
  // Before the first run that is the raster's picture when the history was made.
  void BeginRun();
  // Step Steps() + 1 has ended.
  void EndStep(StepEntry entry);

  // Steps recorded in the current run.
  int Steps() const;
  // Step k, 1 <= k <= Steps(); throws std::out_of_range otherwise.
  StepEntry Entry(int k) const;
  // The pictures shown at the end of step k (0: at the start of the run), 0 <= k <= Steps();
  // throws std::out_of_range otherwise.
  std::array<QImage, kFrameCount> Pictures(int k) const;

  // Panel i's picture at its latest refresh so far; on the recording thread.
  QImage LatestPicture(std::size_t panel);

  // Memory held: recorded calls, pictures (a picture shared by several copies once) and
  // entries, in bytes.
  std::size_t Bytes() const;

 private:
  class Recorder;
  // Where a rebuild can start: the picture (null after a whole-panel paint, whose result does
  // not depend on it) and the canvas settings before the call at `position`.
  struct Restart {
    std::size_t position;
    QImage image;
    QtPanel::Canvas canvas;
  };
  struct Track {
    // The recorded calls in fixed-size chunks, so that recording never moves what is recorded.
    std::vector<std::unique_ptr<std::vector<std::uint8_t>>> chunks;
    std::size_t size = 0;
    std::vector<Restart> restarts;
    // What the recording thread has recorded since the last step ended, kept apart so that
    // recording a call takes no lock; moved into the chunks when the step ends.
    std::vector<std::uint8_t> staging;
    std::vector<Restart> stagedRestarts;
    bool restartSinceSnapshot = false;
    QImage shownAtStart;
  };
  // For each panel, its recorded bytes up to its latest refresh (none: not refreshed yet).
  using Shown = std::array<std::optional<std::size_t>, kFrameCount>;

  // On the recording thread, without a lock.
  void Append(std::size_t panel, const std::uint8_t* bytes, std::size_t count, bool refresh);
  void StageRestart(std::size_t panel);
  // With mutex_ held.
  void Commit();
  void AddRestart(std::size_t panel, QImage image);
  std::vector<std::uint8_t> Bytes(const Track& track, std::size_t from, std::size_t to) const;
  QImage Rebuild(std::size_t panel, std::size_t position) const;

  std::array<QtPanel*, kFrameCount> rasters_;
  std::array<std::unique_ptr<Recorder>, kFrameCount> recorders_;
  int snapshotEvery_;

  mutable std::mutex mutex_;
  std::array<Track, kFrameCount> tracks_;
  // Recording thread only.
  Shown shownNow_{};
  std::vector<Shown> shown_;  // shown_[k]: at the end of step k; shown_[0]: at the start
  std::vector<StepEntry> entries_;
};

}  // namespace ordavex
