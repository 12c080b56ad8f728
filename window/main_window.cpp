// The main window: the reference form and the controls around it, wired to the run controller
// that replays off the GUI thread. This file builds the window and runs its commands; the form,
// the menus, the files, the export and the timeline are each in a file of their own.
#include "window/main_window.h"

#include <QCloseEvent>
#include <QDir>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <algorithm>
#include <exception>
#include <new>
#include <stdexcept>

#include "observer/input_error.h"
#include "run/step_detail.h"
#include "window/analysis_view.h"
#include "window/landmark_session.h"
#include "window/reference_form.h"
#include "window/step_inspector.h"

namespace ordavex {

namespace {

// Where the window's size and place are kept between sessions.
const char* const kGeometryKey = "windowGeometry";
// Room for the frame a window manager adds (a border of half the width on each side, the rest
// of the height a title bar), which is not known before the window is shown.
constexpr QSize kFrameAllowance(8, 40);

RunRequest ButtonRequest(int n) {
  RunRequest request;
  request.scenarioFile = "data" + std::to_string(n) + ".txt";
  request.scenarioNumber = n;
  return request;
}

}  // namespace

QRect FitToScreen(QRect wanted, const QRect& available) {
  const int border = kFrameAllowance.width() / 2;
  const int title = kFrameAllowance.height() - border;
  const QRect room = available.adjusted(border, title, -border, -border);
  if (room.width() < 100 || room.height() < 100) {
    return wanted;
  }
  wanted.setSize(wanted.size().boundedTo(room.size()));
  wanted.moveLeft(std::clamp(wanted.left(), room.left(), room.right() + 1 - wanted.width()));
  wanted.moveTop(std::clamp(wanted.top(), room.top(), room.bottom() + 1 - wanted.height()));
  return wanted;
}

TForm1::TForm1(const QString& storeFile, QWidget* parent)
    : QMainWindow(parent), current_(ButtonRequest(1)) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Form1"));
  QFont formFont(QStringLiteral("MS Sans Serif"));
  formFont.setStyleHint(QFont::SansSerif);
  formFont.setPixelSize(11);
  setFont(formFont);

  // Reads "observer.txt"; a problem with it is kept for ReportStartupError.
  controller_ = std::make_unique<RunController>();
  store_ = storeFile.isEmpty()
               ? std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                             QStringLiteral("Ordavex"), QStringLiteral("ordavex"))
               : std::make_unique<QSettings>(storeFile, QSettings::IniFormat);
  setAcceptDrops(true);

  // Created with the form as parent, so that the form's font applies while it is built.
  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("client"));
  client->setFixedSize(kReferenceAreaSize);
  BuildForm(client);
  referenceArea_ = new QScrollArea(this);
  referenceArea_->setObjectName(QStringLiteral("referenceArea"));
  referenceArea_->setWidget(client);
  referenceArea_->setFrameShape(QFrame::NoFrame);
  BuildActions();
  BuildTimeline();
  BuildAnalysis();
  // The reference area and, beside it, the step inspector; the splitter lets the user give the
  // inspector more room or fold it away.
  auto* split = new QSplitter(Qt::Horizontal, this);
  split->setObjectName(QStringLiteral("inspectorSplitter"));
  split->addWidget(referenceArea_);
  split->addWidget(inspectorPane);
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 0);
  split->setCollapsible(0, false);
  setCentralWidget(split);

  pacer_ = new FramePacer(
      kFrame, [this] { ShowDue(); }, this);
  connect(controller_.get(), &RunController::PanelsRefreshed, this, &TForm1::ShowPanels);
  connect(controller_.get(), &RunController::MemoRefreshed, this, [this] {
    dueMemo_ = true;
    Present();
  });
  connect(controller_.get(), &RunController::StepFinished, this, [this] {
    dueStatus_ = true;
    Present();
  });
  connect(controller_.get(), &RunController::StateChanged, this, [this] {
    // A run that waits or ends shows everything it handed over.
    ShowDue();
    UpdateStatus();
    UpdateActions();
    if (controller_->State() != RunState::kRunning) {
      UpdateInspector();
    }
  });
  connect(controller_.get(), &RunController::RunEnded, this, &TForm1::OnRunEnded);
  Memo1->setPlainText(ForDisplay(controller_->MemoText()));
  UpdateStatus();
  UpdateActions();

  // The whole reference area and the inspector beside it, with the bars around them.
  int toolBars = 0;
  // The tool bars of the window's own areas (dialogs may hold others).
  for (QToolBar* bar : findChildren<QToolBar*>()) {
    if (bar->parentWidget() == this && toolBarArea(bar) != Qt::NoToolBarArea) {
      toolBars += bar->sizeHint().height();
    }
  }
  wholeFormSize_ = QSize(kReferenceAreaSize.width() + split->handleWidth() +
                             std::max(kInspectorWidth, inspectorPane->minimumSizeHint().width()),
                         kReferenceAreaSize.height() + menuBar()->sizeHint().height() + toolBars +
                             statusBar()->sizeHint().height());
  // The size and place the user left the window in; the first time, the whole form at the
  // reference position, as far as the screen has room.
  const QByteArray left = store_->value(QString::fromLatin1(kGeometryKey)).toByteArray();
  restored_ = !left.isEmpty() && restoreGeometry(left);
  if (!restored_) {
    setGeometry(
        FitToScreen(QRect(kFormGeometry.topLeft(), wholeFormSize_), screen()->availableGeometry()));
  }
}

