#include "cli/generate_command.h"

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "landmarks/settings.h"
#include "observer/input_error.h"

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

// The options that only the reference model takes, and those that only the landmark model takes.
const std::vector<std::string> kReferenceOnly{"--steps", "--dt", "--landmark", "--initial-sigma",
                                              "--reference"};
const std::vector<std::string> kLandmarkOnly{
    "--landmarks", "--duration",      "--rate",        "--command-rate", "--truth-rate",
    "--speed",     "--outlier-kinds", "--input-noise", "--input-errors", "--measurement-errors",
    "--max-range", "--field-of-view", "--settings"};

void AddLandmarkOptions(CLI::App& command, GenerateCommandOptions& options) {
  LandmarkGeneratorOptions& l = options.landmarks;
  const std::string group = "Landmark model (--model landmarks)";
  const auto add = [&](const std::string& name, auto& value, const std::string& help) {
    return command.add_option(name, value, help)->group(group)->capture_default_str();
  };
  add("--landmarks", l.landmarks,
      "Landmarks, at most 1000, on a ring around the robot's part of "
      "the arena (ids 1 to N)");
  add("--duration", l.duration, "Length of the run, in seconds");
  add("--rate", l.rate, "Measurements a second, each of one landmark in view");
  add("--command-rate", l.commandRate, "Commands a second");
  add("--truth-rate", l.truthRate,
      "Truth records a second (at least 2), besides one at every measurement");
  add("--speed", l.speed, "Nominal speed along the path, in m/s");
  command
      .add_option("--outlier-kinds", l.outlierKinds,
                  "Kinds of outliers, comma-separated: uniform (any range and bearing), "
                  "wrong-landmark (another landmark's range and bearing), biased (the range too "
                  "long by a share of its bound's width, the same for a burst)")
      ->delimiter(',')
      ->group(group)
      ->type_name("LIST")
      ->capture_default_str();
  add("--input-noise", l.inputNoise,
      "Input errors as a share of their bounds (the settings' speed and turn-rate errors and "
      "drifts), in [0, 0.99]");
  add("--input-errors", l.inputErrors,
      "How the true inputs stray from the commands: uniform (random within the bounds), edges (at "
      "the edge of the instantaneous bound, switching sides as the drift bound requires) or drift "
      "(a steady error at the largest constant one the bounds allow)");
  add("--measurement-errors", l.measurementErrors,
      "How the range and bearing errors are drawn within --noise times their bounds: uniform, "
      "or at the edges");
  add("--max-range", l.maxRange, "Landmarks farther away are not seen, in m (0: no limit)");
  add("--field-of-view", l.fieldOfView,
      "Width of the view centred on the heading, in rad (2 pi or more: all around)");
  command
      .add_option("--settings", options.landmarkSettings,
                  "Landmark settings file whose bounds, lag and prior box (the arena) the "
                  "simulation keeps within (default: those of data/landmarks.txt)")
      ->group(group);
}

}  // namespace

CLI::App* AddGenerateCommand(CLI::App& parent, GenerateCommandOptions& options) {
  CLI::App* command = parent.add_subcommand(
      "generate",
      "Write a scenario file: the vehicle driven along a shape, noisy measurements with outlier "
      "bearings, and an extended Kalman filter's track and 3-sigma ellipse for reference; with "
      "--model landmarks, a robot among known landmarks with odometry, range and bearing "
      "measurements, outliers and the ground truth");
  command
      ->add_option("--model", options.model,
                   "reference (the vehicle with one landmark of the shipped scenarios) or "
                   "landmarks (a robot among known landmarks, docs/landmarks.md)")
      ->capture_default_str();
  command
      ->add_option("--shape", options.shape,
                   "Track shape: loop, eight or zigzag (landmarks: loop, eight or wander)")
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
  command
      ->add_option("--outlier-rate", options.outlierRate,
                   "Share of outlier bearings (landmarks: measurements), in [0, 1]")
      ->capture_default_str();
  command
      ->add_option("--burst-length", options.burstLength,
                   "Outliers come in runs of this many steps (landmarks: measurements; 1: "
                   "independent outliers)")
      ->capture_default_str();
  command->add_option("--seed", options.seed, "Seed of the random numbers")->capture_default_str();
  command
      ->add_option("--noise", options.noiseFraction,
                   "Noise half-width as a share of the error bounds 0.01 (heading), 0.1 (speed) "
                   "and 0.02 (bearing), in [0, 0.99] (landmarks: of the settings' range and "
                   "bearing bounds)")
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
  AddLandmarkOptions(*command, options);
  command->parse_complete_callback([command, &options] {
    const auto given = [command](const std::vector<std::string>& names) {
      std::vector<std::string> found;
      for (const std::string& name : names) {
        if (command->count(name) > 0) {
          found.push_back(name);
        }
      }
      return found;
    };
    options.referenceOptionsGiven = given(kReferenceOnly);
    options.landmarkOptionsGiven = given(kLandmarkOnly);
  });
  return command;
}

