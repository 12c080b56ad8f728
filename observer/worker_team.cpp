#include "observer/worker_team.h"

#include <chrono>
#include <stdexcept>

namespace ordavex {

namespace {

// Tells the processor that this is a spin loop.
inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

constexpr int kEmpty = -1;

}  // namespace

WorkerTeam::~WorkerTeam() {
  stop_.store(true);
  for (auto& w : workers_) {
    w->go.fetch_add(1);
    w->go.notify_one();
  }
  for (auto& w : workers_) {
    w->thread.join();
  }
}

void WorkerTeam::Push(int task) {
  // Counted before it can be taken, so that the count of a running job never reaches 0 early:
  // the task that pushes is itself still counted.
  pending_.fetch_add(1);
  const std::size_t at = tail_.fetch_add(1);
  if (at >= capacity_) {
    // The job pushed more than it said; the task is lost, and the job says so when it ends.
    pending_.fetch_sub(1);
    const std::lock_guard<std::mutex> lock(errorMutex_);
    if (!error_) {
      error_ = std::make_exception_ptr(std::logic_error("WorkerTeam: job exceeded its capacity"));
    }
    return;
  }
  slots_[at].store(task, std::memory_order_release);
}

void WorkerTeam::RunJob(int threads, std::size_t capacity, std::span<const int> first,
                        const Job& job) {
  const int helpers = threads < 1 ? 0 : threads - 1;
  if (capacity_ < capacity) {
    slots_ = std::make_unique<std::atomic<int>[]>(capacity);
    for (std::size_t i = 0; i < capacity; ++i) {
      slots_[i].store(kEmpty, std::memory_order_relaxed);
    }
    capacity_ = capacity;
  }
  if (Workers() < helpers) {
    // Reserved first, so that a started thread always has its place in the list.
    workers_.reserve(static_cast<std::size_t>(helpers));
    while (Workers() < helpers) {
      auto w = std::make_unique<Worker>();
      Worker* self = w.get();
      const int slot = Workers() + 1;
      self->thread = std::thread([this, self, slot] { WorkerLoop(*self, slot); });
      workers_.push_back(std::move(w));
    }
  }
  job_ = &job;
  head_.store(0);
  tail_.store(0);
  pending_.store(0);
  left_.store(0);
  error_ = nullptr;
  for (const int task : first) {
    Push(task);
  }
  for (int i = 0; i < helpers; ++i) {
    Worker& w = *workers_[static_cast<std::size_t>(i)];
    w.go.fetch_add(1);
    if (w.sleeping.load()) {
      w.go.notify_one();
    }
  }
  Work(0);
  // A worker may still be on its way into the job, or out of it: the job's state stays as it is
  // until every helper has left.
  while (left_.load() < helpers) {
    Pause();
  }
  const std::size_t used = tail_.load() < capacity_ ? tail_.load() : capacity_;
  for (std::size_t i = 0; i < used; ++i) {
    slots_[i].store(kEmpty, std::memory_order_relaxed);
  }
  job_ = nullptr;
  if (error_) {
    std::rethrow_exception(error_);
  }
}

void WorkerTeam::WorkerLoop(Worker& self, int slot) {
  unsigned seen = 0;
  for (;;) {
    const auto spinUntil = std::chrono::steady_clock::now() + kSpinBetweenJobs;
    unsigned go = self.go.load();
    for (int spins = 0; go == seen; ++spins) {
      if (spins % 64 == 63 && std::chrono::steady_clock::now() > spinUntil) {
        self.sleeping.store(true);
        // Returns at once when go has changed since it was read: a wake-up given between the
        // read and the sleep is not lost.
        self.go.wait(seen);
        self.sleeping.store(false);
      } else {
        Pause();
      }
      go = self.go.load();
    }
    seen = go;
    if (stop_.load()) {
      return;
    }
    Work(slot);
    left_.fetch_add(1);
  }
}

void WorkerTeam::Work(int slot) {
  for (;;) {
    std::size_t head = head_.load();
    if (head < tail_.load() && head < capacity_) {
      const int task = slots_[head].load(std::memory_order_acquire);
      if (task == kEmpty) {
        // Its slot is taken but the task not yet written.
        Pause();
        continue;
      }
      if (head_.compare_exchange_weak(head, head + 1)) {
        RunTask(task, slot);
      }
      continue;
    }
    if (pending_.load() == 0) {
      return;
    }
    Pause();
  }
}

void WorkerTeam::RunTask(int task, int slot) {
  try {
    job_->call(job_->body, task, slot);
  } catch (...) {
    const std::lock_guard<std::mutex> lock(errorMutex_);
    if (!error_) {
      error_ = std::current_exception();
    }
  }
  pending_.fetch_sub(1);
}

}  // namespace ordavex