void TForm1::ShowAsLeft() {
  // The reference form opens maximised; a window the user left restored comes back restored.
  if (restored_) {
    show();
  } else {
    showMaximized();
  }
}

TForm1::~TForm1() {
  // The landmark run's thread ends before the window it reports to.
  if (landmarkSession_) {
    landmarkSession_->Stop();
  }
  analysisOwner_.reset();
}

QString TForm1::StartupError() const {
  return QString::fromStdString(controller_->StartupError());
}

void TForm1::ReportStartupError() {
  const QString error = StartupError();
  if (!error.isEmpty()) {
    ShowError(error);
  }
}

void TForm1::ShowError(const QString& message) {
  if (errorDisplay_) {
    errorDisplay_(message);
  } else {
    ShowErrorBox(this, message);
  }
}

void TForm1::Button1Click() {
  RunCommand(1);
}
void TForm1::Button2Click() {
  RunCommand(2);
}
void TForm1::Button3Click() {
  RunCommand(3);
}

void TForm1::RunCommand(int n) {
  StartRun(ButtonRequest(n));
}

bool TForm1::StartRun(RunRequest request) {
  OptionsChanged();
  request.settingsFile = settingsFile_;
  request.arithmetic = arithmetic_;
  request.windowNoise = windowNoise_;
  request.clearTimePlots = clearTimePlotsAction_->isChecked();
  FollowRun();
  // Counted first: the run's state change already asks for the analysis view's new filters.
  ++runsStarted_;
  analysisShowsLandmarks_ = false;
  try {
    controller_->Start(request);
  } catch (const InputError& e) {
    // Raised before anything changed: the window keeps the previous run's state.
    ShowError(QString::fromStdString(e.what()));
    return false;
  } catch (const std::bad_alloc&) {
    ShowError(
        QStringLiteral("Out of memory while starting scenario %1").arg(request.scenarioNumber));
    return false;
  } catch (const std::exception& e) {
    ShowError(QString::fromLocal8Bit(e.what()));
    return false;
  } catch (...) {
    ShowError(
        QStringLiteral("Scenario %1 failed with an unknown error").arg(request.scenarioNumber));
    return false;
  }
  request.pauseAtStep = 0;
  current_ = request;
  return true;
}

void TForm1::PlayPause() {
  // From an earlier step of the timeline, Play goes back to the live end and carries on.
  if (viewed_ != 0) {
    FollowRun();
    if (controller_->State() == RunState::kPaused) {
      controller_->Resume();
    }
    return;
  }
  switch (controller_->State()) {
    case RunState::kRunning:
      controller_->Pause();
      break;
    case RunState::kPaused:
      controller_->Resume();
      break;
    default:
      StartRun(current_);
      break;
  }
}

void TForm1::StepOnce() {
  // A step already made is shown from the history, not made again.
  if (viewed_ != 0) {
    ViewStep(viewed_ + 1);
    return;
  }
  switch (controller_->State()) {
    case RunState::kRunning:
    case RunState::kPaused:
      controller_->Step();
      return;
    case RunState::kFinished:
    case RunState::kStopped:
      // The last step of a replay that has ended: nothing after it, and the replay stays.
      statusBar()->showMessage(
          QStringLiteral("Step %1 is the last of this replay; Play (Space) replays it")
              .arg(controller_->LastStep().k),
          5000);
      return;
    case RunState::kIdle:
      break;
  }
  RunRequest request = current_;
  request.pauseAtStep = 1;
  StartRun(request);
}

void TForm1::StopRun() {
  controller_->Stop();
  if (landmarkSession_) {
    landmarkSession_->Stop();
  }
}

void TForm1::ShowPanels(std::uint32_t panels) {
  duePanels_ |= panels;
  Present();
}

void TForm1::Present() {
  // As fast as possible, the window repaints at most once per display frame, everything handed
  // over since the last repaint at once; otherwise every handover is shown as it comes.
  if (controller_->State() == RunState::kRunning && controller_->Speed() == kFullSpeed) {
    pacer_->Request();
  } else {
    ShowDue();
  }
}

