#include "cli/import_command.h"

#include <signal.h>
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <exception>
#include <iostream>

#include "import/atomic_file.h"
#include "import/landmark_scenario_writer.h"

namespace ordavex {

namespace {

// While it lives, SIGINT and SIGTERM are held back (and delivered when it ends).
class HoldSignals {
 public:
  HoldSignals() {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    sigaddset(&held, SIGTERM);
    sigprocmask(SIG_BLOCK, &held, &previous_);
  }
  HoldSignals(const HoldSignals&) = delete;
  HoldSignals& operator=(const HoldSignals&) = delete;
  ~HoldSignals() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

 private:
  sigset_t previous_;
};

std::string Seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", s);
  return text;
}

void PrintSummary(std::ostream& out, const mrclam::ImportOptions& options,
                  const mrclam::ImportSummary& s, double elapsed) {
  out << "import mrclam: robot " << options.robot << " of " << options.dir << '\n';
  out << "  landmarks:    " << s.landmarks << '\n';
  out << "  odometry:     " << s.odometryRecords << " records, " << s.commands << " commands ("
      << s.repeatedCommandTimes << " left out for a repeated time)\n";
  out << "  measurements: " << s.measurementRecords << " records, " << s.measurements
      << " kept; left out: " << mrclam::LeftOutMeasurements(s) << '\n';
  out << "  truth:        " << s.truthRecords << " records, " << s.truth << " kept";
  if (options.truthRate) {
    out << " at " << ShortestNumber(*options.truthRate) << " a second";
  }
  out << " (" << s.repeatedTruthTimes << " left out for a repeated time)\n";
  out << "  times:        0 to " << Seconds(s.duration) << " s after "
      << mrclam::FormatTime(s.origin) << '\n';
  out << "wrote " << (options.output == "-" ? std::string("the standard output") : options.output)
      << " (" << s.records << " records) in " << Seconds(elapsed) << " s\n";
}

}  // namespace

CLI::App* AddImportCommand(CLI::App& parent, mrclam::ImportOptions& options) {
  CLI::App* command =
      parent.add_subcommand("import", "Make scenario files from a dataset kept outside Ordavex");
  command->require_subcommand(1);
  CLI::App* mrclam = command->add_subcommand(
      "mrclam", "One robot of an MRCLAM dataset folder as a landmark scenario file");
  mrclam->footer(
      "The UTIAS Multi-Robot Cooperative Localization and Mapping dataset (MRCLAM; Leung, Barfoot "
      "and Liu, IJRR 30(8), 2011; educational and research use, with credit). The file holds the "
      "landmarks of Landmark_Groundtruth.dat, the odometry's commanded velocities, the readings "
      "of landmarks (sightings of other robots, unknown barcodes and readings before the first "
      "command left out) and the ground truth, in time order, times in seconds after the robot's "
      "first record.");
  mrclam
      ->add_option("dir", options.dir,
                   "The dataset's folder (Barcodes.dat, Landmark_Groundtruth.dat, "
                   "RobotN_Odometry.dat, RobotN_Measurement.dat, RobotN_Groundtruth.dat)")
      ->required();
  mrclam->add_option("--robot", options.robot, "The robot N of the RobotN_*.dat files (1 or more)")
      ->required();
  mrclam
      ->add_option("-o,--output", options.output,
                   "The scenario file to write (-: standard output); an existing one is replaced "
                   "only once the new one is whole")
      ->required();
  mrclam
      ->add_option_function<double>(
          "--truth-rate", [&options](double hz) { options.truthRate = hz; },
          "Thin the ground truth to about this many records a second (at least 2; default: every "
          "record, about 65 a second)")
      ->type_name("HZ");
  return command;
}

int RunImportCommand(const mrclam::ImportOptions& options, std::ostream& out, std::ostream& err,
                     bool progress) {
  if (const auto problem = mrclam::ValidateImportOptions(options)) {
    err << "import mrclam: " << *problem << '\n';
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  mrclam::ImportedScenario scenario;
  try {
    const mrclam::RobotFiles files =
        mrclam::ReadRobotFiles(options.dir, options.robot, [&](const std::string& path) {
          if (progress) {
            err << "import mrclam: reading " << path << '\n';
          }
        });
    scenario = mrclam::ConvertRobot(files, options);
  } catch (const mrclam::DataError& e) {
    err << "import mrclam: " << e.what() << '\n';
    return 1;
  }
  if (options.output == "-") {
    out << scenario.text << std::flush;
    if (!out) {
      err << "import mrclam: cannot write the scenario to the standard output\n";
      return 1;
    }
  } else {
    try {
      const HoldSignals hold;
      WriteFileAtomically(options.output, scenario.text);
    } catch (const std::exception& e) {
      err << "import mrclam: " << e.what() << '\n';
      return 1;
    }
  }
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  PrintSummary(options.output == "-" ? err : out, options, scenario.summary, elapsed);
  return 0;
}

int RunImportCommand(const mrclam::ImportOptions& options) {
  return RunImportCommand(options, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
}

}  // namespace ordavex
