#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "interval/box.h"
#include "observer/cache_lines.h"
#include "observer/paving_bounds.h"
#include "observer/worker_team.h"

namespace ordavex {

// What one paving did: contractions, the bisection counter at the end and the boxes kept. All 0
// when no start box was non-empty. 64 bits: a budget of the largest int makes 2^31 bisections,
// and each box up to kMaxContractions contractions.
struct PavingCounts {
  std::int64_t contractions = 0;
  std::int64_t bisections = 0;
  std::int64_t kept = 0;
};

// The outlier-tolerant paving, written once for every model. A model is a small value that the
// paving asks, for each box it handles:
//
//   void Contract(box& b, Workspace& ws) const;   one contraction of b (it may empty b), with the
//                                                 working memory of the calling thread's slot
//   double FixedPointStep() const;                contraction repeats while one more contraction
//                                                 moves a bound by at least this much
//   int BisectComponent(const box& b) const;      the component the shared Bisect cuts b across
//   void Prepare(Workspace& ws, const box& b) const;  gives a workspace the size a contraction
//                                                 of b needs, so that no thread allocates while
//                                                 a parallel paving runs
//
// The rounding is the model's business (a model is instantiated per rounding policy).
//
// The queue starts with the non-empty start boxes, in their order. Boxes are taken first-in
// first-out; each is contracted to a fixed point, dropped when empty, bisected while the counter
// is at most bisectionLimit (its halves go to the back of the queue), and kept otherwise. With
// more than one thread, boxes are contracted concurrently as soon as they exist; every decision
// (drop, bisect, keep) is still taken in queue order, and the kept boxes are handed to `onKept`
// in that order on the calling thread, so that the kept list, the counts and whatever onKept
// draws are the same for every thread count.
//
// Each fixed point stops after bounds.maxContractions contractions. Once the stop token
// bounds.stop (when given) is set, the paving is abandoned within a contraction: Pave throws
// StepInterrupted on the calling thread, having handed nothing to onKept.
template <class Workspace>
class PavingEngine {
 public:
  // threads < 1 means all cores.
  explicit PavingEngine(int threads = 1);
  ~PavingEngine() = default;
  PavingEngine(const PavingEngine&) = delete;
  PavingEngine& operator=(const PavingEngine&) = delete;

  int Threads() const { return threads_; }
  // The threads a paving with this budget uses: at most Threads(), and no more than it can keep
  // busy.
  int ThreadsFor(int bisectionLimit) const;

  // One paving; the kept boxes are in Kept() afterwards, in the order they were kept, and each
  // has been given to onKept(const box&) on the calling thread.
  template <class Model, class OnKept>
  void Pave(const Model& model, std::span<const box> starts, int bisectionLimit, OnKept&& onKept,
            PavingBounds bounds = {});

  // The boxes the last paving kept, and its counts.
  const std::vector<box>& Kept() const { return kept_; }
  const PavingCounts& LastCounts() const { return counts_; }

 private:
  struct Parallel;
  template <class Model, class OnKept>
  void PaveInParallel(const Model& model, int bisectionLimit, std::size_t most, int threads,
                      OnKept& onKept, const PavingBounds& bounds);

