// The menus, the tool bar and the status bar's fields: the commands of the window, the playback
// speed, the arithmetic and the list of shortcuts.
#include "window/window_actions.h"

#include <QActionGroup>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QStatusBar>
#include <QTableWidget>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

#include "window/main_window.h"
#include "window/panel_help.h"

namespace ordavex {

namespace {

const char* const kArithmeticKey = "arithmetic";
const char* const kWindowNoiseKey = "windowNoise";
const char* const kClearTimePlotsKey = "clearTimePlots";

QString SpeedName(int stepsPerSecond) {
  if (stepsPerSecond == kFullSpeed) {
    return QStringLiteral("As fast as possible");
  }
  return stepsPerSecond == 1 ? QStringLiteral("1 step per second")
                             : QStringLiteral("%1 steps per second").arg(stepsPerSecond);
}

}  // namespace

QAction* MakeAction(QObject* parent, const QString& text, const QString& tip,
                    const QList<QKeySequence>& keys) {
  auto* action = new QAction(text, parent);
  action->setShortcuts(keys);
  QString toolTip = tip;
  if (!keys.isEmpty()) {
    toolTip += QStringLiteral(" (%1)").arg(keys.first().toString(QKeySequence::NativeText));
  }
  action->setToolTip(toolTip);
  action->setStatusTip(tip);
  return action;
}

void TForm1::BuildActions() {
  fileMenu_ = menuBar()->addMenu(QStringLiteral("&File"));
  openScenarioAction = MakeAction(
      this, QStringLiteral("&Open scenario\u2026"),
      QStringLiteral("Replay a scenario file from any folder (outputs in the working folder)"),
      {QKeySequence(QKeySequence::Open)});
  connect(openScenarioAction, &QAction::triggered, this, [this] {
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Open scenario"), QString(),
                                     QStringLiteral("Scenario files (*.txt);;All files (*)"));
    if (!path.isEmpty()) {
      OpenScenario(path);
    }
  });
  fileMenu_->addAction(openScenarioAction);
  newScenarioAction =
      MakeAction(this, QStringLiteral("&New scenario\u2026"),
                 QStringLiteral("Make a scenario file with the generator and replay it"),
                 {QKeySequence(QKeySequence::New)});
  connect(newScenarioAction, &QAction::triggered, this, &TForm1::NewScenario);
  fileMenu_->addAction(newScenarioAction);
  openSettingsAction = MakeAction(this, QStringLiteral("Open se&ttings\u2026"),
                                  QStringLiteral("Choose the settings file the replays read"),
                                  {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)});
  connect(openSettingsAction, &QAction::triggered, this, [this] {
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Open settings"), QString(),
                                     QStringLiteral("Settings files (*.txt);;All files (*)"));
    if (!path.isEmpty()) {
      OpenSettings(path);
    }
  });
  fileMenu_->addAction(openSettingsAction);
  exportAction = MakeAction(this, QStringLiteral("&Export figure\u2026"),
                            QStringLiteral("Write one panel or the whole reference area as PNG "
                                           "(1x or 2x) or SVG"),
                            {QKeySequence(Qt::CTRL | Qt::Key_E)});
  connect(exportAction, &QAction::triggered, this, &TForm1::ExportFigureDialog);
  fileMenu_->addAction(exportAction);
  settingsAction = MakeAction(this, QStringLiteral("&Settings\u2026"),
                              QStringLiteral("Edit the values of the current settings file"),
                              {QKeySequence(Qt::CTRL | Qt::Key_Comma)});
  connect(settingsAction, &QAction::triggered, this, &TForm1::EditSettings);
  fileMenu_->addAction(settingsAction);
  recentMenu_ = fileMenu_->addMenu(QStringLiteral("&Recent files"));
  recentMenu_->setObjectName(QStringLiteral("recentMenu"));
  fileMenu_->addSeparator();
  quitAction = MakeAction(this, QStringLiteral("&Quit"),
                          QStringLiteral("Close the window; a run in progress ends first"),
                          {QKeySequence(QKeySequence::Quit)});
  connect(quitAction, &QAction::triggered, this, &QWidget::close);
  fileMenu_->addAction(quitAction);

  QMenu* runMenu = menuBar()->addMenu(QStringLiteral("&Run"));
  const std::array<void (TForm1::*)(), 3> clicks{&TForm1::Button1Click, &TForm1::Button2Click,
                                                 &TForm1::Button3Click};
  for (int n = 1; n <= 3; ++n) {
    QAction* action = MakeAction(
        this, QStringLiteral("Scenario &%1").arg(n),
        QStringLiteral("Replay \"data%1.txt\" of the working folder, as the button does").arg(n),
        {QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + n))});
    connect(action, &QAction::triggered, this, clicks[static_cast<std::size_t>(n - 1)]);
    runMenu->addAction(action);
    scenarioActions[static_cast<std::size_t>(n - 1)] = action;
  }
  runMenu->addSeparator();

  playPauseAction =
      MakeAction(this, QStringLiteral("&Play / Pause"),
                 QStringLiteral("Pause the run, resume it, or replay the current scenario"),
                 {QKeySequence(Qt::Key_Space)});
  stepAction =
      MakeAction(this, QStringLiteral("&Step"),
                 QStringLiteral("Make one step, then pause; on the timeline, show the next step"),
                 {QKeySequence(Qt::Key_Right), QKeySequence(Qt::Key_Period)});
  stopAction = MakeAction(this, QStringLiteral("S&top"),
                          QStringLiteral("End the run here: the log and the final bitmaps are "
                                         "written"),
                          {QKeySequence(Qt::Key_Escape)});
  fasterAction = MakeAction(this, QStringLiteral("&Faster"), QStringLiteral("Play faster"),
                            {QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal)});
  slowerAction = MakeAction(this, QStringLiteral("S&lower"), QStringLiteral("Play slower"),
                            {QKeySequence(Qt::Key_Minus)});
  connect(playPauseAction, &QAction::triggered, this, &TForm1::PlayPause);
  connect(stepAction, &QAction::triggered, this, &TForm1::StepOnce);
  connect(stopAction, &QAction::triggered, this, &TForm1::StopRun);
  for (QAction* action : {playPauseAction, stepAction, stopAction, fasterAction, slowerAction}) {
    // Whatever has the keyboard focus: a focused button of the form does not take Space.
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
  }
  runMenu->addAction(playPauseAction);
  runMenu->addAction(stepAction);
  runMenu->addAction(stopAction);

  // The arithmetic, remembered like the recent files.
  QMenu* arithmeticMenu = runMenu->addMenu(QStringLiteral("&Arithmetic"));
  arithmeticGroup_ = new QActionGroup(this);
  for (const Arithmetic a : {Arithmetic::kReference, Arithmetic::kRigorous}) {
    QAction* action = arithmeticMenu->addAction(a == Arithmetic::kReference
                                                    ? QStringLiteral("&Reference (to nearest)")
                                                    : QStringLiteral("R&igorous (outwards)"));
    action->setObjectName(a == Arithmetic::kReference ? QStringLiteral("referenceArithmetic")
                                                      : QStringLiteral("rigorousArithmetic"));
    action->setCheckable(true);
    action->setData(static_cast<int>(a));
    arithmeticGroup_->addAction(action);
    connect(action, &QAction::triggered, this, [this, a] { SetArithmetic(a); });
  }
  // Remembered like the arithmetic.
  windowNoiseAction_ = runMenu->addAction(QStringLiteral("Window &noise"));
  windowNoiseAction_->setObjectName(QStringLiteral("windowNoiseAction"));
  windowNoiseAction_->setCheckable(true);
  windowNoiseAction_->setToolTip(
      QStringLiteral("Carry the process noise (0.02 dt per step) through the window"));
  connect(windowNoiseAction_, &QAction::triggered, this, [this](bool on) { SetWindowNoise(on); });

  QMenu* speedMenu = runMenu->addMenu(QStringLiteral("Sp&eed"));
  speedMenu->addAction(fasterAction);
  speedMenu->addAction(slowerAction);
  speedMenu->addSeparator();
  speedGroup_ = new QActionGroup(this);
  speedBox_ = new QComboBox(this);
  speedBox_->setObjectName(QStringLiteral("speedBox"));
  speedBox_->setToolTip(
      QStringLiteral("Playback speed: at a watchable speed every step is "
                     "painted (Faster: +, Slower: -)"));
  speedBox_->setFocusPolicy(Qt::NoFocus);
  for (int speed : kSpeeds) {
    QAction* action = speedMenu->addAction(SpeedName(speed));
    action->setCheckable(true);
    action->setData(speed);
    action->setChecked(speed == kFullSpeed);
    speedGroup_->addAction(action);
    connect(action, &QAction::triggered, this, [this, speed] { SetSpeed(speed); });
    speedBox_->addItem(SpeedName(speed), speed);
  }
  speedBox_->setCurrentIndex(static_cast<int>(kSpeeds.size()) - 1);
  connect(speedBox_, &QComboBox::activated, this,
          [this](int index) { SetSpeed(speedBox_->itemData(index).toInt()); });
  const auto shift = [this](int by) {
    const int index =
        std::clamp(speedBox_->currentIndex() + by, 0, static_cast<int>(kSpeeds.size()) - 1);
    SetSpeed(kSpeeds[static_cast<std::size_t>(index)]);
  };
  connect(fasterAction, &QAction::triggered, this, [shift] { shift(1); });
  connect(slowerAction, &QAction::triggered, this, [shift] { shift(-1); });

  viewMenu = menuBar()->addMenu(QStringLiteral("&View"));
  clearTimePlotsAction_ =
      viewMenu->addAction(QStringLiteral("&Clear the time plots before each replay"));
  clearTimePlotsAction_->setObjectName(QStringLiteral("clearTimePlotsAction"));
  clearTimePlotsAction_->setCheckable(true);
  clearTimePlotsAction_->setToolTip(
      QStringLiteral("Clear Image6 to Image9 and Image_courbes when a replay starts, rather than "
                     "draw each replay over the last (the log and the bitmaps are unchanged)"));
  clearTimePlotsAction_->setChecked(
      store_->value(QString::fromLatin1(kClearTimePlotsKey), false).toBool());
  connect(clearTimePlotsAction_, &QAction::toggled, this,
          [this](bool on) { store_->setValue(QString::fromLatin1(kClearTimePlotsKey), on); });

  QMenu* helpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
  panelHelpAction = MakeAction(this, QStringLiteral("&What the panels show"),
                               QStringLiteral("What each panel of the form draws, and why"), {});
  panelHelpAction->setObjectName(QStringLiteral("panelHelpAction"));
  connect(panelHelpAction, &QAction::triggered, this, &TForm1::ShowPanelHelp);
  helpMenu->addAction(panelHelpAction);
  shortcutsAction = MakeAction(this, QStringLiteral("&Keyboard shortcuts"),
                               QStringLiteral("List the keyboard shortcuts"),
                               {QKeySequence(QKeySequence::HelpContents)});
  connect(shortcutsAction, &QAction::triggered, this, &TForm1::ShowShortcuts);
  helpMenu->addAction(shortcutsAction);

  QToolBar* toolBar = addToolBar(QStringLiteral("Playback"));
  toolBar->setObjectName(QStringLiteral("playbackToolBar"));
  toolBar->setMovable(false);
  toolBar->addAction(playPauseAction);
  toolBar->addAction(stepAction);
  toolBar->addAction(stopAction);
  toolBar->addSeparator();
  toolBar->addWidget(speedBox_);

  stepLabel_ = new QLabel(this);
  stepLabel_->setObjectName(QStringLiteral("stepLabel"));
  stateLabel_ = new QLabel(this);
  stateLabel_->setObjectName(QStringLiteral("stateLabel"));
  outputLabel_ = new QLabel(this);
  outputLabel_->setObjectName(QStringLiteral("outputLabel"));
  statusBar()->addWidget(stepLabel_, 1);
  statusBar()->addWidget(stateLabel_);
  statusBar()->addPermanentWidget(outputLabel_);
  arithmeticLabel_ = new QLabel(this);
  arithmeticLabel_->setObjectName(QStringLiteral("arithmeticLabel"));
  statusBar()->addPermanentWidget(arithmeticLabel_);
  SetArithmetic(store_->value(QString::fromLatin1(kArithmeticKey)).toString() ==
                        QStringLiteral("rigorous")
                    ? Arithmetic::kRigorous
                    : Arithmetic::kReference);
  windowNoiseLabel_ = new QLabel(this);
  windowNoiseLabel_->setObjectName(QStringLiteral("windowNoiseLabel"));
  statusBar()->addPermanentWidget(windowNoiseLabel_);
  SetWindowNoise(store_->value(QString::fromLatin1(kWindowNoiseKey), false).toBool());
  UpdateRecentMenu();
}

