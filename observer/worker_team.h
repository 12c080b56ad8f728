#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "observer/cache_lines.h"

namespace ordavex {

// A team of threads for jobs made of many tasks of a few microseconds, such as the contractions
// of one paving. A general task scheduler puts an idle thread to sleep and wakes it when work
// appears; on a virtual machine that wake-up can take longer than the task. Here a thread that
// waits (for a task of the running job, for the next job, or, the caller, for the job's end)
// first spins for a short while, so that on idle cores the next task or the next step's paving
// finds it awake; then it sleeps, and it sleeps at once when it finds that it was descheduled
// while it spun: the cores are shared with other work then, and a spinning thread would only take
// time from the threads that work, this job's or other processes'.
//
// A worker takes part in a job only if it comes while the job is open: the caller never waits for
// a worker that has not come, or that sleeps, only for those running a task or leaving. So a job
// on a machine whose cores are all busy costs what its caller and the workers that get a core
// make of it, not the time the slowest worker waits for one.
//
// Tasks are ints, taken in the order they were pushed. A job runs `body(task, slot)` for its
// first task and for every task pushed while it runs, on the calling thread (slot 0) and up to
// threads - 1 workers (slots 1 and up); Run returns once every task has finished and no worker
// touches the job any more.
class WorkerTeam {
 public:
  // How long a worker spins after a job before it sleeps.
  static constexpr auto kSpinBetweenJobs = std::chrono::microseconds(300);
  // How long a thread spins for a task of the running job, or for its end, before it sleeps.
  static constexpr auto kSpinInJob = std::chrono::microseconds(50);
  // A gap this long between two looks at the clock while spinning means the thread was
  // descheduled: it sleeps at once.
  static constexpr auto kDescheduled = std::chrono::microseconds(20);

  WorkerTeam() = default;
  ~WorkerTeam();
  WorkerTeam(const WorkerTeam&) = delete;
  WorkerTeam& operator=(const WorkerTeam&) = delete;

  // Runs a job on `threads` threads, the caller included, that pushes at most `capacity` tasks
  // in all (the first ones included). The first exception a task throws is thrown here once
  // the job has ended; the remaining tasks still run. Workers are started at the first job that
  // needs them, and their queue is sized here, so later jobs of no greater size allocate nothing.
  template <class Body>
  void Run(int threads, std::size_t capacity, int first, Body& body) {
    Run(threads, capacity, std::span<const int>(&first, 1), body);
  }
  // The same with several first tasks, pushed in their order before any is taken.
  template <class Body>
  void Run(int threads, std::size_t capacity, std::span<const int> first, Body& body) {
    Job job{&body, [](void* b, int task, int slot) { (*static_cast<Body*>(b))(task, slot); }};
    RunJob(threads, capacity, first, job);
  }

  // Queues a task of the running job; called from its tasks.
  void Push(int task);

  // Workers started so far.
  int Workers() const { return static_cast<int>(workers_.size()); }

 private:
  struct Job {
    void* body;
    void (*call)(void*, int, int);
  };
  struct alignas(kCacheLineSpan) Worker {
    std::atomic<unsigned> go{0};
    std::atomic<bool> sleeping{false};
    std::thread thread;
  };

  void RunJob(int threads, std::size_t capacity, std::span<const int> first, const Job& job);
  void WorkerLoop(Worker& self, int slot);
  // A worker's part in the job numbered `job`, if it is still open when the worker comes.
  void Join(int job, int slot);
  // Takes and runs the job's tasks. Returns true once no task is left or running; false when it
  // has spun kSpinInJob without finding a task, the job still running (`seen` is then the wake-up
  // count read before the last look at the queue, to sleep on).
  bool Work(int slot, unsigned& seen);
  // Runs the caller's part: tasks, and sleeps between them, until the job has ended.
  void WorkUntilEnd();
  void RunTask(int task, int slot);
  // Wakes the threads that sleep in a job: after a push (one of them) or at its end (all).
  void Signal(bool all);

  std::vector<std::unique_ptr<Worker>> workers_;
  std::atomic<bool> stop_{false};

  // The running job. Written by the caller before it wakes the workers.
  const Job* job_ = nullptr;
  std::unique_ptr<std::atomic<int>[]> slots_;
  std::size_t capacity_ = 0;
  alignas(kCacheLineSpan) std::atomic<std::size_t> head_{0};
  alignas(kCacheLineSpan) std::atomic<std::size_t> tail_{0};
  // Tasks pushed and not yet finished.
  alignas(kCacheLineSpan) std::atomic<long> pending_{0};
  // Bumped by every push and by the job's end; the threads that wait in a job sleep on it.
  alignas(kCacheLineSpan) std::atomic<unsigned> signal_{0};
  // The number of the open job, 0 while none is; workers inside it (running a task, looking for
  // one, or leaving), and a count bumped by every worker that leaves, which the caller sleeps on
  // after closing the job.
  alignas(kCacheLineSpan) std::atomic<int> open_{0};
  // The open job's threads, the caller's slot 0 included.
  std::atomic<int> threads_{0};
  std::atomic<int> inside_{0};
  std::atomic<unsigned> left_{0};
  int jobs_ = 0;
  std::mutex errorMutex_;
  std::exception_ptr error_;
};

}  // namespace ordavex
