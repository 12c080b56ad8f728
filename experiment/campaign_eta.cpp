#include "experiment/campaign_eta.h"

#include <algorithm>

namespace ordavex {

CampaignEta::CampaignEta(std::size_t runsPerCombination, const std::vector<bool>& finished,
                         std::size_t workers)
    : runsPerCombination_(std::max<std::size_t>(1, runsPerCombination)),
      finished_(finished),
      workers_(std::max<std::size_t>(1, workers)) {
  combinations_.resize((finished.size() + runsPerCombination_ - 1) / runsPerCombination_);
  for (std::size_t i = 0; i < finished.size(); ++i) {
    if (!finished[i]) {
      ++combinations_[i / runsPerCombination_].pending;
      ++pending_;
    }
  }
}

void CampaignEta::Record(std::size_t index, double seconds) {
  if (index >= finished_.size() || finished_[index]) {
    return;
  }
  finished_[index] = true;
  Combination& c = combinations_[index / runsPerCombination_];
  --c.pending;
  ++c.measured;
  c.seconds += seconds;
  --pending_;
}

std::optional<double> CampaignEta::Left() const {
  double costSum = 0.0;
  std::size_t measuredCombinations = 0;
  for (const Combination& c : combinations_) {
    if (c.measured > 0) {
      costSum += c.seconds / static_cast<double>(c.measured);
      ++measuredCombinations;
    }
  }
  if (measuredCombinations == 0) {
    return std::nullopt;
  }
  const double unmeasuredCost = costSum / static_cast<double>(measuredCombinations);
  double work = 0.0;
  for (const Combination& c : combinations_) {
    const double cost =
        c.measured > 0 ? c.seconds / static_cast<double>(c.measured) : unmeasuredCost;
    work += cost * static_cast<double>(c.pending);
  }
  return work / static_cast<double>(std::max<std::size_t>(1, std::min(workers_, pending_)));
}

std::vector<std::size_t> InterleavedOrder(const std::vector<std::size_t>& pending,
                                          std::size_t runsPerCombination) {
  const std::size_t per = std::max<std::size_t>(1, runsPerCombination);
  std::vector<std::size_t> order = pending;
  std::stable_sort(order.begin(), order.end(), [per](std::size_t a, std::size_t b) {
    return a % per != b % per ? a % per < b % per : a / per < b / per;
  });
  return order;
}

}  // namespace ordavex
