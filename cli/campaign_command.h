#pragma once

#include <iosfwd>
#include <string>

#include "experiment/campaign.h"

namespace CLI {
class App;
}

namespace ordavex {

// The options of the "campaign" subcommand.
struct CampaignCommandOptions {
  CampaignOptions campaign;
  int jobs = 0;  // < 1: all cores
  bool noPlots = false;
  // The program's version for campaign.ini.
  std::string version;
};

// Adds the subcommand (with its --help) to `parent`; parsing stores the values in `options`,
// which must outlive the parse. `--config FILE` belongs to `parent` (CLI11 reads config files
// on the main command); the subcommand passes it up.
CLI::App* AddCampaignCommand(CLI::App& parent, CampaignCommandOptions& options);

// Runs the campaign (as one rank of an MPI job when started by mpirun or srun). Returns 0 when
// every run is done, 2 for unusable options, 1 for unreadable or unwritable files (or a campaign
// library that cannot be loaded), 130 or 143 when interrupted by SIGINT or SIGTERM (the finished
// runs are kept; the same command resumes).
//
// The campaign itself lies in a library of the program's own, "ordavex-cli-campaign.so", which
// links oneTBB and MPI; this loads it and calls its entry point, of the same signature, so that
// the other commands start without mapping either.
int RunCampaignCommand(const CampaignCommandOptions& options, std::ostream& out, std::ostream& err);

// The campaign library's name and its entry point's; the number changes with the interface, so
// that a stale library is refused.
inline constexpr const char* kCampaignModule = "ordavex-cli-campaign";
inline constexpr const char* kCampaignEntry = "ordavex_campaign_1";

}  // namespace ordavex
