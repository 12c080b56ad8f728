#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "experiment/campaign.h"
#include "experiment/campaign_folder.h"
#include "experiment/summary.h"
#include "landmarks/settings.h"
#include "observer/observer.h"

namespace ordavex {

// What a front end needs of a campaign, whichever the model: its runs, how each is made and
// checked, its folder's identity, and how its summary reads.
struct CampaignSetup {
  std::size_t runs = 0;
  // The runs of one combination, and what they are: seeds, or scenario files.
  std::size_t perCombination = 0;
  std::string inner;
  std::vector<std::string> refused;
  std::string ini;
  CampaignIdentity identity;
  std::vector<std::string> columns;
  // Whether a row of the journal is one of run `index`.
  CampaignFolder::RowCheck check;
  // Makes run `index`'s row; abandons it once the stop token is set (StepInterrupted).
  std::function<std::string(std::size_t index, const std::atomic<bool>* stop)> evaluate;
  SummaryLayout layout;
  // Writes the summaries of the finished runs (their files named in summaryFiles); the summary.
  std::function<std::vector<SummaryRow>(const CampaignFolder& folder)> summarize;
  std::string summaryFiles;
};

// The campaign of each model over the given settings; `version` goes into campaign.ini. Throw
// CampaignError naming the option and the value.
CampaignSetup ReferenceSetup(const CampaignOptions& options, const ObserverSettings& base,
                             const std::string& version);
CampaignSetup LandmarkSetup(const CampaignOptions& options, const LandmarkSettings& base,
                            const std::string& version);

// The campaign the options ask for, its settings read from CampaignSettingsFile(options): the
// landmark model's for --model landmarks or a list of scenario files. Throws CampaignError, and
// InputError when the settings file cannot be read.
CampaignSetup Setup(const CampaignOptions& options, const std::string& version);

}  // namespace ordavex
