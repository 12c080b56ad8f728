#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "draw/repere.h"
#include "draw/sub_panel.h"
#include "run/figure_panel.h"
#include "run/landmark_run.h"
#include "run/qt_panel.h"

namespace ordavex {

// The pictures of a landmark run, drawn step by step through the panel interface into figure
// panels: the scene (the estimate of every step as an outline, the last step's kept boxes, its
// window's measurements as rays from their landmarks to the estimate, green when accepted and red
// when rejected, the truth's path and the landmarks) and the states (x, y and θ against time: the
// estimate's intervals in grey, the truth in black, θ taken into [-π, π]).
class LandmarkFigures {
 public:
  static constexpr int kSceneSize = 800;
  static constexpr int kStatesWidth = 800;
  static constexpr int kStateHeight = 200;

  explicit LandmarkFigures(const LandmarkRun& run);

  // Draws a step's estimate into both pictures.
  void Step(const LandmarkRun& run, const LandmarkStepFacts& facts);
  // Draws what only the last step shows (its paving and rays), then the truth and the landmarks
  // on top.
  void Finish(const LandmarkRun& run);

  // Writes "<stem>-scene" and "<stem>-states" in `dir`, once per format; returns the files
  // written, and the names of those that could not be written in `failed`.
  std::vector<std::string> Save(const std::filesystem::path& dir, const std::string& stem,
                                const std::vector<FigureFormat>& formats,
                                std::vector<std::string>& failed);

  FigurePanel& Scene() { return *scene_; }
  FigurePanel& States() { return *states_; }

 private:
  void PlotTruth(const LandmarkRun& run);

  std::unique_ptr<QtPanel> sceneRaster_;
  std::unique_ptr<QtPanel> statesRaster_;
  std::unique_ptr<FigurePanel> scene_;
  std::unique_ptr<FigurePanel> states_;
  std::array<SubPanel, 3> stateStrips_;
  Repere sceneFrame_;
  std::array<Repere, 3> stateFrames_;
};

}  // namespace ordavex
