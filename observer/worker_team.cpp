#include "observer/worker_team.h"

#include <chrono>
#include <climits>
#include <stdexcept>

namespace ordavex {

namespace {

using Clock = std::chrono::steady_clock;

// Tells the processor that this is a spin loop.
inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

constexpr int kEmpty = -1;
// Pauses between two looks at the clock while spinning.
constexpr int kSpinsPerLook = 32;

// Spins until `done()` holds, for at most `budget`; false when it gave up: the budget spent, or
// a gap of kDescheduled between two looks at the clock.
template <class Done>
bool Spin(Done done, Clock::duration budget) {
  Clock::time_point last = Clock::now();
  const Clock::time_point until = last + budget;
  for (int spins = 1;; ++spins) {
    if (done()) {
      return true;
    }
    if (spins % kSpinsPerLook == 0) {
      const Clock::time_point now = Clock::now();
      if (now > until || now - last > WorkerTeam::kDescheduled) {
        return false;
      }
      last = now;
    }
    Pause();
  }
}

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

void WorkerTeam::Signal(bool all) {
  signal_.fetch_add(1);
  if (all) {
    signal_.notify_all();
  } else {
    signal_.notify_one();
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
  // Alone, the caller takes every task itself and never sleeps while one waits.
  if (threads_.load(std::memory_order_relaxed) > 1) {
    Signal(false);
  }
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
  threads_.store(helpers + 1);
  head_.store(0);
  tail_.store(0);
  pending_.store(0);
  error_ = nullptr;
  for (const int task : first) {
    Push(task);
  }
  jobs_ = jobs_ == INT_MAX ? 1 : jobs_ + 1;
  open_.store(jobs_);
  for (int i = 0; i < helpers; ++i) {
    Worker& w = *workers_[static_cast<std::size_t>(i)];
    w.go.fetch_add(1);
    if (w.sleeping.load()) {
      w.go.notify_one();
    }
  }
  unsigned seen = 0;
  while (!Work(0, seen)) {
    signal_.wait(seen);
  }
  // No worker comes in any more; those inside may still be on their way out.
  open_.store(0);
  for (;;) {
    const unsigned leaving = left_.load();
    if (inside_.load() == 0) {
      break;
    }
    if (!Spin([this] { return inside_.load() == 0; }, kSpinInJob)) {
      left_.wait(leaving);
    }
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
    if (!Spin([&] { return self.go.load() != seen; }, kSpinBetweenJobs)) {
      self.sleeping.store(true);
      // Returns at once when go has changed since it was read: a wake-up given between the
      // read and the sleep is not lost.
      self.go.wait(seen);
      self.sleeping.store(false);
    }
    seen = self.go.load();
    if (stop_.load()) {
      return;
    }
    Join(open_.load(), slot);
  }
}

void WorkerTeam::Join(int job, int slot) {
  if (job == 0) {
    return;
  }
  for (;;) {
    // Counted inside before it looks, so that the caller, which closes the job before it looks
    // at the count, either waits for this worker or is seen to have closed the job.
    inside_.fetch_add(1);
    unsigned seen = 0;
    // A worker beyond the job's threads, late from a larger job, stays out.
    const bool ended = open_.load() != job || slot >= threads_.load() || Work(slot, seen);
    if (inside_.fetch_sub(1) == 1) {
      left_.fetch_add(1);
      left_.notify_one();
    }
    if (ended) {
      return;
    }
    // Nothing to take for a while: outside the job, so that its end does not wait for this
    // thread, it sleeps until a push or the end, and comes back if the job is still open.
    signal_.wait(seen);
    if (open_.load() != job) {
      return;
    }
  }
}

bool WorkerTeam::Work(int slot, unsigned& seen) {
  // The clock is read only once the thread waits, not after every task.
  bool waiting = false;
  Clock::time_point last;
  Clock::time_point until;
  for (int spins = 1;; ++spins) {
    seen = signal_.load();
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
        waiting = false;
      }
      continue;
    }
    if (pending_.load() == 0) {
      return true;
    }
    if (!waiting) {
      waiting = true;
      last = Clock::now();
      until = last + kSpinInJob;
    } else if (spins % kSpinsPerLook == 0) {
      const Clock::time_point now = Clock::now();
      if (now > until || now - last > kDescheduled) {
        return false;
      }
      last = now;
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
  if (pending_.fetch_sub(1) == 1) {
    Signal(true);
  }
}

}  // namespace ordavex
