// A landmark scenario opened in the window: told from a reference scenario by its first line, its
// settings found beside it, its run shown in the analysis view (the landmarks, the truth, the
// boxes, the paving, the rays, x, y and θ against time, the counters), whose timeline and
// inspector work, with the values of the command line's trace.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <QProcess>
#include <QSlider>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <cmath>
#include <memory>
#include <string>

#include "run/trace_file.h"
#include "tests/window/window_fixture.h"
#include "window/analysis_view.h"
#include "window/plot_widget.h"

namespace ordavex::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

class LandmarkWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    const fs::path data(ORDAVEX_DATA_DIR);
    scratch_.Write("drive.txt", ScratchDir::Read(data / "landmark-drive.txt"));
    scratch_.Write("drive-settings.txt", ScratchDir::Read(data / "landmark-drive-settings.txt"));
  }
  QString File(const char* name) const {
    return QString::fromStdString((scratch_.Path() / name).string());
  }
  static const PlotSeries* Named(const Plot& plot, const QString& name) {
    for (const PlotSeries& s : plot.Series()) {
      if (s.name.startsWith(name)) {
        return &s;
      }
    }
    return nullptr;
  }
};

TEST_F(LandmarkWindowTest, OpenScenarioShowsTheRunInTheAnalysisView) {
  auto form = MakeForm();
  ASSERT_TRUE(form->OpenScenario(File("drive.txt")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->analysis->Run().Size() > 0; }, 60000));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return form->statusBar()->currentMessage().contains(QStringLiteral("steps made")); },
      60000));
  EXPECT_THAT(errors_, IsEmpty());
  const RunDescription& run = form->analysis->Run();
  EXPECT_EQ(run.model, "landmarks");
  EXPECT_EQ(run.title, "drive.txt");
  // The reference form was not touched.
  EXPECT_FALSE(Exists("info.txt"));
  EXPECT_EQ(form->analysis->PlotOf(AnalysisPlot::kSpeed), nullptr);
  for (AnalysisPlot p : {AnalysisPlot::kX, AnalysisPlot::kY, AnalysisPlot::kHeading,
                         AnalysisPlot::kWindowCounts, AnalysisPlot::kMeasurements}) {
    ASSERT_NE(form->analysis->PlotOf(p), nullptr);
    EXPECT_TRUE(form->analysis->PlotOf(p)->GetPlot().HasData());
  }
  // Headings known to a turn: shown with the centre in [-π, π] and the truth in its turn, so
  // that a truth a turn away from the estimate does not look lost; no confidence level to plot.
  EXPECT_EQ(form->analysis->PlotOf(AnalysisPlot::kConfidence), nullptr);
  const Plot& theta = form->analysis->PlotOf(AnalysisPlot::kHeading)->GetPlot();
  const PlotSeries* band = Named(theta, QStringLiteral("estimate"));
  const PlotSeries* truth = Named(theta, QStringLiteral("truth"));
  ASSERT_NE(band, nullptr);
  ASSERT_NE(truth, nullptr);
  int compared = 0;
  for (std::size_t i = 0; i < band->x.size(); ++i) {
    const double centre = (band->y[i] + band->y2[i]) / 2.0;
    if (std::isfinite(centre) && std::isfinite(truth->y[i])) {
      EXPECT_LE(std::abs(centre), M_PI + 1e-9) << i;
      EXPECT_LE(std::abs(truth->y[i] - centre), M_PI + 1e-9) << i;
      ++compared;
    }
  }
  EXPECT_GT(compared, 100);
  // A step with a rejected measurement: its rays, its paving and its inspector rows.
  int rejectedAt = 0;
  for (int i = 0; i < run.Size() && rejectedAt == 0; ++i) {
    for (const MeasurementRay& r : run.scenes[static_cast<std::size_t>(i)].rays) {
      if (r.rejected) {
        rejectedAt = run.steps[static_cast<std::size_t>(i)];
      }
    }
  }
  ASSERT_GT(rejectedAt, 0) << "the drive has gross outliers";
  form->analysis->SetStep(rejectedAt);
  const Plot& scene = form->analysis->PlotOf(AnalysisPlot::kScene)->GetPlot();
  const PlotSeries* landmarks = Named(scene, QStringLiteral("landmarks"));
  ASSERT_NE(landmarks, nullptr);
  EXPECT_EQ(landmarks->x.size(), 8U);
  ASSERT_NE(Named(scene, QStringLiteral("truth")), nullptr);
  ASSERT_NE(Named(scene, QStringLiteral("paving at the step")), nullptr);
  EXPECT_FALSE(Named(scene, QStringLiteral("paving at the step"))->boxes.empty());
  ASSERT_NE(Named(scene, QStringLiteral("rejected measurements")), nullptr);
  EXPECT_FALSE(Named(scene, QStringLiteral("rejected measurements"))->segments.empty());
  EXPECT_FALSE(Named(scene, QStringLiteral("accepted measurements"))->segments.empty());

  QTableWidget* inspector = form->analysis->inspector;
  QStringList headers;
  for (int c = 0; c < inspector->columnCount(); ++c) {
    headers << inspector->horizontalHeaderItem(c)->text();
  }
  EXPECT_EQ(headers.join(QLatin1Char(',')).toStdString(),
            "step,landmark,range,bearing,outside by the truth,estimate");
  EXPECT_EQ(inspector->rowCount(), 12) << "m measurements in the window";
  bool shownRejected = false;
  for (int r = 0; r < inspector->rowCount(); ++r) {
    shownRejected = shownRejected || inspector->item(r, 5)->text() == QStringLiteral("rejected");
  }
  EXPECT_TRUE(shownRejected);
  EXPECT_THAT(form->analysis->stepSummary->text().toStdString(), HasSubstr("kept boxes"));

  // The view's timeline moves the marks; the reference timeline stays where it was.
  form->analysis->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form->analysis));
  QTest::keyClick(form->analysis, Qt::Key_Home);
  EXPECT_EQ(form->analysis->MarkedRow(), 0);
  EXPECT_EQ(form->analysis->timeline->value(), 0);
  QTest::keyClick(form->analysis, Qt::Key_Right);
  EXPECT_EQ(form->analysis->MarkedRow(), 1);
  EXPECT_EQ(form->ViewedStep(), 0);
}

