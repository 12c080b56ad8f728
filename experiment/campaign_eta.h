#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace ordavex {

// The time a campaign has left, from what its runs cost as they finish: each combination of
// parameters costs, per run, the mean of its finished runs, or (while none of it has finished)
// the mean of the combinations measured so far; the pending runs' cost, divided by the rate at
// which work gets done (the measured run time per second of wall time, which counts the jobs and
// processes), is the time left.
class CampaignEta {
 public:
  // `runsPerCombination` consecutive runs form a combination; `finished` says which runs were
  // done before (they are not measured again).
  CampaignEta(std::size_t runsPerCombination, const std::vector<bool>& finished);

  // A run finished, after `seconds` of its own wall time.
  void Record(std::size_t index, double seconds);
  // Seconds left after `elapsed` seconds of this session; nothing before a run has finished.
  std::optional<double> Left(double elapsed) const;

 private:
  struct Combination {
    std::size_t pending = 0;
    std::size_t measured = 0;
    double seconds = 0.0;
  };
  std::size_t runsPerCombination_;
  std::vector<Combination> combinations_;
  std::vector<bool> finished_;
  double measuredSeconds_ = 0.0;
};

// The pending runs in the order to hand them out: the first seed of every combination, then the
// second, and so on, so that every combination is measured early (for the time left, and for a
// summary that covers them all if the campaign is stopped).
std::vector<std::size_t> InterleavedOrder(const std::vector<std::size_t>& pending,
                                          std::size_t runsPerCombination);

}  // namespace ordavex
