#include "experiment/campaign_setup.h"

#include <memory>

#include "experiment/campaign_reports.h"
#include "experiment/landmark_campaign.h"
#include "experiment/landmark_run_metrics.h"
#include "experiment/run_metrics.h"

namespace ordavex {

CampaignSetup ReferenceSetup(const CampaignOptions& c, const ObserverSettings& settings,
                             const std::string& version) {
  const auto base = std::make_shared<const ObserverSettings>(settings);
  const auto grid = std::make_shared<const CampaignGrid>(ParseGrid(c, *base));
  const auto plan = std::make_shared<const CampaignPlan>(PlanCampaign(*grid, *base));
  CampaignSetup setup;
  setup.runs = plan->runs.size();
  setup.perCombination = grid->seeds.size();
  setup.inner = "seed";
  setup.refused = plan->refused;
  setup.ini = CampaignIni(*grid, c, *base, version);
  setup.identity = IdentityOf(*grid, *base);
  setup.columns = RunColumns();
  setup.check = [plan](std::size_t index, const std::string& row) {
    return CheckRunRow(plan->runs[index], index, row);
  };
  setup.evaluate = [plan, base, grid](std::size_t index, const std::atomic<bool>* stop) {
    const RunParameters& run = plan->runs[index];
    return FormatRunRow(run, EvaluateRun(run, *base, grid->arithmetic, stop));
  };
  setup.layout = ReferenceSummaryLayout();
  setup.summarize = [grid](const CampaignFolder& folder) { return WriteSummaries(folder, *grid); };
  setup.summaryFiles = "summary.csv, comparisons.csv, summary.tex";
  return setup;
}

CampaignSetup LandmarkSetup(const CampaignOptions& c, const LandmarkSettings& settings,
                            const std::string& version) {
  const auto base = std::make_shared<const LandmarkSettings>(settings);
  const auto plan = std::make_shared<const LandmarkCampaignPlan>(PlanLandmarkCampaign(c, *base));
  CampaignSetup setup;
  setup.runs = plan->runs.size();
  setup.perCombination = plan->RunsPerCombination();
  setup.inner = plan->fromFiles ? "scenario file" : "seed";
  setup.refused = plan->refused;
  setup.ini = LandmarkCampaignIni(*plan, c, *base, version);
  setup.identity = LandmarkIdentityOf(*plan, *base);
  setup.columns = LandmarkRunColumns(*plan);
  setup.check = [plan](std::size_t index, const std::string& row) {
    return CheckLandmarkRunRow(*plan, index, row);
  };
  setup.evaluate = [plan, base](std::size_t index, const std::atomic<bool>* stop) {
    return LandmarkRunRow(*plan, index, *base, stop);
  };
  setup.layout = LandmarkSummaryLayout(*plan);
  setup.summarize = [layout = setup.layout](const CampaignFolder& folder) {
    const auto summary = Summarize(folder.Rows(), layout);
    folder.WriteFile("summary.csv", SummaryCsv(summary, layout));
    return summary;
  };
  setup.summaryFiles = "summary.csv";
  return setup;
}

CampaignSetup Setup(const CampaignOptions& c, const std::string& version) {
  const bool files = !c.scenarios.empty() || !c.scenarioList.empty();
  if (c.model != "reference" && c.model != "landmarks") {
    throw CampaignError("--model: \"" + c.model + "\" is neither reference nor landmarks");
  }
  if (c.model == "landmarks" || files) {
    // The reference model's baselines, outliers and settings values have no landmark meaning.
    for (const auto& [given, option] : {std::pair{c.outlierModel != "uniform", "--outlier-model"},
                                        {c.filterStart != "prior", "--filter-start"},
                                        {c.particles != "500", "--particles"},
                                        {!c.settingsValues.empty(), "--settings-values"}}) {
      if (given) {
        throw CampaignError(std::string(option) +
                            " is an option of the reference model, not of --model landmarks");
      }
    }
    CampaignOptions landmarks = c;
    landmarks.model = "landmarks";
    return LandmarkSetup(landmarks, ReadLandmarkSettings(CampaignSettingsFile(landmarks)), version);
  }
  if (const auto option = LandmarkOptionGiven(c)) {
    throw CampaignError(*option + " is an option of --model landmarks, not of the reference model");
  }
  return ReferenceSetup(c, CampaignSettings(c), version);
}

}  // namespace ordavex
