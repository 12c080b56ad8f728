// The analysis view beside the reference form: its plotted values are the command line's trace
// at the timeline's step, it follows and moves the timeline, zooms and pans, lays a trace over
// the run, and exports each plot under a name that says what it shows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSvgRenderer>
#include <QTest>
#include <QWheelEvent>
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

class AnalysisViewTest : public WindowTest {
 protected:
  // The window after a whole replay of the fixture, its analysis view shown.
  std::unique_ptr<TForm1> Replayed() {
    auto form = MakeForm();
    ClickAndWait(*form, form->Button1);
    form->analysisAction->trigger();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form->analysis));
    return form;
  }

  // The command line's trace of the same replay.
  RunDescription CliTrace() {
    const std::string trace = (scratch_.Path() / "cli-trace.csv").string();
    QProcess cli;
    cli.setWorkingDirectory(QString::fromStdString(scratch_.Path().string()));
    cli.start(QStringLiteral(ORDAVEX_CLI),
              {QStringLiteral("run"), QStringLiteral("1"), QStringLiteral("--no-draw"),
               QStringLiteral("--out"), QStringLiteral("cli-out"), QStringLiteral("--trace"),
               QString::fromStdString(trace)});
    EXPECT_TRUE(cli.waitForFinished(60000));
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    return ReadTraceFile(trace);
  }

  static const PlotSeries* SeriesNamed(const Plot& plot, const QString& prefix) {
    for (const PlotSeries& s : plot.Series()) {
      if (s.name.startsWith(prefix)) {
        return &s;
      }
    }
    return nullptr;
  }
};

TEST_F(AnalysisViewTest, PlottedValuesAreTheTraceAtTheTimelinesStep) {
  auto form = Replayed();
  const RunDescription trace = CliTrace();
  ASSERT_EQ(trace.Size(), kFixtureSteps);
  const struct {
    AnalysisPlot plot;
    std::size_t component;
  } rows[] = {{AnalysisPlot::kX, 0},
              {AnalysisPlot::kY, 1},
              {AnalysisPlot::kHeading, 2},
              {AnalysisPlot::kSpeed, 3}};
  for (const int k : {1, 5, kFixtureSteps}) {
    form->ViewStep(k);
    const std::optional<int> row = form->analysis->MarkedRow();
    ASSERT_TRUE(row.has_value());
    const auto r = static_cast<std::size_t>(*row);
    const auto tr = static_cast<std::size_t>(*trace.RowOf(k));
    for (const auto& c : rows) {
      const Plot& plot = form->analysis->PlotOf(c.plot)->GetPlot();
      ASSERT_TRUE(plot.markX.has_value());
      EXPECT_EQ(*plot.markX, trace.times[tr]) << k;
      const PlotSeries* band = SeriesNamed(plot, QStringLiteral("estimate"));
      ASSERT_NE(band, nullptr);
      const StateComponent& expected = trace.components[c.component];
      // Exactly the trace's doubles, empty bounds as gaps.
      const auto same = [](double a, double b) {
        return a == b || (std::isnan(a) && std::isnan(b));
      };
      EXPECT_TRUE(same(band->y[r], expected.lo[tr])) << k << " " << c.component;
      EXPECT_TRUE(same(band->y2[r], expected.hi[tr])) << k << " " << c.component;
      EXPECT_EQ(band->x[r], trace.times[tr]);
    }
    const Plot& confidence = form->analysis->PlotOf(AnalysisPlot::kConfidence)->GetPlot();
    EXPECT_EQ(confidence.Series().front().y[r], trace.confidence[tr]);
  }
  EXPECT_THAT(errors_, IsEmpty());
}

TEST_F(AnalysisViewTest, ClickInATimePlotMovesTheTimelineAndThePlotsFollowIt) {
  auto form = Replayed();
  PlotWidget* x = form->analysis->PlotOf(AnalysisPlot::kX);
  const RunDescription& run = form->analysis->Run();
  const QPointF at = x->Mapping().ToPixel(
      run.times[3], x->GetPlot().ViewY().lo + 0.5 * x->GetPlot().ViewY().Width());
  QTest::mouseClick(x, Qt::LeftButton, Qt::NoModifier, at.toPoint());
  EXPECT_EQ(form->ViewedStep(), run.steps[3]);
  EXPECT_EQ(form->analysis->MarkedRow(), 3);
  EXPECT_EQ(x->GetPlot().markLabel.toStdString(), "k = " + std::to_string(run.steps[3]));
  // The timeline's keys move the marks too, in the analysis view as in the form.
  form->analysis->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form->analysis));
  QTest::keyClick(form->analysis, Qt::Key_Left);
  EXPECT_EQ(form->analysis->MarkedRow(), 2);
  QTest::keyClick(form->analysis, Qt::Key_End);
  EXPECT_EQ(form->analysis->MarkedRow(), run.Size() - 1);
}