TEST_F(LandmarkWindowTest, PlottedValuesAreTheCommandLinesTrace) {
  auto form = MakeForm();
  ASSERT_TRUE(form->OpenLandmarkScenario(File("drive.txt"), File("drive-settings.txt")));
  const std::string trace = (scratch_.Path() / "drive-trace.csv").string();
  QProcess cli;
  cli.setWorkingDirectory(QString::fromStdString(scratch_.Path().string()));
  cli.start(QStringLiteral(ORDAVEX_CLI),
            {QStringLiteral("run"), File("drive.txt"), QStringLiteral("--settings"),
             File("drive-settings.txt"), QStringLiteral("--no-draw"), QStringLiteral("--out"),
             QStringLiteral("cli-out"), QStringLiteral("--trace"), QString::fromStdString(trace)});
  ASSERT_TRUE(cli.waitForFinished(60000));
  ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
  const RunDescription expected = ReadTraceFile(trace);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return form->analysis->Run().Size() == expected.Size(); }, 60000));
  const RunDescription& run = form->analysis->Run();
  ASSERT_EQ(run.components.size(), 3U);
  ASSERT_EQ(expected.components.size(), 3U);
  const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
  for (const int row : {0, expected.Size() / 2, expected.Size() - 1}) {
    const auto r = static_cast<std::size_t>(row);
    EXPECT_EQ(run.steps[r], expected.steps[r]);
    EXPECT_EQ(run.times[r], expected.times[r]);
    for (std::size_t c = 0; c < 3; ++c) {
      EXPECT_TRUE(same(run.components[c].lo[r], expected.components[c].lo[r])) << row << " " << c;
      EXPECT_TRUE(same(run.components[c].hi[r], expected.components[c].hi[r])) << row << " " << c;
      EXPECT_TRUE(same(run.components[c].truth[r], expected.components[c].truth[r])) << row;
    }
  }
}

TEST_F(LandmarkWindowTest, ScenarioWithoutUsableSettingsIsRefusedAndNamed) {
  auto form = MakeForm();
  fs::remove(scratch_.Path() / "drive-settings.txt");
  EXPECT_FALSE(form->OpenScenario(File("drive.txt")));
  ASSERT_EQ(errors_.size(), 1U);
  EXPECT_THAT(errors_[0], HasSubstr("drive.txt is a landmark scenario"));
  EXPECT_THAT(errors_[0], HasSubstr("landmarks.txt"));

  scratch_.Write("landmarks.txt", "ordavex landmark settings 1\nm 12\nq twelve\n");
  EXPECT_FALSE(form->OpenScenario(File("drive.txt")));
  ASSERT_EQ(errors_.size(), 2U);
  EXPECT_THAT(errors_[1], HasSubstr("landmarks.txt:3"));
  EXPECT_EQ(form->analysis->Run().Size(), 0);
}

}  // namespace
}  // namespace ordavex::testing
