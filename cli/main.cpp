// ordavex-cli: replays a scenario without a window, on the same code and the same raster panels
// as the window, makes scenario files and imports datasets. One subcommand per file beside this
// one.
#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>
#include <new>

#include "cli/campaign_command.h"
#include "cli/generate_command.h"
#include "cli/import_command.h"
#include "cli/run_command.h"
#include "version/version.h"

int main(int argc, char** argv) {
  CLI::App cli{"Ordavex command-line tools: headless scenario replay and scenario generation",
               "ordavex-cli"};
  cli.require_subcommand(1);
  cli.set_version_flag("--version", ordavex::VersionLine("ordavex-cli"),
                       "Print the version and the commit of this build, then exit");

  ordavex::RunOptions runOptions;
  CLI::App* runCommand = ordavex::AddRunCommand(cli, runOptions);
  ordavex::GenerateCommandOptions generateOptions;
  CLI::App* generateCommand = ordavex::AddGenerateCommand(cli, generateOptions);
  ordavex::CampaignCommandOptions campaignOptions;
  campaignOptions.version = ordavex::VersionLine("ordavex-cli");
  CLI::App* campaignCommand = ordavex::AddCampaignCommand(cli, campaignOptions);
  ordavex::mrclam::ImportOptions importOptions;
  CLI::App* importCommand = ordavex::AddImportCommand(cli, importOptions);
  // CLI11 reads config files on the main command; `campaign --config FILE` passes it up, and
  // the file's [campaign] section fills the subcommand's options.
  cli.set_config("--config", "", "Read options from a config file (a campaign's campaign.ini)");
  cli.allow_config_extras(false);

  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = cli.exit(e);
    return code == 0 ? 0 : 2;
  }
  // Nothing escapes as an abort: what the commands do not report themselves ends here.
  try {
    if (runCommand->parsed()) {
      return ordavex::RunRunCommand(runOptions);
    }
    if (generateCommand->parsed()) {
      return ordavex::RunGenerateCommand(generateOptions);
    }
    if (campaignCommand->parsed()) {
      return ordavex::RunCampaignCommand(campaignOptions, std::cout, std::cerr);
    }
    if (importCommand->parsed()) {
      return ordavex::RunImportCommand(importOptions);
    }
  } catch (const std::bad_alloc&) {
    std::cerr << "ordavex-cli: out of memory\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "ordavex-cli: " << e.what() << '\n';
    return 1;
  } catch (...) {
    std::cerr << "ordavex-cli: failed with an unknown error\n";
    return 1;
  }
  return 2;
}
