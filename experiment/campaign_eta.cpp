#include "experiment/campaign_eta.h"

#include <algorithm>

namespace ordavex {

CampaignEta::CampaignEta(std::size_t runsPerCombination, const std::vector<bool>& finished)
    : runsPerCombination_(std::max<std::size_t>(1, runsPerCombination)), finished_(finished) {
  combinations_.resize((finished.size() + runsPerCombination_ - 1) / runsPerCombination_);
  for (std::size_t i = 0; i < finished.size(); ++i) {
    if (!finished[i]) {
      ++combinations_[i / runsPerCombination_].pending;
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
  measuredSeconds_ += seconds;
}

std::optional<double> CampaignEta::Left(double elapsed) const {
  double costSum = 0.0;
  std::size_t measuredCombinations = 0;
  for (const Combination& c : combinations_) {
    if (c.measured > 0) {
      costSum += c.seconds / static_cast<double>(c.measured);
      ++measuredCombinations;
    }
  }
  if (measuredCombinations == 0 || !(elapsed > 0.0) || !(measuredSeconds_ > 0.0)) {
    return std::nullopt;
  }
  const double unmeasuredCost = costSum / static_cast<double>(measuredCombinations);
  double work = 0.0;
  for (const Combination& c : combinations_) {
    const double cost =
        c.measured > 0 ? c.seconds / static_cast<double>(c.measured) : unmeasuredCost;
    work += cost * static_cast<double>(c.pending);
  }
  const double rate = measuredSeconds_ / elapsed;
  return work / rate;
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
