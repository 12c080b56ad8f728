#pragma once

#include <iosfwd>

#include "generator/generator.h"

namespace CLI {
class App;
}

namespace ordavex {

// The "generate" subcommand of the command-line program. Typical use:
//
//   ordavex::GeneratorOptions generateOptions;
//   CLI::App* generate = ordavex::AddGenerateCommand(app, generateOptions);
//   ... parse ...
//   if (generate->parsed()) return ordavex::RunGenerateCommand(generateOptions);
//
// Adds the subcommand (with its --help) to `parent`; parsing stores the given values in
// `options`, which must outlive the parse. Values are only checked by RunGenerateCommand, so
// that every unusable value gets the same message and exit code.
CLI::App* AddGenerateCommand(CLI::App& parent, GeneratorOptions& options);

// Checks the options, generates the scenario and writes it to options.output ("-": to `out`).
// Returns 0 on success (and reports the file written on `out`), 2 with a message on `err` for
// unusable options, 1 with a message on `err` when the file cannot be written.
int RunGenerateCommand(const GeneratorOptions& options, std::ostream& out, std::ostream& err);
// Same on the standard output and error streams.
int RunGenerateCommand(const GeneratorOptions& options);

}  // namespace ordavex
