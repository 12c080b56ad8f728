#pragma once

#include <vector>

#include "experiment/campaign.h"
#include "experiment/campaign_folder.h"
#include "experiment/summary.h"

namespace ordavex {

// Writes the summaries of the folder's finished runs: summary.csv, comparisons.csv and
// summary.tex (whose caption names `grid`'s options that hold for every run). Returns the
// summary. Throws CampaignError when a file cannot be written.
std::vector<SummaryRow> WriteSummaries(const CampaignFolder& folder, const CampaignGrid& grid);

}  // namespace ordavex
