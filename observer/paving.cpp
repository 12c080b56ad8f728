#include "observer/paving.h"

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include "observer/observer.h"

namespace ordavex {

namespace {

constexpr double kContractionThreshold = 0.1;

// Contraction to a fixed point: repeats while one more contraction moves a bound by 0.1 or more.
// Returns the number of contractions.
template <class Rounding>
int ContractToFixedPoint(const observer& obs, double dt, const Landmark& landmark, box& b,
                         ContractWorkspace& ws) {
  box d;
  int calls = 0;
  do {
    d = b;
    ContractMeasurements<Rounding>(obs, dt, landmark, b, ws);
    ++calls;
  } while (!(IsEmpty(b) || Distance(d, b) < kContractionThreshold));
  return calls;
}

}  // namespace

// The worker pool and one contraction workspace per worker.
struct Paver::Parallel {
  explicit Parallel(int threads) : arena(threads) {}
  tbb::task_arena arena;
  tbb::enumerable_thread_specific<ContractWorkspace> workspaces;
};

Paver::Paver(int threads) : threads_(threads < 1 ? tbb::info::default_concurrency() : threads) {
  if (threads_ > 1) {
    parallel_ = std::make_unique<Parallel>(threads_);
  }
}

Paver::~Paver() = default;

template <class Rounding>
void Paver::ContractBatch(const observer& obs, double dt, const Landmark& landmark,
                          std::size_t first, std::size_t last) {
  if (parallel_ == nullptr || last - first < 2) {
    for (std::size_t i = first; i < last; ++i) {
      calls_[i] = ContractToFixedPoint<Rounding>(obs, dt, landmark, queue_[i], ws_);
    }
    return;
  }
  // Each box is contracted in its own queue slot; the contractions only read the observer.
  parallel_->arena.execute([&] {
    tbb::parallel_for(tbb::blocked_range<std::size_t>(first, last, 1),
                      [&](const tbb::blocked_range<std::size_t>& range) {
                        ContractWorkspace& ws = parallel_->workspaces.local();
                        for (std::size_t i = range.begin(); i < range.end(); ++i) {
                          calls_[i] =
                              ContractToFixedPoint<Rounding>(obs, dt, landmark, queue_[i], ws);
                        }
                      });
  });
}

box Paver::Pave(const observer& obs, ScenarioContext& ctx, const box& X0, int bisectionLimit) {
  if (ctx.arithmetic == Arithmetic::kRigorous) {
    return PaveWith<RoundOutward>(obs, ctx, X0, bisectionLimit);
  }
  return PaveWith<RoundNearest>(obs, ctx, X0, bisectionLimit);
}

template <class Rounding>
box Paver::PaveWith(const observer& obs, ScenarioContext& ctx, const box& X0, int bisectionLimit) {
  counts_ = PavingCounts{};
  if (IsEmpty(X0)) {
    return X0;
  }
  int counter = 0;
  // The queue never shrinks during one paving: boxes are taken at `head` and appended at the
  // back, which keeps the first-in first-out order without moving boxes.
  queue_.clear();
  kept_.clear();
  const std::size_t most =
      1 + 2 * static_cast<std::size_t>(bisectionLimit < 0 ? 0 : bisectionLimit) + 2;
  queue_.reserve(most);
  kept_.reserve(most);
  calls_.reserve(most);
  queue_.push_back(X0);
  std::size_t head = 0;
  box L;
  box R;
  while (head < queue_.size()) {
    // Every box waiting now is contracted before any of their halves, as in a one-by-one loop.
    const std::size_t batchEnd = queue_.size();
    calls_.resize(batchEnd);
    ContractBatch<Rounding>(obs, ctx.dt, ctx.landmark, head, batchEnd);
    for (; head < batchEnd; ++head) {
      counts_.contractions += calls_[head];
      const box& b = queue_[head];
      if (IsEmpty(b)) {
        continue;
      }
      if (counter <= bisectionLimit) {
        Bisect(b, L, R);
        ++counter;
        queue_.push_back(L);
        queue_.push_back(R);
        continue;
      }
      if (ctx.showStep) {
        ctx.frames[0].DrawBox(b, kSilver, kGrey, kSolid, 1);
        ctx.frames[3].DrawBox(b, kSilver, kGrey, kSolid, 1);
      }
      kept_.push_back(b);
    }
  }
  counts_.bisections = counter;
  counts_.kept = static_cast<int>(kept_.size());
  return Hull(kept_);
}

box Pave(const observer& obs, ScenarioContext& ctx, const box& X0, int bisectionLimit,
         PavingCounts* counts) {
  Paver paver(1);
  box result = paver.Pave(obs, ctx, X0, bisectionLimit);
  if (counts != nullptr) {
    *counts = paver.LastCounts();
  }
  return result;
}

}  // namespace ordavex
