#include "observer/paving.h"

#include <tbb/info.h>

#include <algorithm>
#include <atomic>
#include <limits>

#include "observer/observer.h"
#include "observer/worker_team.h"

namespace ordavex {

namespace {

constexpr double kContractionThreshold = 0.1;

// Boxes reserved up front: a paving holds at most 2 bisectionLimit + 3 boxes, but a large budget
// is rarely used up, so beyond this the sequential paving's lists grow only as boxes appear (and
// keep their capacity for the next steps). The parallel paving sizes its node array to the whole
// budget before it starts, so it runs only for budgets whose array fits in this.
constexpr std::size_t kReservedBoxes = 4096;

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

// The parallel paving. The one-by-one loop takes the boxes from a first-in first-out queue: the
// j-th non-empty box (j = 0, 1, ...) is bisected while j <= bisectionLimit, and its halves take
// queue positions 2j + 1 and 2j + 2; every later non-empty box is kept. Here each box is a node
// contracted by a task as soon as it exists, and one scanner at a time (whichever thread holds
// `scanning`) walks the contracted nodes in queue order and takes the same decisions, so the
// result does not depend on the threads. A contracted box need not wait for the scanner when it
// is surely bisected: its rank j is at most its index in the complete binary tree of halves
// (empty boxes only lower it), and once its queue position p is known, at most the non-empty
// boxes before the scanner's head plus the positions from the head to p. A node whose bound is at
// most bisectionLimit is bisected by the task that contracted it, and its halves are contracted
// at once. The calling thread draws the kept boxes afterwards, in queue order.
struct Paver::Parallel {
  explicit Parallel(int threads) : workspaces(static_cast<std::size_t>(threads)) {}

  // Nodes and workspaces are written by different threads at once: each on cache lines of its
  // own.
  struct alignas(kCacheLineSpan) Node {
    box b;
    int calls = 0;
    // Index in the complete binary tree of halves, capped at bisectionLimit + 1.
    long treeIndex = 0;
    // Node of the lower half (the upper one follows it), or -1 while the node is not bisected.
    int lower = -1;
    std::atomic<bool> contracted{false};
    // Queue position, -1 until the scanner has placed the node.
    std::atomic<long> position{-1};

    // Ready for a paving: at this tree index and queue position, not contracted nor bisected.
    void Reset(long index, long at) {
      treeIndex = index;
      lower = -1;
      contracted.store(false);
      position.store(at);
    }
  };

  WorkerTeam team;
  // One contraction workspace per thread slot of the team.
  struct alignas(kCacheLineSpan) Workspace {
    ContractWorkspace ws;
  };
  std::vector<Workspace> workspaces;

