#include "cli/generate_command.h"

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace ordavex {

namespace {

std::string LandmarkHelp() {
  std::string help = "Landmark position (default: the shape's own:";
  for (std::string_view shape : kScenarioShapes) {
    const PlanePoint landmark = DefaultLandmark(shape);
    help += " " + std::string(shape) + " " + CLI::detail::to_string(landmark.x) + " " +
            CLI::detail::to_string(landmark.y) + ",";
  }
  help.back() = ')';
  return help;
}

}  // namespace

CLI::App* AddGenerateCommand(CLI::App& parent, GeneratorOptions& options) {
  CLI::App* command = parent.add_subcommand(
      "generate",
      "Write a scenario file: the vehicle driven along a shape, noisy measurements with outlier "
      "bearings, and an extended Kalman filter's track and 3-sigma ellipse for reference");
  command->add_option("--shape", options.shape, "Track shape: loop, eight or zigzag")
      ->capture_default_str();
  command
      ->add_option("--steps", options.steps,
                   "Steps of the run (the file holds steps + 3 records, at most 1000000 steps)")
      ->capture_default_str();
  command->add_option("--dt", options.dt, "Time step, in [0.001, 0.5]")->capture_default_str();
  command
      ->add_option_function<std::vector<double>>(
          "--landmark",
          [&options](const std::vector<double>& xy) {
            options.landmark = PlanePoint{xy.at(0), xy.at(1)};
          },
          LandmarkHelp())
      ->expected(2)
      ->type_name("FLOAT");
  command->add_option("--outlier-rate", options.outlierRate, "Share of outlier bearings, in [0, 1]")
      ->capture_default_str();
  command
      ->add_option("--burst-length", options.burstLength,
                   "Outliers come in runs of this many steps (1: independent outliers)")
      ->capture_default_str();
  command->add_option("--seed", options.seed, "Seed of the random numbers")->capture_default_str();
  command
      ->add_option("--noise", options.noiseFraction,
                   "Noise half-width as a share of the error bounds 0.01 (heading), 0.1 (speed) "
                   "and 0.02 (bearing), in [0, 0.99]")
      ->capture_default_str();
  command
      ->add_option("--noise-model", options.noiseModel,
                   "uniform: the truth follows the motion model and the errors are uniform within "
                   "+-noise times the bounds; drift: the truth drifts 0.99 of the process noise "
                   "0.02 dt off the motion model at every step and the errors sit at +-noise "
                   "times the bounds, each the same way for 100 steps at a time")
      ->capture_default_str();
  command
      ->add_option("--outlier-model", options.outlierModel,
                   "What an outlier bearing is: uniform (anywhere on the circle), near (1.05 to "
                   "1.5 times the bound off the truth), biased (one offset of 2 to 4 times the "
                   "bound for a whole burst) or wrong-landmark (the bearing of another landmark, "
                   "the landmark mirrored through the window's centre)")
      ->capture_default_str();
  command
      ->add_option("--initial-sigma", options.initialPositionSigma,
                   "Initial standard deviation of the reference filter's x and y")
      ->capture_default_str();
  command
      ->add_option("--note", options.notes,
                   "A comment line for the top of the file, for example what the scenario shows "
                   "(repeat for several lines; printable ASCII without ', at most " +
                       std::to_string(kMaxNoteLength) + " characters)")
      ->type_name("TEXT");
  command
      ->add_option("--reference", options.reference,
                   "Filter whose track and 3-sigma ellipse the file carries: ekf (every bearing "
                   "taken) or gated-ekf (a bearing whose normalised innovation squared exceeds "
                   "6.635 is skipped)")
      ->capture_default_str();
  command->add_option("-o,--output", options.output, "Output file (-: standard output)")
      ->capture_default_str();
  return command;
}

int RunGenerateCommand(const GeneratorOptions& options, std::ostream& out, std::ostream& err) {
  if (const auto problem = ValidateOptions(options)) {
    err << "generate: " << *problem << '\n';
    return 2;
  }
  const std::string text = GenerateScenario(options);
  if (options.output == "-") {
    out << text << std::flush;
    if (!out) {
      err << "generate: cannot write the scenario to the standard output\n";
      return 1;
    }
    return 0;
  }
  try {
    WriteScenarioFile(options.output, text);
  } catch (const std::exception& error) {
    err << "generate: " << error.what() << '\n';
    return 1;
  }
  out << "wrote " << options.output << " (" << options.steps + 3 << " records)\n";
  return 0;
}

int RunGenerateCommand(const GeneratorOptions& options) {
  return RunGenerateCommand(options, std::cout, std::cerr);
}

}  // namespace ordavex
