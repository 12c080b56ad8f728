#include "experiment/campaign_runner.h"

#include <tbb/info.h>
#include <tbb/parallel_pipeline.h>
#include <tbb/task_arena.h>

#include "experiment/campaign_folder.h"
#include "observer/context.h"

namespace ordavex {

std::optional<std::size_t> WorkQueue::Next() {
  if (stopped_) {
    return std::nullopt;
  }
  const std::size_t i = cursor_.fetch_add(1);
  if (i >= pending_.size()) {
    return std::nullopt;
  }
  return pending_[i];
}

void ResultQueue::Push(RunResult result) {
  {
    const std::lock_guard lock(mutex_);
    results_.push_back(std::move(result));
  }
  ready_.notify_one();
}

std::optional<RunResult> ResultQueue::Pop(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  if (results_.empty()) {
    ready_.wait_for(lock, wait);
  }
  if (results_.empty()) {
    return std::nullopt;
  }
  RunResult result = std::move(results_.front());
  results_.pop_front();
  return result;
}

void ResultQueue::Notify() {
  ready_.notify_all();
}

RunResult TimedRun(const RunEvaluator& evaluate, std::size_t index, int rank) {
  const auto started = std::chrono::steady_clock::now();
  RunResult result;
  result.index = index;
  result.rank = rank;
  result.row = evaluate(index);
  result.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return result;
}

LocalWorkers::LocalWorkers(int jobs, std::function<std::optional<std::size_t>()> next,
                           RunEvaluator evaluate, ResultQueue& results, int rank)
    : jobs_(jobs < 1 ? tbb::info::default_concurrency() : jobs) {
  thread_ =
      std::thread([this, next = std::move(next), evaluate = std::move(evaluate), &results, rank] {
        try {
          tbb::task_arena arena(jobs_);
          arena.execute([&] {
            // One token per job: a serial stage takes the next run, the runs go on in parallel, and
            // each finished run is handed in at once.
            tbb::parallel_pipeline(
                static_cast<std::size_t>(jobs_),
                tbb::make_filter<void, std::size_t>(tbb::filter_mode::serial_in_order,
                                                    [&](tbb::flow_control& control) -> std::size_t {
                                                      const auto index = next();
                                                      if (!index) {
                                                        control.stop();
                                                        return 0;
                                                      }
                                                      return *index;
                                                    }) &
                    tbb::make_filter<std::size_t, void>(
                        tbb::filter_mode::parallel, [&](std::size_t index) {
                          try {
                            results.Push(TimedRun(evaluate, index, rank));
                          } catch (const StepInterrupted&) {
                            // Stopped part-way: not a result; a resumed campaign does it again.
                          }
                        }));
          });
        } catch (...) {
          const std::lock_guard lock(errorMutex_);
          error_ = std::current_exception();
        }
        done_ = true;
        results.Notify();
      });
}

LocalWorkers::~LocalWorkers() {
  if (thread_.joinable()) {
    thread_.join();
  }
}

std::exception_ptr LocalWorkers::Error() const {
  const std::lock_guard lock(errorMutex_);
  return error_;
}

std::size_t DriveCampaign(
    CampaignFolder& folder, int jobs, const RunEvaluator& evaluate, RemoteWorkers* remote,
    const std::atomic<bool>& stop, const ProgressReport& progress,
    const std::function<std::vector<std::size_t>(const std::vector<std::size_t>&)>& arrange,
    const RecordedRun& recorded) {
  WorkQueue queue(arrange ? arrange(folder.Pending()) : folder.Pending());
  ResultQueue results;
  const std::size_t total = folder.Rows().size();
  std::size_t count = 0;
  if (progress) {
    progress(folder.Finished(), total);
  }
  LocalWorkers local(
      jobs, [&queue]() { return queue.Next(); }, evaluate, results, 0);
  // Whatever ends the loop (a file that cannot be written, say), the workers take no new run.
  struct StopOnExit {
    WorkQueue& queue;
    ~StopOnExit() { queue.Stop(); }
  } stopOnExit{queue};
  // Remote ranks are polled often; alone we only wake for results.
  const auto wait = std::chrono::milliseconds(remote != nullptr ? 1 : 200);
  while (true) {
    if (stop || local.Error()) {
      queue.Stop();
    }
    if (remote != nullptr) {
      remote->Serve(queue, results);
    }
    // Done is read before the queue is drained: every result handed in before it is seen.
    const bool finished = local.Done() && (remote == nullptr || remote->Finished());
    const auto record = [&](const RunResult& result) {
      folder.Record(result.index, result.row, result.seconds, result.rank);
      ++count;
      if (recorded) {
        recorded(result);
      }
      if (progress) {
        progress(folder.Finished(), total);
      }
      // A stop asked for meanwhile hands out no further run.
      if (stop) {
        queue.Stop();
      }
    };
    while (auto result = results.Pop(std::chrono::milliseconds(0))) {
      record(*result);
    }
    if (finished) {
      break;
    }
    if (auto result = results.Pop(wait)) {
      record(*result);
    }
  }
  if (const auto error = local.Error()) {
    std::rethrow_exception(error);
  }
  return count;
}

}  // namespace ordavex
