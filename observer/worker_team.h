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
// appears; on a virtual machine that wake-up can take longer than the task. Here, while a job
// runs, its threads spin on the job's queue, and between jobs they keep spinning for a short
// while before they sleep, so that the next step's paving finds them awake.
//
// Tasks are ints, taken in the order they were pushed. A job runs `body(task, slot)` for its
// first task and for every task pushed while it runs, on the calling thread (slot 0) and up to
// threads - 1 workers (slots 1 and up); Run returns once every task has finished and no worker
// touches the job any more.
class WorkerTeam {
 public:
  // How long a worker spins after a job before it sleeps.
  static constexpr auto kSpinBetweenJobs = std::chrono::microseconds(300);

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
  // Takes and runs the job's tasks until none is left or running.
  void Work(int slot);
  void RunTask(int task, int slot);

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
  // Workers that have left the job.
  alignas(kCacheLineSpan) std::atomic<int> left_{0};
  std::mutex errorMutex_;
  std::exception_ptr error_;
};

}  // namespace ordavex
