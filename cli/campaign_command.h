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
// every run is done, 2 for unusable options, 1 for unreadable or unwritable files, 130 or 143
// when interrupted by SIGINT or SIGTERM (the finished runs are kept; the same command resumes).
int RunCampaignCommand(const CampaignCommandOptions& options, std::ostream& out, std::ostream& err);

}  // namespace ordavex