  // The state of one paving; the node array keeps its size between pavings.
  std::unique_ptr<Node[]> nodes;
  std::size_t capacity = 0;
  // Written by the tasks while a paving runs, each on a line of its own so that the read-mostly
  // members above stay in every thread's cache.
  alignas(kCacheLineSpan) std::atomic<int> nodeCount{0};
  // Non-empty boxes decided minus the head: only ever decreases, so a stale value still bounds.
  alignas(kCacheLineSpan) std::atomic<long> slack{0};
  alignas(kCacheLineSpan) std::atomic<bool> scanning{false};
  // Written by the scanner only.
  alignas(kCacheLineSpan) std::vector<int> order;  // the node at each queue position
  std::size_t head = 0;                            // the first queue position not yet decided
  int counter = 0;
  int contractions = 0;
  std::vector<int> keptNodes;
};

template <class Rounding>
box Paver::PaveInParallel(const observer& obs, ScenarioContext& ctx, const box& X0,
                          int bisectionLimit, std::size_t most, int threads) {
  Parallel& P = *parallel_;
  if (P.capacity < most) {
    P.nodes = std::make_unique<Parallel::Node[]>(most);
    P.capacity = most;
    P.order.reserve(most);
    P.keptNodes.reserve(most);
  }
  P.order.clear();
  P.keptNodes.clear();
  P.head = 0;
  P.counter = 0;
  P.contractions = 0;
  P.nodeCount.store(1);
  P.nodes[0].b = X0;
  P.nodes[0].Reset(0, 0);
  P.slack.store(0);
  P.order.push_back(0);
  // The tasks and the scanner, with what they share.
  struct Job {
    Parallel& P;
    const observer& obs;
    double dt;
    Landmark landmark;
    long limit;

    static std::size_t At(int n) { return static_cast<std::size_t>(n); }

    void operator()(int n, int slot) { Contract(n, slot); }

    // Contracts node n, and then, while the node it contracted was bisected, the lower half of
    // it: the thread's caches still hold what the halves share with their parent (most of the
    // headings), and the half needs no trip through the queue. The upper half is queued.
    void Contract(int n, int slot) {
      ContractWorkspace& ws = P.workspaces[static_cast<std::size_t>(slot)].ws;
      while (n >= 0) {
        Parallel::Node& node = P.nodes[At(n)];
        node.calls = ContractToFixedPoint<Rounding>(obs, dt, landmark, node.b, ws);
        const long position = node.position.load();
        int next = -1;
        if (!IsEmpty(node.b) &&
            (node.treeIndex <= limit || (position >= 0 && position + P.slack.load() <= limit))) {
          next = Split(n, true);
        }
        node.contracted.store(true);
        Scan();
        n = next;
      }
    }

    // Splits node n into two fresh nodes and queues their contraction, or only the upper one's
    // when the caller keeps the lower one. Returns the lower one.
    int Split(int n, bool keepLower = false) {
      Parallel::Node& parent = P.nodes[At(n)];
      const int first = P.nodeCount.fetch_add(2);
      for (int half = 0; half < 2; ++half) {
        P.nodes[At(first + half)].Reset(std::min(2 * parent.treeIndex + 1 + half, limit + 1), -1);
      }
      Bisect(parent.b, P.nodes[At(first)].b, P.nodes[At(first + 1)].b);
      parent.lower = first;
      if (!keepLower) {
        P.team.Push(first);
      }
      P.team.Push(first + 1);
      return first;
    }

    // Takes the decisions of the contracted nodes at the head of the queue, in queue order.
    void Scan() {
      for (;;) {
        if (P.scanning.exchange(true)) {
          return;  // the scanning thread sees this node, or scans again (below)
        }
        int waiting = -1;
        while (P.head < P.order.size()) {
          const int n = P.order[P.head];
          if (!P.nodes[At(n)].contracted.load()) {
            waiting = n;
            break;
          }
          ++P.head;
          Parallel::Node& node = P.nodes[At(n)];
          P.contractions += node.calls;
          if (IsEmpty(node.b)) {
            continue;
          }
          if (P.counter <= limit) {
            if (node.lower < 0) {
              Split(n);
            }
            ++P.counter;
            P.nodes[At(node.lower)].position.store(static_cast<long>(P.order.size()));
            P.order.push_back(node.lower);
            P.nodes[At(node.lower + 1)].position.store(static_cast<long>(P.order.size()));
            P.order.push_back(node.lower + 1);
            continue;
          }
          P.keptNodes.push_back(n);
        }
        P.slack.store(static_cast<long>(P.counter) + static_cast<long>(P.keptNodes.size()) -
                      static_cast<long>(P.head));
        P.scanning.store(false);
        // The node waited for may have been contracted while the flag was still held, its
        // thread then leaving the scan to this one.
        if (waiting < 0 || !P.nodes[At(waiting)].contracted.load()) {
          return;
        }
      }
    }
  };
  // A workspace gets its size at its first contraction: give every one it here, so that no
  // thread allocates while the paving runs, whichever threads take part.
  for (int t = 0; t < threads; ++t) {
    ContractWorkspace& ws = P.workspaces[static_cast<std::size_t>(t)].ws;
    if (ws.B.size() != static_cast<std::size_t>(obs.m)) {
      box b = X0;
      ContractMeasurements<Rounding>(obs, ctx.dt, ctx.landmark, b, ws);
    }
  }
  Job job{P, obs, ctx.dt, ctx.landmark, bisectionLimit};
  P.team.Run(threads, most, 0, job);

  counts_.contractions = P.contractions;
  counts_.bisections = P.counter;
  kept_.clear();
  for (int n : P.keptNodes) {
    const box& b = P.nodes[static_cast<std::size_t>(n)].b;
    if (ctx.showStep) {
      ctx.frames[0].DrawBox(b, kSilver, kGrey, kSolid, 1);
      ctx.frames[3].DrawBox(b, kSilver, kGrey, kSolid, 1);
    }
    kept_.push_back(b);
  }
  counts_.kept = static_cast<int>(kept_.size());
  return Hull(kept_);
}

Paver::Paver(int threads) : threads_(threads < 1 ? tbb::info::default_concurrency() : threads) {
  if (threads_ > 1) {
    parallel_ = std::make_unique<Parallel>(threads_);
  }
}

Paver::~Paver() = default;

int Paver::ThreadsFor(int bisectionLimit) const {
  // A paving handles at most 2 bisectionLimit + 3 boxes, at most about half of them at once;
  // more threads than that would only wait, and on a loaded machine waiting costs time.
  // (bisectionLimit + 1) / 2 without overflowing at the largest int.
  const int useful = bisectionLimit < 1 ? 1 : 1 + bisectionLimit / 2 + bisectionLimit % 2;
  return std::min(threads_, useful);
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
  const std::size_t most =
      1 + 2 * static_cast<std::size_t>(bisectionLimit < 0 ? 0 : bisectionLimit) + 2;
  const int threads = ThreadsFor(bisectionLimit);
  if (threads > 1 && most <= kReservedBoxes) {
    return PaveInParallel<Rounding>(obs, ctx, X0, bisectionLimit, most, threads);
  }
  // Wider than the budget: counter reaches bisectionLimit + 1 even for the largest int.
  long long counter = 0;
  // The queue never shrinks during one paving: boxes are taken at `head` and appended at the
  // back, which keeps the first-in first-out order without moving boxes.
  queue_.clear();
  kept_.clear();
  queue_.reserve(std::min(most, kReservedBoxes));
  kept_.reserve(std::min(most, kReservedBoxes));
  queue_.push_back(X0);
  box L;
  box R;
  for (std::size_t head = 0; head < queue_.size(); ++head) {
    counts_.contractions +=
        ContractToFixedPoint<Rounding>(obs, ctx.dt, ctx.landmark, queue_[head], ws_);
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
  counts_.bisections =
      static_cast<int>(std::min<long long>(counter, std::numeric_limits<int>::max()));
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
