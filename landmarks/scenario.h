#pragma once

#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace ordavex {

// A landmark scenario (docs/landmarks.md): the known landmarks, the commanded inputs, the range
// and bearing measurements, and an optional ground truth used only to evaluate. Seconds, metres,
// radians. Each kind of record is in its file order, which is time order.
struct LandmarkScenario {
  struct KnownLandmark {
    int id = 0;
    double x = 0.0;
    double y = 0.0;
  };
  // Commanded forward speed and turn rate, held from t until the next command.
  struct Command {
    double t = 0.0;
    double v = 0.0;
    double omega = 0.0;
  };
  // Range and bearing (from the heading) of the landmark whose id is `landmark`.
  struct Measurement {
    double t = 0.0;
    int landmark = 0;
    double range = 0.0;
    double bearing = 0.0;
  };
  struct TruthPose {
    double t = 0.0;
    double x = 0.0;
    double y = 0.0;
    double theta = 0.0;
  };

  std::vector<KnownLandmark> landmarks;
  std::vector<Command> commands;
  std::vector<Measurement> measurements;
  std::vector<TruthPose> truth;
};

// The first line of the format: its name and version.
inline constexpr const char* kLandmarkScenarioFormat = "ordavex landmark scenario";

// Reads a scenario file; throws InputError "FILE:LINE: fault" (or "FILE: fault") on a file that
// cannot be opened or breaks a rule of the format. Nothing is returned half-read.
LandmarkScenario ReadLandmarkScenario(const std::string& fileName);
// The same from an open stream; messages name `fileName`.
LandmarkScenario ReadLandmarkScenario(std::istream& in, const std::string& fileName);

// The first fault of a scenario made in memory (by a generator or an importer), naming the record
// as "command 12" (0-based, in its kind's order) where the reader names a line; nothing when the
// scenario follows the rules the reader enforces.
std::optional<std::string> CheckLandmarkScenario(const LandmarkScenario& scenario);

// Writes the scenario in the file format: the first line, the landmarks, then the commands,
// measurements and truth records merged by time (at equal times in that order), every number in
// the shortest form that reads back as the same double, so that reading the text gives the
// scenario back. Throws InputError with CheckLandmarkScenario's fault before writing anything.
void WriteLandmarkScenario(std::ostream& out, const LandmarkScenario& scenario);

// Whether the text's first line names the landmark scenario format, in any version: what the
// runner tells the models apart by. A UTF-8 byte order mark before it is skipped.
bool StartsAsLandmarkScenario(const std::string& firstLine);
// Whether the file's first line names the format: what `run` and the window tell the models
// apart by. False for a file that cannot be read.
bool IsLandmarkScenarioFile(const std::string& fileName);

}  // namespace ordavex