  int threads_ = 1;
  // The non-empty start boxes of the paving under way.
  std::vector<const box*> roots_;
  std::vector<box> queue_;
  std::vector<box> kept_;
  PavingCounts counts_;
  Workspace ws_;
  std::unique_ptr<Parallel> parallel_;
};

namespace paving_detail {

// Boxes reserved up front: a paving holds at most (start boxes) + 2 (bisectionLimit + 1) boxes,
// but a large budget is rarely used up, so beyond this the sequential paving's lists grow only
// as boxes appear (and keep their capacity for the next steps). The parallel paving sizes its
// node array to the whole budget before it starts, so it runs only for budgets whose array fits
// in this.
inline constexpr std::size_t kReservedBoxes = 4096;

// `threads` resolved: < 1 means all cores.
int ResolveThreads(int threads);

// Contraction to a fixed point: repeats while one more contraction moves a bound by the model's
// step or more, at most bounds.maxContractions times, and not once the stop token is set. Returns
// the number of contractions. The one loop of every paving, sequential or parallel, whatever the
// model.
template <class Model, class Workspace>
int ContractToFixedPoint(const Model& model, box& b, Workspace& ws,
                         const PavingBounds& bounds = {}) {
  const double step = model.FixedPointStep();
  box d;
  int calls = 0;
  do {
    if (StopSet(bounds.stop)) {
      break;
    }
    d = b;
    model.Contract(b, ws);
    ++calls;
  } while (!(IsEmpty(b) || Distance(d, b) < step) && calls < bounds.maxContractions);
  return calls;
}

}  // namespace paving_detail

// The parallel paving. The one-by-one loop takes the boxes from a first-in first-out queue that
// starts with n boxes: the j-th non-empty box (j = 0, 1, ...) is bisected while
// j <= bisectionLimit, and its halves take queue positions n + 2j and n + 2j + 1; every later
// non-empty box is kept. Here each box is a node contracted by a task as soon as it exists, and
// one scanner at a time (whichever thread holds `scanning`) walks the contracted nodes in queue
// order and takes the same decisions, so the result does not depend on the threads. A contracted
// box need not wait for the scanner when it is surely bisected: its rank j is at most its index
// in the complete tree of halves (start box i has index i, the halves of index t have n + 2t and
// n + 2t + 1; empty boxes only lower the rank), and once its queue position p is known, at most
// the non-empty boxes before the scanner's head plus the positions from the head to p. A node
// whose bound is at most bisectionLimit is bisected by the task that contracted it, and its
// halves are contracted at once. The calling thread hands the kept boxes over afterwards, in
// queue order.
template <class Workspace>
struct PavingEngine<Workspace>::Parallel {
  explicit Parallel(int threads) : workspaces(static_cast<std::size_t>(threads)) {}

  // Nodes and workspaces are written by different threads at once: each on cache lines of its
  // own.
  struct alignas(kCacheLineSpan) Node {
    box b;
    int calls = 0;
    // Index in the complete tree of halves, capped at bisectionLimit + 1.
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
  // One workspace per thread slot of the team.
  struct alignas(kCacheLineSpan) SlotWorkspace {
    Workspace ws;
  };
  std::vector<SlotWorkspace> workspaces;