void TForm1::SetArithmetic(Arithmetic arithmetic) {
  arithmetic_ = arithmetic;
  const bool rigorous = arithmetic == Arithmetic::kRigorous;
  store_->setValue(QString::fromLatin1(kArithmeticKey),
                   rigorous ? QStringLiteral("rigorous") : QStringLiteral("reference"));
  for (QAction* action : arithmeticGroup_->actions()) {
    action->setChecked(action->data().toInt() == static_cast<int>(arithmetic));
  }
  arithmeticLabel_->setText(rigorous ? QStringLiteral("Rigorous arithmetic")
                                     : QStringLiteral("Reference arithmetic"));
}

void TForm1::SetWindowNoise(bool on) {
  windowNoise_ = on;
  store_->setValue(QString::fromLatin1(kWindowNoiseKey), on);
  windowNoiseAction_->setChecked(on);
  // Said only when on: the reference results need no mark.
  windowNoiseLabel_->setText(on ? QStringLiteral("Window noise") : QString());
  windowNoiseLabel_->setVisible(on);
}

void TForm1::SetSpeed(int stepsPerSecond) {
  controller_->SetSpeed(stepsPerSecond);
  for (std::size_t i = 0; i < kSpeeds.size(); ++i) {
    if (kSpeeds[i] == stepsPerSecond) {
      speedBox_->setCurrentIndex(static_cast<int>(i));
    }
  }
  for (QAction* action : speedGroup_->actions()) {
    action->setChecked(action->data().toInt() == stepsPerSecond);
  }
}

