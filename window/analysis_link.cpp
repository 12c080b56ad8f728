// The analysis view beside the reference form: the View command that shows it, the run it is
// given (the replay's history, as it grows), and the timeline it follows and moves.
#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QTimer>

#include "run/reference_description.h"
#include "window/analysis_view.h"
#include "window/main_window.h"
#include "window/window_actions.h"

namespace ordavex {

namespace {

// How often a running replay's plots are brought up to date.
constexpr int kAnalysisRefreshMs = 300;

}  // namespace

void TForm1::BuildAnalysis() {
  // A window of its own, not a child of the form: the form's shortcuts stay in the form.
  analysisOwner_ = std::make_unique<AnalysisView>();
  analysis = analysisOwner_.get();
  analysis->SetErrorDisplay([this](const QString& m) { ShowError(m); });
  analysis->resize(1280, 860);
  analysisAction =
      MakeAction(this, QStringLiteral("&Analysis view"),
                 QStringLiteral("Plots of the run with axes, the truth and the filters"),
                 {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A)});
  analysisAction->setObjectName(QStringLiteral("analysisAction"));
  analysisAction->setShortcutContext(Qt::ApplicationShortcut);
  addAction(analysisAction);
  viewMenu->insertAction(viewMenu->actions().value(0), analysisAction);
  viewMenu->insertSeparator(viewMenu->actions().value(1));
  connect(analysisAction, &QAction::triggered, this, [this] {
    analysis->show();
    analysis->raise();
    analysis->activateWindow();
    UpdateAnalysis();
  });
  // The reference replay's timeline follows the view's; a landmark run has only the view's.
  connect(analysis, &AnalysisView::StepChosen, this, [this](int k) {
    if (!analysisShowsLandmarks_) {
      ViewStep(k);
    }
  });
  // Esc stops a run from the analysis view too.
  analysis->addAction(stopAction);
  analysisTimer_ = new QTimer(this);
  analysisTimer_->setInterval(kAnalysisRefreshMs);
  connect(analysisTimer_, &QTimer::timeout, this, &TForm1::UpdateAnalysis);
  connect(controller_.get(), &RunController::StateChanged, this, [this] {
    if (controller_->State() == RunState::kRunning) {
      analysisTimer_->start();
    } else {
      analysisTimer_->stop();
    }
    UpdateAnalysis();
  });
}

void TForm1::UpdateAnalysis() {
  if (!analysis->isVisible() || analysisShowsLandmarks_) {
    return;
  }
  const RunHistory& history = controller_->History();
  std::vector<StepEntry> entries;
  const int steps = history.Steps();
  entries.reserve(static_cast<std::size_t>(std::max(steps, 0)));
  for (int k = 1; k <= steps; ++k) {
    entries.push_back(history.Entry(k));
  }
  if (entries.empty()) {
    analysis->SetRun(RunDescription{});
  } else {
    const RunRequest& request = controller_->Request();
    const std::string title =
        QFileInfo(QString::fromStdString(request.scenarioFile)).fileName().toStdString() +
        (request.arithmetic == Arithmetic::kRigorous ? ", rigorous" : "");
    // The filters once per replay: they depend on the scenario alone.
    if (analysisFiltersRun_ != runsStarted_) {
      analysisFilters_ = ReferenceFilters(controller_->App().data);
      analysisFiltersRun_ = runsStarted_;
    }
    analysis->SetRun(DescribeReferenceRun(title, controller_->App().data, entries,
                                          controller_->Settings().q, analysisFilters_));
  }
  analysis->SetStep(viewed_);
}

}  // namespace ordavex