void TForm1::ShowDue() {
  // A watched run shows every step: painted before the next one can be handed over.
  const bool watched = controller_->Speed() != kFullSpeed;
  if (viewed_ != 0) {
    // The timeline shows an earlier step: the live pictures and memo wait for the live end,
    // which shows them all.
    duePanels_ = 0;
    dueMemo_ = false;
  }
  for (std::size_t i = 0; i < panels_.size(); ++i) {
    if ((duePanels_ >> i) & 1U) {
      panels_[i]->SetImage(controller_->Image(i), watched);
    }
  }
  duePanels_ = 0;
  if (dueMemo_) {
    Memo1->setPlainText(ForDisplay(controller_->MemoText()));
    if (watched) {
      Memo1->viewport()->repaint();
    }
    dueMemo_ = false;
  }
  if (dueStatus_) {
    UpdateStatus();
    UpdateTimeline();
    // Its tables lay themselves out in a pass of their own: as fast as possible the inspector
    // waits for the run to pause or end.
    if (watched || controller_->State() != RunState::kRunning) {
      UpdateInspector();
    }
    dueStatus_ = false;
  }
}

QString TForm1::StatusText() const {
  return stepLabel_->text() + QStringLiteral(" | ") + stateLabel_->text() + QStringLiteral(" | ") +
         outputLabel_->text();
}

void TForm1::UpdateStatus() {
  StepRecord step = controller_->LastStep();
  const RunState state = controller_->State();
  const int live = step.k;
  if (viewed_ != 0) {
    try {
      const StepEntry entry = controller_->History().Entry(viewed_);
      step.k = viewed_;
      step.t = entry.t;
      step.bk = entry.bk;
      step.estimate = entry.facts.estimated ? entry.facts.estimate : box();
      step.truthX = entry.facts.truthX;
      step.truthY = entry.facts.truthY;
    } catch (const std::out_of_range&) {
      // A new run has just started: the timeline goes back to the live end.
      viewed_ = 0;
    }
  }
  if (state == RunState::kIdle) {
    stepLabel_->setText(QStringLiteral("No run yet"));
  } else {
    QString truth = QStringLiteral("no estimate");
    if (step.HasEstimate()) {
      truth = step.Contains() ? QStringLiteral("true position inside")
                              : QStringLiteral("true position outside");
    }
    stepLabel_->setText(QStringLiteral("Step %1 of %2 | t = %3 | bk = %4 | %5")
                            .arg(step.k)
                            .arg(step.total)
                            .arg(step.t, 0, 'g', 15)
                            .arg(QString::fromStdString(ShortestText(step.bk)))
                            .arg(truth));
  }
  QString stateText = RunStateName(state);
  if (state == RunState::kStopped || state == RunState::kPaused) {
    stateText += QStringLiteral(" at step %1").arg(live);
  }
  const QString scenario = QString::fromStdString(controller_->Request().scenarioFile);
  if (!scenario.isEmpty()) {
    stateText += QStringLiteral(" (%1)").arg(scenario);
  }
  if (viewed_ != 0) {
    stateText = QStringLiteral("timeline at step %1 | ").arg(viewed_) + stateText;
  }
  stateLabel_->setText(stateText);
  const RunRequest& shown =
      controller_->Active() || state != RunState::kIdle ? controller_->Request() : current_;
  const QString n = QString::number(shown.scenarioNumber);
  // The file names go to the tooltip, so that the folder stays in sight in a narrow window.
  outputLabel_->setText(QStringLiteral("Settings %1 | outputs in %2")
                            .arg(QString::fromStdString(settingsFile_), QDir::currentPath()));
  outputLabel_->setToolTip(
      QStringLiteral("Outputs in %1: info.txt, scenario%2all50.bmp, scenario%2all.bmp")
          .arg(QDir::currentPath(), n));
}

void TForm1::OnRunEnded(const QStringList& outputErrors, const QString& error) {
  UpdateStatus();
  UpdateActions();
  if (!outputErrors.empty()) {
    // "could not write the log ...": a sentence each.
    QStringList lines;
    for (const QString& message : outputErrors) {
      lines << message.left(1).toUpper() + message.mid(1);
    }
    ShowError(lines.join(QStringLiteral("\n")));
  }
  if (!error.isEmpty()) {
    ShowError(error);
  }
}

void TForm1::closeEvent(QCloseEvent* event) {
  // A run in progress ends here, its log and final bitmaps written.
  controller_->Stop();
  store_->setValue(QString::fromLatin1(kGeometryKey), saveGeometry());
  analysis->close();
  event->accept();
}

}  // namespace ordavex