TEST_F(AnalysisViewTest, WheelZoomsDragPansDoubleClickResets) {
  auto form = Replayed();
  PlotWidget* scene = form->analysis->PlotOf(AnalysisPlot::kScene);
  Plot& plot = scene->GetPlot();
  const PlotRange before = plot.ViewX();
  const QPoint centre = scene->Mapping().pixels.center().toPoint();
  QWheelEvent wheel(centre, scene->mapToGlobal(centre), QPoint(), QPoint(0, 240), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(scene, &wheel);
  ASSERT_TRUE(plot.Zoomed());
  EXPECT_LT(plot.ViewX().Width(), before.Width());
  const PlotRange zoomed = plot.ViewX();
  QTest::mousePress(scene, Qt::LeftButton, Qt::NoModifier, centre);
  QTest::mouseMove(scene, centre + QPoint(40, 0));
  QTest::mouseRelease(scene, Qt::LeftButton, Qt::NoModifier, centre + QPoint(40, 0));
  // Dragged right: the view moves left, its width kept; no step was chosen.
  EXPECT_LT(plot.ViewX().lo, zoomed.lo);
  EXPECT_NEAR(plot.ViewX().Width(), zoomed.Width(), 1e-9 * zoomed.Width());
  EXPECT_EQ(form->ViewedStep(), 0);
  QTest::mouseDClick(scene, Qt::LeftButton, Qt::NoModifier, centre);
  EXPECT_FALSE(plot.Zoomed());
  EXPECT_EQ(plot.ViewX(), plot.DataX());
}

TEST_F(AnalysisViewTest, EveryPlotIsExportedAsPngAndSvgNamedByWhatItShows) {
  auto form = Replayed();
  const QString folder = QString::fromStdString((scratch_.Path() / "plots").string());
  ASSERT_TRUE(QDir().mkpath(folder));
  const QStringList written = form->analysis->ExportAll(folder);
  ASSERT_EQ(written.size(), 2 * form->analysis->PlotCount());
  for (const char* name : {"x-against-time.png", "y-against-time.svg", "against-time.png",
                           "position-error-against-the-truth.svg", "scene-data1-txt.png",
                           "measurements-bearing.png", "confidence-bk.svg"}) {
    EXPECT_TRUE(written.contains(folder + QLatin1Char('/') + QString::fromLatin1(name))) << name;
  }
  for (const QString& file : written) {
    if (file.endsWith(QStringLiteral(".png"))) {
      EXPECT_FALSE(QImage(file).isNull()) << file.toStdString();
    } else {
      EXPECT_TRUE(QSvgRenderer(file).isValid()) << file.toStdString();
    }
  }
  EXPECT_THAT(errors_, IsEmpty());
  // A folder that cannot be written: said, nothing claimed.
  EXPECT_THAT(form->analysis->ExportAll(folder + QStringLiteral("/missing")), IsEmpty());
  ASSERT_EQ(errors_.size(), 1U);
  EXPECT_THAT(errors_.front(), HasSubstr("missing"));
}

TEST_F(AnalysisViewTest, TraceAndKeptRunAreLaidOverTheRun) {
  auto form = Replayed();
  CliTrace();
  ASSERT_TRUE(form->analysis->CompareWithTrace(
      QString::fromStdString((scratch_.Path() / "cli-trace.csv").string())));
  const Plot& x = form->analysis->PlotOf(AnalysisPlot::kX)->GetPlot();
  const PlotSeries* other = SeriesNamed(x, QStringLiteral("cli-trace.csv"));
  ASSERT_NE(other, nullptr);
  // The same replay: the trace lies on the run.
  const PlotSeries* band = SeriesNamed(x, QStringLiteral("estimate"));
  ASSERT_EQ(other->y2.size(), band->y2.size());
  for (std::size_t i = 0; i < band->y2.size(); ++i) {
    EXPECT_TRUE(other->y2[i] == band->y2[i] ||
                (std::isnan(other->y2[i]) && std::isnan(band->y2[i])))
        << i;
  }

  form->analysis->keepRunAction->trigger();
  ASSERT_TRUE(form->analysis->Comparison().has_value());
  EXPECT_THAT(form->analysis->Comparison()->title, HasSubstr("(kept)"));
  form->analysis->clearCompareAction->trigger();
  EXPECT_FALSE(form->analysis->Comparison().has_value());
  EXPECT_EQ(SeriesNamed(x, QStringLiteral("cli-trace.csv")), nullptr);

  // A file that is not a trace is named with its line, and the view is left as it was.
  scratch_.Write("bad.csv", "k,t,x_inf,x_sup,y_inf,y_sup\n1,0.1,0,1,0,1\n2,0.2,zero,1,0,1\n");
  EXPECT_FALSE(form->analysis->CompareWithTrace(
      QString::fromStdString((scratch_.Path() / "bad.csv").string())));
  ASSERT_EQ(errors_.size(), 1U);
  EXPECT_THAT(errors_.front(), HasSubstr("bad.csv:3: x_inf is not a number"));
  EXPECT_FALSE(form->analysis->Comparison().has_value());
}

TEST_F(AnalysisViewTest, BeforeAnyRunThePlotsSayThereIsNothingYet) {
  auto form = MakeForm();
  form->analysisAction->trigger();
  ASSERT_GT(form->analysis->PlotCount(), 0);
  for (int i = 0; i < form->analysis->PlotCount(); ++i) {
    EXPECT_FALSE(form->analysis->PlotAt(i)->GetPlot().HasData()) << i;
  }
  EXPECT_FALSE(form->analysis->MarkedRow().has_value());
}

}  // namespace
}  // namespace ordavex::testing