void TForm1::UpdateActions() {
  const RunState state = controller_->State();
  playPauseAction->setIconText(state == RunState::kRunning ? QStringLiteral("Pause")
                                                           : QStringLiteral("Play"));
  stopAction->setEnabled(controller_->Active());
}

void TForm1::ShowPanelHelp() {
  auto* dialog = new QDialog(this);
  dialog->setObjectName(QStringLiteral("panelHelpDialog"));
  dialog->setWindowTitle(QStringLiteral("What the panels show"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  auto* text = new QTextBrowser(dialog);
  text->setObjectName(QStringLiteral("panelHelp"));
  text->setHtml(PanelHelpHtml());
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
  connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
  auto* layout = new QVBoxLayout(dialog);
  layout->addWidget(text);
  layout->addWidget(buttons);
  dialog->resize(560, 620);
  dialog->show();
}

void TForm1::ShowShortcuts() {
  auto* dialog = new QDialog(this);
  dialog->setObjectName(QStringLiteral("shortcutsDialog"));
  dialog->setWindowTitle(QStringLiteral("Keyboard shortcuts"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  auto* table = new QTableWidget(dialog);
  table->setObjectName(QStringLiteral("shortcutsTable"));
  table->setColumnCount(2);
  table->setHorizontalHeaderLabels({QStringLiteral("Command"), QStringLiteral("Keys")});
  table->verticalHeader()->hide();
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  QList<QAction*> listed;
  const std::function<void(QMenu*, const QString&)> collect = [&](QMenu* menu,
                                                                  const QString& path) {
    for (QAction* action : menu->actions()) {
      const QString name = path + QStringLiteral(" \u2192 ") + action->text().remove('&');
      if (action->menu() != nullptr) {
        collect(action->menu(), name);
      } else if (!action->shortcuts().isEmpty() && !listed.contains(action)) {
        listed << action;
        QStringList keys;
        for (const QKeySequence& key : action->shortcuts()) {
          keys << key.toString(QKeySequence::NativeText);
        }
        const int row = table->rowCount();
        table->insertRow(row);
        table->setItem(row, 0, new QTableWidgetItem(name));
        table->setItem(row, 1, new QTableWidgetItem(keys.join(QStringLiteral(", "))));
      }
    }
  };
  for (QAction* top : menuBar()->actions()) {
    if (top->menu() != nullptr) {
      collect(top->menu(), top->text().remove('&'));
    }
  }
  table->resizeColumnsToContents();
  table->horizontalHeader()->setStretchLastSection(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
  connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
  auto* layout = new QVBoxLayout(dialog);
  layout->addWidget(table);
  layout->addWidget(buttons);
  dialog->resize(520, 420);
  dialog->show();
}

}  // namespace ordavex
