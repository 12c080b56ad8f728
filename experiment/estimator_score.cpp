#include "experiment/estimator_score.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace ordavex {

ScoreAccumulator::ScoreAccumulator(int from, int last)
    : from_(from), last_(last), bins_(kTraceBins, std::array<double, 4>{}) {
  score_.steps = std::max(0, last - from + 1);
}

void ScoreAccumulator::Add(int k, std::optional<double> error, std::optional<double> size,
                           bool inside, bool headingInside, bool speedInside) {
  if (k < from_ || k > last_) {
    return;
  }
  const auto bin = static_cast<std::size_t>(static_cast<long>(k - from_) * kTraceBins /
                                            std::max(1, score_.steps));
  if (error) {
    errorSum_ += *error;
    ++errorSteps_;
    score_.maxError = std::max(score_.maxError.value_or(0.0), *error);
    bins_[bin][0] += *error;
    bins_[bin][1] += 1.0;
  }
  if (size) {
    sizeSum_ += *size;
    ++sizeSteps_;
    bins_[bin][2] += *size;
    bins_[bin][3] += 1.0;
  }
  inside_ += inside ? 1 : 0;
  headingInside_ += headingInside ? 1 : 0;
  speedInside_ += speedInside ? 1 : 0;
  if (!inside) {
    if (lostFor_ == 0) {
      ++score_.lostEpisodes;
    }
    ++lostFor_;
  } else if (lostFor_ > 0) {
    recoveredSteps_ += lostFor_;
    ++recovered_;
    lostFor_ = 0;
  }
}

EstimatorScore ScoreAccumulator::Result() const {
  EstimatorScore score = score_;
  if (errorSteps_ > 0) {
    score.meanError = errorSum_ / errorSteps_;
  }
  if (sizeSteps_ > 0) {
    score.meanSize = sizeSum_ / sizeSteps_;
  }
  if (score.steps > 0) {
    score.inside = static_cast<double>(inside_) / score.steps;
    score.headingInside = static_cast<double>(headingInside_) / score.steps;
    score.speedInside = static_cast<double>(speedInside_) / score.steps;
  }
  if (recovered_ > 0) {
    score.recoveryMean = static_cast<double>(recoveredSteps_) / recovered_;
  }
  for (const auto& bin : bins_) {
    score.errorTrace.push_back(bin[1] > 0.0 ? std::optional(bin[0] / bin[1]) : std::nullopt);
    score.sizeTrace.push_back(bin[3] > 0.0 ? std::optional(bin[2] / bin[3]) : std::nullopt);
  }
  return score;
}

EstimatorScore ScoreFilter(const SimulatedScenario& scenario, const FilterTrack& track, int from,
                           int last) {
  ScoreAccumulator scores(from, last);
  for (int k = std::max(from, 0); k <= last; ++k) {
    const auto r = static_cast<std::size_t>(k);
    if (r >= track.positions.size() || r >= scenario.records.size()) {
      break;
    }
    const ScenarioRecord& truth = scenario.records[r];
    const FilterPosition& f = track.positions[r];
    const double dx = truth.x - f.x;
    const double dy = truth.y - f.y;
    const auto& p = f.covariance;
    const double det = p[0] * p[2] - p[1] * p[1];
    const bool in = det > 0.0
                        ? (p[2] * dx * dx - 2.0 * p[1] * dx * dy + p[0] * dy * dy) <= 9.0 * det
                        : (dx == 0.0 && dy == 0.0);
    const double dh = std::remainder(truth.heading - f.heading, 2.0 * std::numbers::pi);
    const double dv = truth.speed - f.speed;
    const bool headingIn = dh * dh <= 9.0 * f.headingVariance;
    const bool speedIn = dv * dv <= 9.0 * f.speedVariance;
    const double area = 9.0 * std::numbers::pi * std::sqrt(std::max(0.0, det));
    scores.Add(k, std::hypot(dx, dy), area, in, headingIn, speedIn);
  }
  return scores.Result();
}

std::string TraceCell(const std::vector<std::optional<double>>& trace) {
  std::string cell;
  for (std::size_t i = 0; i < trace.size(); ++i) {
    if (i > 0) {
      cell += ';';
    }
    if (trace[i]) {
      char buffer[32];
      const auto result =
          std::to_chars(buffer, buffer + sizeof buffer, *trace[i], std::chars_format::general, 4);
      cell.append(buffer, result.ptr);
    }
  }
  return cell;
}

}  // namespace ordavex
