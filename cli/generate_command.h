#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "generator/generator.h"
#include "generator/landmark_generator.h"

namespace CLI {
class App;
}

namespace ordavex {

// The options of the "generate" subcommand: the reference model's generator options (what the
// command has always taken, and the options both models share: shape, outlier rate, burst
// length, seed, noise, notes, output), the model, and the landmark model's own.
struct GenerateCommandOptions : GeneratorOptions {
  // "reference" (the default) or "landmarks".
  std::string model = "reference";
  // The landmark model's options; those it shares with the reference model are taken from the
  // fields above when the command runs.
  LandmarkGeneratorOptions landmarks;
  // The landmark settings file the simulation keeps within; empty: DefaultLandmarkSettings().
  std::string landmarkSettings;
  // The options of one model only that the parse met, so that the other model refuses them.
  std::vector<std::string> referenceOptionsGiven;
  std::vector<std::string> landmarkOptionsGiven;
};

// The models `generate --model` takes.
inline constexpr std::array<std::string_view, 2> kGeneratorModels{"reference", "landmarks"};

// The "generate" subcommand of the command-line program. Typical use:
//
//   ordavex::GenerateCommandOptions generateOptions;
//   CLI::App* generate = ordavex::AddGenerateCommand(app, generateOptions);
//   ... parse ...
//   if (generate->parsed()) return ordavex::RunGenerateCommand(generateOptions);
//
// Adds the subcommand (with its --help) to `parent`; parsing stores the given values in
// `options`, which must outlive the parse. Values are only checked by RunGenerateCommand, so
// that every unusable value gets the same message and exit code.
CLI::App* AddGenerateCommand(CLI::App& parent, GenerateCommandOptions& options);

// The landmark model's options as the command would run them: options.landmarks with the shared
// options copied in and the settings read from options.landmarkSettings. Throws InputError when
// the settings file cannot be read.
LandmarkGeneratorOptions LandmarkOptionsOf(const GenerateCommandOptions& options);

// Checks the options, generates the scenario and writes it to options.output ("-": to `out`).
// Returns 0 on success (and reports the file written on `out`), 2 with a message on `err` for
// unusable options (an option of the other model among them), 1 with a message on `err` when
// the landmark settings file cannot be read or the file cannot be written.
int RunGenerateCommand(const GenerateCommandOptions& options, std::ostream& out, std::ostream& err);
// Same on the standard output and error streams.
int RunGenerateCommand(const GenerateCommandOptions& options);

}  // namespace ordavex
