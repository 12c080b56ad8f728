#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace ordavex {

// The time a campaign has left, from what its runs cost as they finish: each combination of
// parameters costs, per run, the mean wall time of its finished runs, or (while none of it has
// finished) the mean of the combinations measured so far; the pending runs' cost, spread over
// the workers (the runs at a time of every process, or the pending runs when fewer), is the time
// left. A run's wall time already holds what the machine's load costs it; a rate measured from
// the finished runs alone would leave out the runs under way, which early on are most of the
// work when some runs are slow.
class CampaignEta {
 public:
  // `runsPerCombination` consecutive runs form a combination; `finished` says which runs were
  // done before (they are not measured again); `workers` runs go at a time (at least 1).
  CampaignEta(std::size_t runsPerCombination, const std::vector<bool>& finished,
              std::size_t workers);

  // A run finished, after `seconds` of its own wall time.
  void Record(std::size_t index, double seconds);
  // Seconds left; nothing before a run has finished.
  std::optional<double> Left() const;

 private:
  struct Combination {
    std::size_t pending = 0;
    std::size_t measured = 0;
    double seconds = 0.0;
  };
  std::size_t runsPerCombination_;
  std::vector<Combination> combinations_;
  std::vector<bool> finished_;
  std::size_t workers_;
  std::size_t pending_ = 0;
};

// The pending runs in the order to hand them out: the first seed of every combination, then the
// second, and so on, so that every combination is measured early (for the time left, and for a
// summary that covers them all if the campaign is stopped).
std::vector<std::size_t> InterleavedOrder(const std::vector<std::size_t>& pending,
                                          std::size_t runsPerCombination);

}  // namespace ordavex
