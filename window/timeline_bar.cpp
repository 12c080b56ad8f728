// The timeline bar and the step inspector: any step of the current run shown again as it was at
// its end, the commands that move through the steps, and what the inspector lists of the step.
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSlider>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

#include "window/analysis_view.h"
#include "window/main_window.h"
#include "window/reference_form.h"
#include "window/step_inspector.h"
#include "window/window_actions.h"

namespace ordavex {

void TForm1::BuildTimeline() {
  // Before the Help menu, which stays last.
  QMenu* timelineMenu = new QMenu(QStringLiteral("&Timeline"), this);
  QAction* before = nullptr;
  for (QAction* top : menuBar()->actions()) {
    if (top->text() == QStringLiteral("&Help")) {
      before = top;
    }
  }
  menuBar()->insertMenu(before, timelineMenu);
  firstStepAction =
      MakeAction(this, QStringLiteral("&First step"),
                 QStringLiteral("Show the first step of the run"), {QKeySequence(Qt::Key_Home)});
  lastStepAction =
      MakeAction(this, QStringLiteral("&Live end"),
                 QStringLiteral("Back to the last step made; the view follows the run again"),
                 {QKeySequence(Qt::Key_End)});
  pageBackAction = MakeAction(this, QStringLiteral("&Back %1 steps").arg(kTimelinePage),
                              QStringLiteral("Show the step %1 steps earlier").arg(kTimelinePage),
                              {QKeySequence(Qt::Key_PageUp)});
  pageForwardAction = MakeAction(this, QStringLiteral("&Forward %1 steps").arg(kTimelinePage),
                                 QStringLiteral("Show the step %1 steps later").arg(kTimelinePage),
                                 {QKeySequence(Qt::Key_PageDown)});
  stepBackAction = MakeAction(this, QStringLiteral("B&ack one step"),
                              QStringLiteral("Show the step before (Right shows the next one)"),
                              {QKeySequence(Qt::Key_Left)});
  const auto shown = [this] { return viewed_ != 0 ? viewed_ : controller_->LastStep().k; };
  connect(stepBackAction, &QAction::triggered, this, [this, shown] {
    if (shown() > 1) {
      ViewStep(shown() - 1);
    }
  });
  connect(firstStepAction, &QAction::triggered, this, [this] { ViewStep(1); });
  connect(lastStepAction, &QAction::triggered, this, &TForm1::FollowRun);
  connect(pageBackAction, &QAction::triggered, this,
          [this, shown] { ViewStep(std::max(1, shown() - kTimelinePage)); });
  connect(pageForwardAction, &QAction::triggered, this,
          [this, shown] { ViewStep(shown() + kTimelinePage); });
  for (QAction* action :
       {firstStepAction, stepBackAction, lastStepAction, pageBackAction, pageForwardAction}) {
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    timelineMenu->addAction(action);
  }

  QToolBar* bar = new QToolBar(QStringLiteral("Timeline"), this);
  bar->setObjectName(QStringLiteral("timelineToolBar"));
  bar->setMovable(false);
  addToolBar(Qt::BottomToolBarArea, bar);
  timeline = new QSlider(Qt::Horizontal, bar);
  timeline->setObjectName(QStringLiteral("timeline"));
  timeline->setToolTip(
      QStringLiteral("Any step of the run, as it was at its end (Home, End, Page Up, Page Down); "
                     "the right end follows the run"));
  // The window's shortcuts move it; a focused slider would take the keys first.
  timeline->setFocusPolicy(Qt::NoFocus);
  timeline->setPageStep(kTimelinePage);
  timeline->setRange(0, 0);
  timeline->setEnabled(false);
  timelineLabel_ = new QLabel(bar);
  timelineLabel_->setObjectName(QStringLiteral("timelineLabel"));
  timelineLabel_->setMinimumWidth(timelineLabel_->fontMetrics().horizontalAdvance(
      QStringLiteral("Step 000000 of 000000 (live)")));
  bar->addWidget(new QLabel(QStringLiteral(" Timeline "), bar));
  bar->addWidget(timeline);
  bar->addWidget(timelineLabel_);
  connect(timeline, &QSlider::valueChanged, this, [this](int k) {
    if (k >= 1) {
      ViewStep(k);
    }
  });

  inspectorPane = new QGroupBox(QStringLiteral("Step inspector"), this);
  inspectorPane->setObjectName(QStringLiteral("stepInspector"));
  inspector = new StepInspector(inspectorPane);
  auto* paneLayout = new QVBoxLayout(inspectorPane);
  paneLayout->setContentsMargins(4, 4, 4, 4);
  paneLayout->addWidget(inspector);
  UpdateTimeline();
}

void TForm1::ViewStep(int k) {
  const int live = controller_->LastStep().k;
  const int target = std::clamp(k, 1, std::max(live, 1));
  if (live == 0 || target >= live) {
    FollowRun();
    return;
  }
  if (target == viewed_) {
    return;
  }
  viewed_ = target;
  ShowViewed();
}

void TForm1::FollowRun() {
  if (viewed_ == 0) {
    UpdateTimeline();
    return;
  }
  viewed_ = 0;
  ShowViewed();
}

void TForm1::ShowViewed() {
  if (viewed_ != 0) {
    try {
      const std::array<QImage, kFrameCount> pictures = controller_->History().Pictures(viewed_);
      const StepEntry entry = controller_->History().Entry(viewed_);
      for (std::size_t i = 0; i < panels_.size(); ++i) {
        panels_[i]->SetImage(pictures[i]);
      }
      Memo1->setPlainText(ForDisplay(entry.memo));
    } catch (const std::out_of_range&) {
      viewed_ = 0;
    }
  }
  if (viewed_ == 0) {
    for (std::size_t i = 0; i < panels_.size(); ++i) {
      panels_[i]->SetImage(controller_->Image(i));
    }
    Memo1->setPlainText(ForDisplay(controller_->MemoText()));
  }
  UpdateStatus();
  UpdateTimeline();
  UpdateInspector();
}

void TForm1::UpdateTimeline() {
  const int live = controller_->LastStep().k;
  const QSignalBlocker block(timeline);
  timeline->setEnabled(live > 0);
  timeline->setRange(live > 0 ? 1 : 0, live);
  timeline->setValue(viewed_ != 0 ? viewed_ : live);
  if (live == 0) {
    timelineLabel_->setText(QStringLiteral("No step yet"));
  } else if (viewed_ == 0) {
    timelineLabel_->setText(QStringLiteral("Step %1 (live)").arg(live));
  } else {
    timelineLabel_->setText(QStringLiteral("Step %1 of %2").arg(viewed_).arg(live));
  }
}

void TForm1::UpdateInspector() {
  if (!analysisShowsLandmarks_) {
    analysis->SetStep(viewed_);
  }
  const int k = viewed_ != 0 ? viewed_ : controller_->LastStep().k;
  if (k == 0) {
    inspector->Clear();
    return;
  }
  try {
    inspector->Show(controller_->History().Entry(k));
  } catch (const std::out_of_range&) {
    inspector->Clear();
  }
}

}  // namespace ordavex
