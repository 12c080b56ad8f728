// The runner's drawing library (cli/drawing.h): the raster panels of the reference layout, the
// figure panels over them and the landmark run's figures, on the GUI toolkit's pictures.
#include <memory>
#include <optional>

#include "cli/drawing.h"
#include "run/figure_panel.h"
#include "run/landmark_figures.h"
#include "run/qt_panel.h"

namespace ordavex {

namespace {

class LayoutPictures final : public ReplayPictures {
 public:
  explicit LayoutPictures(FigureFormat format) {
    panels_ = rasters_.panels;
    for (std::size_t i = 0; format != FigureFormat::kBmp && i < kFrameCount; ++i) {
      figures_[i] = std::make_unique<FigurePanel>(rasters_.rasters[i].get());
      panels_[i] = figures_[i].get();
    }
  }
  std::array<Panel*, kFrameCount> Panels() override { return panels_; }

 private:
  LayoutRasters rasters_;
  std::array<std::unique_ptr<FigurePanel>, kFrameCount> figures_;
  std::array<Panel*, kFrameCount> panels_{};
};

class LandmarkRunPictures final : public LandmarkPictures {
 public:
  explicit LandmarkRunPictures(const LandmarkRun& run) : figures_(run) {}
  void Step(const LandmarkRun& run, const LandmarkStepFacts& facts) override {
    figures_.Step(run, facts);
  }
  void Finish(const LandmarkRun& run) override { figures_.Finish(run); }
  std::vector<std::string> Save(const std::filesystem::path& dir, const std::string& stem,
                                const std::vector<FigureFormat>& formats,
                                std::vector<std::string>& failed) override {
    return figures_.Save(dir, stem, formats, failed);
  }

 private:
  LandmarkFigures figures_;
};

class ToolkitDrawing final : public Drawing {
 public:
  std::unique_ptr<ReplayPictures> MakeReplayPictures(FigureFormat format) const override {
    return std::make_unique<LayoutPictures>(format);
  }
  std::unique_ptr<LandmarkPictures> MakeLandmarkPictures(const LandmarkRun& run) const override {
    return std::make_unique<LandmarkRunPictures>(run);
  }
};

}  // namespace

}  // namespace ordavex

extern "C" __attribute__((visibility("default"))) const ordavex::Drawing* ordavex_drawing_1() {
  static const ordavex::ToolkitDrawing drawing;
  return &drawing;
}