  // The state of one paving; the node array keeps its size between pavings.
  std::unique_ptr<Node[]> nodes;
  std::size_t capacity = 0;
  // The start boxes' nodes, the job's first tasks.
  std::vector<int> firstTasks;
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
  std::int64_t contractions = 0;
  std::vector<int> keptNodes;
};

template <class Workspace>
PavingEngine<Workspace>::PavingEngine(int threads)
    : threads_(paving_detail::ResolveThreads(threads)) {
  if (threads_ > 1) {
    parallel_ = std::make_unique<Parallel>(threads_);
  }
}

template <class Workspace>
int PavingEngine<Workspace>::ThreadsFor(int bisectionLimit) const {
  // A paving from one box handles at most 2 bisectionLimit + 3 boxes, at most about half of them
  // at once; more threads than that would only wait, and on a loaded machine waiting costs time.
  // (bisectionLimit + 1) / 2 without overflowing at the largest int.
  const int useful = bisectionLimit < 1 ? 1 : 1 + bisectionLimit / 2 + bisectionLimit % 2;
  return std::min(threads_, useful);
}

template <class Workspace>
template <class Model, class OnKept>
void PavingEngine<Workspace>::Pave(const Model& model, std::span<const box> starts,
                                   int bisectionLimit, OnKept&& onKept, PavingBounds bounds) {
  counts_ = PavingCounts{};
  kept_.clear();
  roots_.clear();
  for (const box& s : starts) {
    if (!IsEmpty(s)) {
      roots_.push_back(&s);
    }
  }
  if (roots_.empty()) {
    return;
  }
  const std::size_t most =
      roots_.size() + 2 * (static_cast<std::size_t>(bisectionLimit < 0 ? 0 : bisectionLimit) + 1);
  const int threads = ThreadsFor(bisectionLimit);
  if (threads > 1 && most <= paving_detail::kReservedBoxes) {
    PaveInParallel(model, bisectionLimit, most, threads, onKept, bounds);
    return;
  }
  // Wider than the budget: counter reaches bisectionLimit + 1 even for the largest int.
  long long counter = 0;
  // The queue never shrinks during one paving: boxes are taken at `head` and appended at the
  // back, which keeps the first-in first-out order without moving boxes.
  queue_.clear();
  queue_.reserve(std::min(most, paving_detail::kReservedBoxes));
  kept_.reserve(std::min(most, paving_detail::kReservedBoxes));
  for (const box* s : roots_) {
    queue_.push_back(*s);
  }
  box L;
  box R;
  for (std::size_t head = 0; head < queue_.size(); ++head) {
    counts_.contractions += paving_detail::ContractToFixedPoint(model, queue_[head], ws_, bounds);
    if (StopSet(bounds.stop)) {
      throw StepInterrupted();
    }
    const box& b = queue_[head];
    if (IsEmpty(b)) {
      continue;
    }
    if (counter <= bisectionLimit) {
      Bisect(b, L, R, model.BisectComponent(b));
      ++counter;
      queue_.push_back(L);
      queue_.push_back(R);
      continue;
    }
    kept_.push_back(b);
  }
  // Handed over once the paving is through, as the parallel paving does: an abandoned one has
  // drawn nothing.
  for (const box& b : kept_) {
    onKept(b);
  }
  counts_.bisections = counter;
  counts_.kept = static_cast<std::int64_t>(kept_.size());
}

template <class Workspace>
template <class Model, class OnKept>
void PavingEngine<Workspace>::PaveInParallel(const Model& model, int bisectionLimit,
                                             std::size_t most, int threads, OnKept& onKept,
                                             const PavingBounds& bounds) {
  Parallel& P = *parallel_;
  if (P.capacity < most) {
    P.nodes = std::make_unique<typename Parallel::Node[]>(most);
    P.capacity = most;
    P.order.reserve(most);
    P.keptNodes.reserve(most);
  }
  const int roots = static_cast<int>(roots_.size());
  P.order.clear();
  P.keptNodes.clear();
  P.firstTasks.clear();
  P.head = 0;
  P.counter = 0;
  P.contractions = 0;
  P.nodeCount.store(roots);
  for (int i = 0; i < roots; ++i) {
    P.nodes[static_cast<std::size_t>(i)].b = *roots_[static_cast<std::size_t>(i)];
    P.nodes[static_cast<std::size_t>(i)].Reset(i, i);
    P.order.push_back(i);
    P.firstTasks.push_back(i);
  }
  P.slack.store(0);
  // The tasks and the scanner, with what they share.
  struct Job {
    Parallel& P;
    const Model& model;
    long limit;
    long roots;
    PavingBounds bounds;

    static std::size_t At(int n) { return static_cast<std::size_t>(n); }

    void operator()(int n, int slot) { Contract(n, slot); }

    // Contracts node n, and then, while the node it contracted was bisected, the lower half of
    // it: the thread's caches still hold what the halves share with their parent, and the half
    // needs no trip through the queue. The upper half is queued.
    void Contract(int n, int slot) {
      Workspace& ws = P.workspaces[static_cast<std::size_t>(slot)].ws;
      while (n >= 0) {
        typename Parallel::Node& node = P.nodes[At(n)];
        node.calls = paving_detail::ContractToFixedPoint(model, node.b, ws, bounds);
        if (StopSet(bounds.stop)) {
          // Abandoned: no more tasks; those queued end at once.
          node.contracted.store(true);
          return;
        }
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
      typename Parallel::Node& parent = P.nodes[At(n)];
      const int first = P.nodeCount.fetch_add(2);
      for (int half = 0; half < 2; ++half) {
        P.nodes[At(first + half)].Reset(std::min(roots + 2 * parent.treeIndex + half, limit + 1),
                                        -1);
      }
      Bisect(parent.b, P.nodes[At(first)].b, P.nodes[At(first + 1)].b,
             model.BisectComponent(parent.b));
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
          typename Parallel::Node& node = P.nodes[At(n)];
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
    model.Prepare(P.workspaces[static_cast<std::size_t>(t)].ws, *roots_.front());
  }
  Job job{P, model, bisectionLimit, roots, bounds};
  P.team.Run(threads, most, std::span<const int>(P.firstTasks), job);
  if (StopSet(bounds.stop)) {
    throw StepInterrupted();
  }

  counts_.contractions = P.contractions;
  counts_.bisections = P.counter;
  for (int n : P.keptNodes) {
    const box& b = P.nodes[static_cast<std::size_t>(n)].b;
    onKept(b);
    kept_.push_back(b);
  }
  counts_.kept = static_cast<std::int64_t>(kept_.size());
}

}  // namespace ordavex
