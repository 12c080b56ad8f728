// The analysis view: a window beside the reference form with a run's plots (the scene and each
// component against time with the truth, the widths, the errors, the filters, the measurements
// and their verdicts, bk and the window's counts), the timeline's step marked in each, a click
// in a time plot moving the timeline there; another run or a trace laid over it; each plot
// exported as PNG or SVG under a name that says what it shows.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <vector>

#include "run/run_description.h"
#include "window/analysis_plots.h"
#include "window/application.h"

class QLabel;
class QAction;
class QSlider;
class QTableWidget;

namespace ordavex {

class PlotWidget;

class AnalysisView : public QWidget {
  Q_OBJECT
 public:
  explicit AnalysisView(QWidget* parent = nullptr);

  void SetErrorDisplay(ErrorDisplay display) { errorDisplay_ = std::move(display); }

  // The run shown; the plots keep their zoom.
  void SetRun(RunDescription run);
  const RunDescription& Run() const { return run_; }
  // The run or trace laid over it; none to show it alone.
  void SetComparison(std::optional<RunDescription> other);
  const std::optional<RunDescription>& Comparison() const { return compare_; }
  // Reads a trace CSV as the comparison; false (the error shown) when it cannot.
  bool CompareWithTrace(const QString& fileName);
  // The timeline's step (0: the last one the run has).
  void SetStep(int k);
  // The row of the run the plots mark; none for an empty run.
  std::optional<int> MarkedRow() const;

  int PlotCount() const { return static_cast<int>(kinds_.size()); }
  AnalysisPlot KindAt(int i) const { return kinds_[static_cast<std::size_t>(i)]; }
  PlotWidget* PlotAt(int i) const { return widgets_[static_cast<std::size_t>(i)]; }
  // The plot of this kind; none when the run has no such plot.
  PlotWidget* PlotOf(AnalysisPlot kind) const;

  // Writes every plot as PNG and SVG into the folder, each named after its title; the files
  // written, or empty (the error shown) when one could not be.
  QStringList ExportAll(const QString& folder);

  QAction* compareTraceAction = nullptr;
  QAction* keepRunAction = nullptr;
  QAction* clearCompareAction = nullptr;
  QAction* resetViewsAction = nullptr;
  QAction* exportAllAction = nullptr;
  // The view's own timeline: Left, Right, Home and End move it as the form's timeline does.
  QSlider* timeline = nullptr;
  QAction* stepBackAction = nullptr;
  QAction* stepForwardAction = nullptr;
  QAction* firstStepAction = nullptr;
  QAction* lastStepAction = nullptr;
  // The marked step's window: one row per measurement (its step, the landmark, its values,
  // whether it is an outlier, the estimate's verdict), and its counters.
  QTableWidget* inspector = nullptr;
  QLabel* stepSummary = nullptr;

 signals:
  // The user picked step k in a plot.
  void StepChosen(int k);

 private:
  void Rebuild();
  void Refill();
  void ShowStepDetail();
  // Moves the marks to row `row` and says so (StepChosen).
  void ChooseRow(int row);
  void ShowError(const QString& message);

  RunDescription run_;
  std::optional<RunDescription> compare_;
  int step_ = 0;
  std::vector<AnalysisPlot> kinds_;
  std::vector<PlotWidget*> widgets_;
  QWidget* grid_ = nullptr;
  QLabel* status_ = nullptr;
  QString folder_;
  ErrorDisplay errorDisplay_;
};

}  // namespace ordavex
