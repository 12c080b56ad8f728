#include "experiment/campaign_reports.h"

#include "experiment/comparisons.h"
#include "experiment/summary_tex.h"

namespace ordavex {

std::vector<SummaryRow> WriteSummaries(const CampaignFolder& folder, const CampaignGrid& grid) {
  std::vector<SummaryRow> summary = Summarize(folder.Rows());
  folder.WriteFile("summary.csv", SummaryCsv(summary));
  folder.WriteFile("comparisons.csv", ComparisonsCsv(CompareEstimators(folder.Rows())));
  folder.WriteFile("summary.tex", SummaryTex(summary, CampaignSetting(grid)));
  return summary;
}

}  // namespace ordavex
