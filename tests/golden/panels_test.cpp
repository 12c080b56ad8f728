// The pictures of all eleven panels and the memo after a replay of each shipped scenario, as
// SHA-256 sums kept in tests/golden/scenarioN/panels-*.sha256. The saved bitmaps cover only three
// panels; this covers the pose panel, the time plots, the curves and the report as well.
//
// ORDAVEX_UPDATE_GOLDEN=1 rewrites the sums from this build instead of comparing.
#include <QByteArray>
#include <QCryptographicHash>
#include <QImage>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "run/layout.h"
#include "run/qt_panel.h"
#include "run/scenario_app.h"
#include "tests/support/scratch_dir.h"

namespace ordavex {
namespace {

using testing::ScratchDir;

std::string Sha256(const QByteArray& bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

// The visible pixels only: a scan line may be padded.
std::string ImageSha256(const QImage& image) {
  QByteArray bytes;
  const auto rowBytes = static_cast<qsizetype>(image.width()) * 4;
  for (int y = 0; y < image.height(); ++y) {
    bytes.append(reinterpret_cast<const char*>(image.constScanLine(y)), rowBytes);
  }
  return Sha256(bytes);
}

struct GoldenCase {
  const char* name;
  int scenario;
  bool continuous;
};

void PrintTo(const GoldenCase& c, std::ostream* os) {
  *os << c.name;
}

std::filesystem::path GoldenFile(const GoldenCase& c) {
  return std::filesystem::path(ORDAVEX_SOURCE_DIR) / "tests" / "golden" /
         ("scenario" + std::to_string(c.scenario)) /
         (c.continuous ? "panels-continuous.sha256" : "panels-no-continuous.sha256");
}

// One line per panel ("hash  Image1"), then the memo's.
std::string ReplayAndHash(const GoldenCase& c) {
  ScratchDir dir;
  const std::filesystem::path data = std::filesystem::path(ORDAVEX_SOURCE_DIR) / "data";
  const std::string scenario = "data" + std::to_string(c.scenario) + ".txt";
  dir.Write(scenario, ScratchDir::Read(data / scenario));
  dir.Write("observer.txt", ScratchDir::Read(data / "observer.txt"));

  LayoutRasters rasters;
  StringSink memo;
  ScenarioApp app(rasters.panels, &memo);
  EXPECT_EQ(app.StartupError(), "");
  app.continuous = c.continuous;
  app.RunScenarioCommand(c.scenario);

  std::ostringstream sums;
  for (std::size_t i = 0; i < kFrameCount; ++i) {
    sums << ImageSha256(rasters.rasters[i]->Image()) << "  " << kPanelLayout[i].name << '\n';
  }
  sums << Sha256(QByteArray::fromStdString(memo.Text())) << "  Memo1\n";
  return sums.str();
}

class GoldenPanels : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenPanels, EveryPanelAndTheMemoMatchAfterTheReplay) {
  const std::string sums = ReplayAndHash(GetParam());
  const std::filesystem::path golden = GoldenFile(GetParam());
  if (std::getenv("ORDAVEX_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(golden, std::ios::binary) << sums;
    GTEST_SKIP() << "rewrote " << golden;
  }
  ASSERT_TRUE(std::filesystem::is_regular_file(golden)) << golden << " is missing";
  EXPECT_EQ(sums, ScratchDir::Read(golden)) << "a panel or the memo differs from " << golden;
}

INSTANTIATE_TEST_SUITE_P(Shipped, GoldenPanels,
                         ::testing::Values(GoldenCase{"Scenario1Continuous", 1, true},
                                           GoldenCase{"Scenario1NoContinuous", 1, false},
                                           GoldenCase{"Scenario2Continuous", 2, true},
                                           GoldenCase{"Scenario2NoContinuous", 2, false},
                                           GoldenCase{"Scenario3Continuous", 3, true},
                                           GoldenCase{"Scenario3NoContinuous", 3, false}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace ordavex