namespace {

// Writes `text` as the command's output; the exit code.
int WriteOutput(const std::string& path, const std::string& text, const std::string& what,
                std::ostream& out, std::ostream& err) {
  if (path == "-") {
    out << text << std::flush;
    if (!out) {
      err << "generate: cannot write the scenario to the standard output\n";
      return 1;
    }
    return 0;
  }
  try {
    WriteScenarioFile(path, text);
  } catch (const std::exception& error) {
    err << "generate: " << error.what() << '\n';
    return 1;
  }
  out << "wrote " << path << " (" << what << ")\n";
  return 0;
}

int RunLandmarkGenerator(const GenerateCommandOptions& options, std::ostream& out,
                         std::ostream& err) {
  if (!options.referenceOptionsGiven.empty()) {
    err << "generate: " << options.referenceOptionsGiven.front()
        << " is an option of the reference model, not of --model landmarks\n";
    return 2;
  }
  LandmarkGeneratorOptions landmarks;
  try {
    landmarks = LandmarkOptionsOf(options);
  } catch (const InputError& e) {
    err << "generate: " << e.what() << '\n';
    return 1;
  }
  if (const auto problem = ValidateLandmarkOptions(landmarks)) {
    err << "generate: " << *problem << '\n';
    return 2;
  }
  LandmarkSimulation simulation;
  try {
    simulation = SimulateLandmarks(landmarks);
  } catch (const std::runtime_error& e) {
    err << "generate: " << e.what() << '\n';
    return 2;
  }
  const LandmarkScenario& s = simulation.scenario;
  return WriteOutput(landmarks.output, FormatLandmarkScenario(landmarks, simulation),
                     std::to_string(s.measurements.size()) + " measurements, " +
                         std::to_string(s.commands.size()) + " commands, " +
                         std::to_string(s.truth.size()) + " truth records",
                     out, err);
}

}  // namespace

LandmarkGeneratorOptions LandmarkOptionsOf(const GenerateCommandOptions& options) {
  LandmarkGeneratorOptions landmarks = options.landmarks;
  landmarks.shape = options.shape;
  landmarks.outlierRate = options.outlierRate;
  landmarks.burstLength = options.burstLength;
  landmarks.seed = options.seed;
  landmarks.noise = options.noiseFraction;
  landmarks.notes = options.notes;
  landmarks.output = options.output;
  landmarks.settingsFile = options.landmarkSettings;
  if (!options.landmarkSettings.empty()) {
    landmarks.settings = ReadLandmarkSettings(options.landmarkSettings);
  }
  return landmarks;
}

int RunGenerateCommand(const GenerateCommandOptions& options, std::ostream& out,
                       std::ostream& err) {
  if (options.model == "landmarks") {
    return RunLandmarkGenerator(options, out, err);
  }
  if (options.model != "reference") {
    err << "generate: unknown model '" << options.model << "' (choose reference or landmarks)\n";
    return 2;
  }
  if (!options.landmarkOptionsGiven.empty()) {
    err << "generate: " << options.landmarkOptionsGiven.front()
        << " is an option of --model landmarks, not of the reference model\n";
    return 2;
  }
  if (const auto problem = ValidateOptions(options)) {
    err << "generate: " << *problem << '\n';
    return 2;
  }
  return WriteOutput(options.output, GenerateScenario(options),
                     std::to_string(options.steps + 3) + " records", out, err);
}

int RunGenerateCommand(const GenerateCommandOptions& options) {
  return RunGenerateCommand(options, std::cout, std::cerr);
}

}  // namespace ordavex
