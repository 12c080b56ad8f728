#include "cli/generate_command.h"

#include <sstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <CLI/CLI.hpp>

#include "tests/support/scratch_dir.h"

namespace ordavex {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A command-line program with only the generate subcommand.
class GenerateCommand : public ::testing::Test {
 protected:
  GenerateCommand() : app_("ordavex-cli") { command_ = AddGenerateCommand(app_, options_); }

  void Parse(const std::string& arguments) { app_.parse(arguments, false); }

  int Run() { return RunGenerateCommand(options_, out_, err_); }

  CLI::App app_;
  CLI::App* command_ = nullptr;
  GenerateCommandOptions options_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(GenerateCommand, StoresEveryOption) {
  Parse(
      "generate --shape eight --steps 25 --dt 0.05 --landmark -1.5 2.25 --outlier-rate 0.3 "
      "--burst-length 4 --seed 18446744073709551615 --noise 0.5 --initial-sigma 2 -o out.txt "
      "--note 'two words' --note second --noise-model drift");
  EXPECT_TRUE(command_->parsed());
  EXPECT_EQ(options_.shape, "eight");
  EXPECT_EQ(options_.steps, 25);
  EXPECT_EQ(options_.dt, 0.05);
  ASSERT_TRUE(options_.landmark.has_value());
  EXPECT_EQ(options_.landmark->x, -1.5);
  EXPECT_EQ(options_.landmark->y, 2.25);
  EXPECT_EQ(options_.outlierRate, 0.3);
  EXPECT_EQ(options_.burstLength, 4);
  EXPECT_EQ(options_.seed, 18446744073709551615ULL);
  EXPECT_EQ(options_.noiseFraction, 0.5);
  EXPECT_EQ(options_.noiseModel, "drift");
  EXPECT_EQ(options_.initialPositionSigma, 2.0);
  EXPECT_EQ(options_.output, "out.txt");
  EXPECT_THAT(options_.notes, ::testing::ElementsAre("two words", "second"));
}

TEST_F(GenerateCommand, WithoutOptionsKeepsTheDefaults) {
  Parse("generate");
  const GeneratorOptions defaults;
  EXPECT_EQ(options_.shape, defaults.shape);
  EXPECT_EQ(options_.steps, defaults.steps);
  EXPECT_FALSE(options_.landmark.has_value());
  EXPECT_EQ(options_.output, defaults.output);
}

TEST_F(GenerateCommand, LandmarkNeedsTwoNumbers) {
  EXPECT_THROW(Parse("generate --landmark 1"), CLI::ParseError);
}

TEST_F(GenerateCommand, HelpListsTheOptions) {
  EXPECT_THROW(Parse("generate --help"), CLI::CallForHelp);
  const std::string help = command_->help();
  for (const char* option :
       {"--shape", "--steps", "--dt", "--landmark", "--outlier-rate", "--burst-length", "--seed",
        "--noise", "--noise-model", "--initial-sigma", "--note", "--reference", "--output"}) {
    EXPECT_THAT(help, HasSubstr(option));
  }
}

// The command line in a file's comments makes the same file again.
TEST_F(GenerateCommand, CommandLineInTheCommentsRemakesTheFile) {
  GeneratorOptions original;
  original.shape = "zigzag";
  original.steps = 40;
  original.dt = 0.07;
  original.outlierRate = 0.15;
  original.burstLength = 2;
  original.seed = 31;
  original.noiseFraction = 0.6;
  original.initialPositionSigma = 0.3;
  original.notes = {"Scenario 9: a \"quoted\" word, 100% and a \\ backslash", "x"};
  const std::string commandLine = GenerateCommandLine(original);
  const std::string prefix = "ordavex-cli ";
  ASSERT_EQ(commandLine.rfind(prefix, 0), 0u);
  Parse(commandLine.substr(prefix.size()));
  EXPECT_EQ(GenerateScenario(options_), GenerateScenario(original));
}

// The choices that a file's command line spells out only when they are not the defaults.
struct SpelledChoice {
  const char* name;
  void (*choose)(GeneratorOptions&);
  const char* spelled;
};

void PrintTo(const SpelledChoice& c, std::ostream* os) {
  *os << c.name;
}

class GenerateCommandSpells : public GenerateCommand,
                              public ::testing::WithParamInterface<SpelledChoice> {};

TEST_P(GenerateCommandSpells, TheChoiceInTheCommandLineThatRemakesTheFile) {
  GeneratorOptions original;
  GetParam().choose(original);
  const std::string commandLine = GenerateCommandLine(original);
  EXPECT_THAT(commandLine, HasSubstr(GetParam().spelled));
  Parse(commandLine.substr(std::string("ordavex-cli ").size()));
  EXPECT_EQ(options_.reference, original.reference);
  EXPECT_EQ(options_.noiseModel, original.noiseModel);
  EXPECT_EQ(GenerateScenario(options_), GenerateScenario(original));
}

INSTANTIATE_TEST_SUITE_P(Choices, GenerateCommandSpells,
                         ::testing::Values(SpelledChoice{"GatedReference",
                                                         [](GeneratorOptions& o) {
                                                           o.steps = 60;
                                                           o.burstLength = 3;
                                                           o.reference = "gated-ekf";
                                                         },
                                                         " --reference gated-ekf"},
                                           SpelledChoice{"Drift",
                                                         [](GeneratorOptions& o) {
                                                           o.steps = 250;
                                                           o.noiseFraction = 0.99;
                                                           o.noiseModel = "drift";
                                                         },
                                                         " --noise-model drift"}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(GenerateCommand, WritesTheScenarioFile) {
  testing::ScratchDir scratch;
  Parse("generate --shape loop --steps 30 --seed 5 -o made.txt");
  ASSERT_EQ(Run(), 0) << err_.str();
  EXPECT_THAT(err_.str(), IsEmpty());
  EXPECT_THAT(out_.str(), HasSubstr("made.txt"));
  EXPECT_EQ(testing::ScratchDir::Read(scratch.Path() / "made.txt"), GenerateScenario(options_));
}

TEST_F(GenerateCommand, DashWritesToTheOutputStream) {
  Parse("generate --steps 3 -o -");
  ASSERT_EQ(Run(), 0) << err_.str();
  EXPECT_EQ(out_.str(), GenerateScenario(options_));
}

TEST_F(GenerateCommand, UnwritableFileIsReportedByName) {
  testing::ScratchDir scratch;
  Parse("generate --steps 3 -o missing-folder/made.txt");
  EXPECT_EQ(Run(), 1);
  EXPECT_THAT(err_.str(), HasSubstr("'missing-folder/made.txt'"));
}

struct BadArguments {
  const char* name;
  const char* arguments;
  const char* message;
};

void PrintTo(const BadArguments& c, std::ostream* os) {
  *os << c.arguments;
}

class GenerateCommandRefuses : public GenerateCommand,
                               public ::testing::WithParamInterface<BadArguments> {};

TEST_P(GenerateCommandRefuses, WithExitCodeTwoAndNoFile) {
  testing::ScratchDir scratch;
  Parse(std::string("generate -o never.txt ") + GetParam().arguments);
  EXPECT_EQ(Run(), 2);
  EXPECT_THAT(err_.str(), HasSubstr(GetParam().message));
  EXPECT_THAT(out_.str(), IsEmpty());
  EXPECT_FALSE(std::filesystem::exists(scratch.Path() / "never.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, GenerateCommandRefuses,
    ::testing::Values(BadArguments{"UnknownShape", "--shape square", "unknown shape 'square'"},
                      BadArguments{"NoSteps", "--steps 0", "steps must be between 1 and"},
                      BadArguments{"NegativeDt", "--dt -0.1", "dt must lie in"},
                      BadArguments{"RateAboveOne", "--outlier-rate 2", "outlier rate must lie in"},
                      BadArguments{"NoBurst", "--burst-length 0", "burst length must be at least"},
                      BadArguments{"FullNoise", "--noise 1", "noise fraction must lie in"},
                      BadArguments{"UnknownNoiseModel", "--noise-model gauss",
                                   "unknown noise model 'gauss' (choose uniform or drift)"},
                      BadArguments{"UnknownReference", "--reference kalman",
                                   "unknown reference filter 'kalman'"},
                      BadArguments{"QuoteInNote", "--note \"it's\"",
                                   "note 1: character 39 at position 3 is not allowed"}),
    [](const auto& row) { return std::string(row.param.name); });

// ---------------------------------------------------------------------------------------------
// --model landmarks

TEST_F(GenerateCommand, LandmarkModelTakesTheSharedOptionsAndItsOwn) {
  Parse(
      "generate --model landmarks --shape wander --landmarks 3 --duration 40 --rate 2 "
      "--command-rate 5 --truth-rate 4 --speed 0.7 --outlier-rate 0.2 --burst-length 3 "
      "--outlier-kinds biased,uniform --noise 0.5 --measurement-errors edges --input-noise 0.9 "
      "--input-errors drift --max-range 12 --field-of-view 3 --seed 7 --note hello -o lm.txt");
  const LandmarkGeneratorOptions o = LandmarkOptionsOf(options_);
  EXPECT_EQ(o.shape, "wander");
  EXPECT_EQ(o.landmarks, 3);
  EXPECT_EQ(o.duration, 40.0);
  EXPECT_EQ(o.rate, 2.0);
  EXPECT_EQ(o.commandRate, 5.0);
  EXPECT_EQ(o.truthRate, 4.0);
  EXPECT_EQ(o.speed, 0.7);
  EXPECT_EQ(o.outlierRate, 0.2);
  EXPECT_EQ(o.burstLength, 3);
  EXPECT_THAT(o.outlierKinds, ::testing::ElementsAre("biased", "uniform"));
  EXPECT_EQ(o.noise, 0.5);
  EXPECT_EQ(o.measurementErrors, "edges");
  EXPECT_EQ(o.inputNoise, 0.9);
  EXPECT_EQ(o.inputErrors, "drift");
  EXPECT_EQ(o.maxRange, 12.0);
  EXPECT_EQ(o.fieldOfView, 3.0);
  EXPECT_EQ(o.seed, 7u);
  EXPECT_THAT(o.notes, ::testing::ElementsAre("hello"));
  EXPECT_EQ(o.output, "lm.txt");
}

TEST_F(GenerateCommand, LandmarkModelWritesTheScenarioFile) {
  testing::ScratchDir scratch;
  Parse("generate --model landmarks --duration 30 --seed 5 -o made.txt");
  ASSERT_EQ(Run(), 0) << err_.str();
  EXPECT_THAT(err_.str(), IsEmpty());
  EXPECT_EQ(out_.str(), "wrote made.txt (90 measurements, 301 commands, 361 truth records)\n");
  EXPECT_EQ(testing::ScratchDir::Read(scratch.Path() / "made.txt"),
            GenerateLandmarkScenario(LandmarkOptionsOf(options_)));
}

// The command line in a landmark file's comments, settings file included, makes the same file.
TEST_F(GenerateCommand, LandmarkCommandLineInTheCommentsRemakesTheFile) {
  testing::ScratchDir scratch;
  LandmarkSettings settings = DefaultLandmarkSettings();
  settings.lag = 0.25;
  settings.bearingError = 0.07;
  std::ostringstream text;
  WriteLandmarkSettings(text, settings);
  scratch.Write("mine.txt", text.str());
  LandmarkGeneratorOptions original;
  original.shape = "eight";
  original.duration = 25;
  original.outlierKinds = {"wrong-landmark"};
  original.inputErrors = "edges";
  original.seed = 12;
  original.settings = settings;
  original.settingsFile = "mine.txt";
  original.notes = {"a note"};
  const std::string commandLine = LandmarkGenerateCommandLine(original);
  Parse(commandLine.substr(std::string("ordavex-cli ").size()));
  EXPECT_EQ(GenerateLandmarkScenario(LandmarkOptionsOf(options_)),
            GenerateLandmarkScenario(original));
}

TEST_F(GenerateCommand, LandmarkSettingsThatCannotBeReadAreReportedByFileAndLine) {
  testing::ScratchDir scratch;
  scratch.Write("bad.txt", "ordavex landmark settings 1\nm 20\nq x\n");
  Parse("generate --model landmarks --settings bad.txt -o never.txt");
  EXPECT_EQ(Run(), 1);
  EXPECT_THAT(err_.str(), HasSubstr("bad.txt:3: q: not an integer"));
  EXPECT_FALSE(std::filesystem::exists(scratch.Path() / "never.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    LandmarkArguments, GenerateCommandRefuses,
    ::testing::Values(
        BadArguments{"UnknownModel", "--model robots", "unknown model 'robots'"},
        BadArguments{"ReferenceOptionForLandmarks", "--model landmarks --steps 10",
                     "--steps is an option of the reference model, not of --model landmarks"},
        BadArguments{"LandmarkOptionForReference", "--rate 4",
                     "--rate is an option of --model landmarks, not of the reference model"},
        BadArguments{"ZigzagForLandmarks", "--model landmarks --shape zigzag",
                     "unknown shape 'zigzag' (choose loop, eight or wander)"},
        BadArguments{"LandmarkKind", "--model landmarks --outlier-kinds uniform,near",
                     "unknown outlier kind 'near'"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace ordavex
