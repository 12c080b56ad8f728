#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ordavex {

class CampaignFolder;

// A finished run as a worker hands it in: the run's index and row, its wall time and the rank
// of the process that made it.
struct RunResult {
  std::size_t index = 0;
  std::string row;
  double seconds = 0.0;
  int rank = 0;
};

// The runs still to do, handed out one at a time to whoever asks first (the threads of this
// process and the other ranks): a dynamic work queue.
class WorkQueue {
 public:
  explicit WorkQueue(std::vector<std::size_t> pending) : pending_(std::move(pending)) {}
  // The next run, or nothing once all are handed out or Stop() was called.
  std::optional<std::size_t> Next();
  // Hands out nothing more (an interruption); the runs under way still finish.
  void Stop() { stopped_ = true; }
  bool Stopped() const { return stopped_; }

 private:
  std::vector<std::size_t> pending_;
  std::atomic<std::size_t> cursor_{0};
  std::atomic<bool> stopped_{false};
};

// Finished runs on their way from the workers to the one writer.
class ResultQueue {
 public:
  void Push(RunResult result);
  // Takes the oldest result, waiting at most `wait` for one.
  std::optional<RunResult> Pop(std::chrono::milliseconds wait);
  // Wakes a waiting Pop without a result.
  void Notify();

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<RunResult> results_;
};

// Makes a run's row from its index. Must be safe to call from several threads at once.
using RunEvaluator = std::function<std::string(std::size_t index)>;

// Runs on `jobs` threads of oneTBB (< 1: all cores) of this process: each takes the next run
// from `next` until it gives none, and hands the finished run to `results`. Works in the
// background from construction until Done(); the destructor waits for the runs under way.
class LocalWorkers {
 public:
  LocalWorkers(int jobs, std::function<std::optional<std::size_t>()> next, RunEvaluator evaluate,
               ResultQueue& results, int rank);
  ~LocalWorkers();
  LocalWorkers(const LocalWorkers&) = delete;
  LocalWorkers& operator=(const LocalWorkers&) = delete;

  int Jobs() const { return jobs_; }
  // True once no thread works any more; every result is in the queue by then.
  bool Done() const { return done_; }
  // What a run threw, if one did (the workers then stop taking runs).
  std::exception_ptr Error() const;

 private:
  int jobs_;
  std::atomic<bool> done_{false};
  mutable std::mutex errorMutex_;
  std::exception_ptr error_;
  std::thread thread_;
};

// The other processes of an MPI campaign, as rank 0 sees them.
class RemoteWorkers {
 public:
  virtual ~RemoteWorkers() = default;
  // Answers what the other ranks have asked (the next runs of `queue`, or that there are none)
  // and puts what they finished into `results`; returns at once.
  virtual void Serve(WorkQueue& queue, ResultQueue& results) = 0;
  // True once every other rank has been told that there is no more work and has handed in
  // all its results.
  virtual bool Finished() const = 0;
};

// Progress as the writer sees it: runs finished (this session and before) and the total.
using ProgressReport = std::function<void(std::size_t finished, std::size_t total)>;

// Each run as the writer records it.
using RecordedRun = std::function<void(const RunResult& result)>;

// The writer: hands the folder's pending runs to the local workers (and to `remote`, if any),
// in the order `arrange` gives them (run order without it), records every finished run in the
// folder as it arrives (and tells `recorded`), and returns when all are done or, once `stop` is
// set, when the runs under way are done. Returns the number of runs recorded. Rethrows what a
// run threw.
std::size_t DriveCampaign(
    CampaignFolder& folder, int jobs, const RunEvaluator& evaluate, RemoteWorkers* remote,
    const std::atomic<bool>& stop, const ProgressReport& progress,
    const std::function<std::vector<std::size_t>(const std::vector<std::size_t>&)>& arrange = {},
    const RecordedRun& recorded = {});

// Wall time of a run's evaluation, and the row.
RunResult TimedRun(const RunEvaluator& evaluate, std::size_t index, int rank);

}  // namespace ordavex
