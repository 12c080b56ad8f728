#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "draw/panel.h"
#include "observer/context.h"
#include "run/figure_format.h"

namespace ordavex {

class LandmarkRun;
struct LandmarkStepFacts;

// The runner's pictures come from a library of its own, "ordavex-cli-drawing.so", which links
// the GUI toolkit's raster and SVG code; the runner loads it for a run that draws, so that an
// undrawn run and the other commands start without mapping the toolkit.

// The panels a replay draws into: a raster per frame of the reference layout, with figure panels
// over them for PNG and SVG pictures.
class ReplayPictures {
 public:
  virtual ~ReplayPictures() = default;
  virtual std::array<Panel*, kFrameCount> Panels() = 0;
};

// The figures of a landmark run: its scene and its states, drawn step by step.
class LandmarkPictures {
 public:
  virtual ~LandmarkPictures() = default;
  // Draws a step's estimate.
  virtual void Step(const LandmarkRun& run, const LandmarkStepFacts& facts) = 0;
  // Draws what only the last step shows, then the truth and the landmarks on top.
  virtual void Finish(const LandmarkRun& run) = 0;
  // Writes "<stem>-scene" and "<stem>-states" in `dir`, once per format; returns the files
  // written, and the names of those that could not be written in `failed`.
  virtual std::vector<std::string> Save(const std::filesystem::path& dir, const std::string& stem,
                                        const std::vector<FigureFormat>& formats,
                                        std::vector<std::string>& failed) = 0;
};

// What the drawing library makes.
class Drawing {
 public:
  virtual std::unique_ptr<ReplayPictures> MakeReplayPictures(FigureFormat format) const = 0;
  virtual std::unique_ptr<LandmarkPictures> MakeLandmarkPictures(const LandmarkRun& run) const = 0;

 protected:
  ~Drawing() = default;
};

// The name of the library and of its entry point, a function without arguments that returns its
// `const Drawing*`. The number changes with the interface, so that a stale library is refused.
inline constexpr const char* kDrawingModule = "ordavex-cli-drawing";
inline constexpr const char* kDrawingEntry = "ordavex_drawing_1";

// Loads the drawing library; throws ModuleError (cli/module_loader.h) when it cannot.
const Drawing& LoadDrawing();

}  // namespace ordavex
