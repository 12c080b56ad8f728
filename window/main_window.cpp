#include "window/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRect>
#include <QScrollArea>
#include <QSettings>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QSvgGenerator>
#include <QTableWidget>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <clocale>
#include <exception>
#include <new>
#include <stdexcept>

#include "observer/input_error.h"
#include "observer/observer.h"
#include "run/layout.h"
#include "window/scenario_dialog.h"
#include "window/settings_dialog.h"
#include "window/step_inspector.h"

namespace ordavex {

namespace {

// Reference layout of the form and of its components other than the picture panels.
constexpr QRect kFormGeometry(185, 109, 943, 546);
constexpr QRect kButton1Geometry(360, 8, 73, 25);
constexpr QRect kMemo1Geometry(920, 280, 281, 89);
constexpr QRect kButton2Geometry(360, 40, 75, 25);
constexpr QRect kButton3Geometry(360, 72, 75, 25);
constexpr QRect kCheckListBox1Geometry(368, 112, 81, 97);
// The reference components reach x = 1201 (Memo1) and y = 729 (Image_courbes).
constexpr QSize kReferenceAreaSize(1201, 729);

// The reference check list's ItemHeight.
constexpr int kCheckListItemHeight = 13;
// The step inspector's width in the restored window.
constexpr int kInspectorWidth = 380;

constexpr int kContinuousItem = 0;
constexpr int kRecentFileCount = 8;
const char* const kRecentKey = "recentFiles";
const char* const kArithmeticKey = "arithmetic";
const char* const kWindowNoiseKey = "windowNoise";
constexpr int kSaveImagesItem = 1;

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption,
                        const QRect& geometry) {
  auto* button = new QPushButton(QString::fromLatin1(caption), parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(geometry);
  return button;
}

// Items of the reference height, whatever the style's natural one; the width stays the style's.
class CheckItemDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(kCheckListItemHeight);
    return size;
  }
};

void AddCheckItem(QListWidget* list, const char* caption, Qt::CheckState state) {
  auto* item = new QListWidgetItem(QString::fromLatin1(caption), list);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  item->setCheckState(state);
}

bool IsChecked(const QListWidget* list, int index) {
  return list->item(index)->checkState() == Qt::Checked;
}

// The report separates its lines with "\r\n"; a plain-text widget wants "\n".
QString ForDisplay(const std::string& text) {
  QString shown = QString::fromStdString(text);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return shown;
}

QString SpeedName(int stepsPerSecond) {
  if (stepsPerSecond == kFullSpeed) {
    return QStringLiteral("As fast as possible");
  }
  return stepsPerSecond == 1 ? QStringLiteral("1 step per second")
                             : QStringLiteral("%1 steps per second").arg(stepsPerSecond);
}

// The action, its shortcuts and its tooltip, which names the first shortcut.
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

// The first local file of a drag, if any.
QString DroppedFile(const QMimeData* mime) {
  if (mime == nullptr) {
    return {};
  }
  for (const QUrl& url : mime->urls()) {
    if (url.isLocalFile()) {
      return url.toLocalFile();
    }
  }
  return {};
}

RunRequest ButtonRequest(int n) {
  RunRequest request;
  request.scenarioFile = "data" + std::to_string(n) + ".txt";
  request.scenarioNumber = n;
  return request;
}

}  // namespace

void ShowErrorBox(QWidget* parent, const QString& message) {
  QMessageBox::critical(parent, QCoreApplication::applicationName(), message);
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("Ordavex"));
  // Qt adopts the user's locale for the C library; the data files and the log use the decimal
  // point whatever the locale, as the headless runner does.
  std::setlocale(LC_NUMERIC, "C");
}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    ShowError(QString::fromLocal8Bit(e.what()));
  } catch (...) {
    ShowError(QStringLiteral("Unknown exception"));
  }
  return false;
}

void Application::ShowError(const QString& message) {
  if (errorDisplay_) {
    errorDisplay_(message);
  } else {
    ShowErrorBox(activeWindow(), message);
  }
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

  // The restored window holds the whole reference area, at the reference position.
  setGeometry(kFormGeometry);
  // The tool bars of the window's own areas (dialogs may hold others).
  int toolBars = 0;
  for (QToolBar* bar : findChildren<QToolBar*>()) {
    if (bar->parentWidget() == this && toolBarArea(bar) != Qt::NoToolBarArea) {
      toolBars += bar->sizeHint().height();
    }
  }
  resize(kReferenceAreaSize.width() + split->handleWidth() + kInspectorWidth,
         kReferenceAreaSize.height() + menuBar()->sizeHint().height() + toolBars +
             statusBar()->sizeHint().height());
}

TForm1::~TForm1() = default;

void TForm1::BuildForm(QWidget* client) {
  // Created in the form's declaration order, which is also the stacking order where panels
  // overlap (Image10 lies over parts of Image2 and Image5).
  Button1 = MakeButton(client, "Button1", "Scenario 1", kButton1Geometry);
  for (std::size_t i = 0; i < panels_.size(); ++i) {
    const PanelGeometry& g = kPanelLayout[i];
    auto* view = new PanelView(g.width, g.height, client);
    view->setObjectName(QString::fromLatin1(g.name));
    view->setGeometry(g.left, g.top, g.width, g.height);
    panels_[i] = view;
  }
  Image1 = panels_[0];
  Image2 = panels_[1];
  Image3 = panels_[2];
  Image4 = panels_[3];
  Image5 = panels_[4];
  Image6 = panels_[5];
  Image7 = panels_[6];
  Image8 = panels_[7];
  Image9 = panels_[8];
  Image10 = panels_[9];
  Image_courbes = panels_[10];

  Memo1 = new QPlainTextEdit(client);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setGeometry(kMemo1Geometry);
  Memo1->setReadOnly(true);
  Button2 = MakeButton(client, "Button2", "Scenario 2", kButton2Geometry);
  Button3 = MakeButton(client, "Button3", "Scenario 3", kButton3Geometry);
  CheckListBox1 = new QListWidget(client);
  CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
  CheckListBox1->setGeometry(kCheckListBox1Geometry);
  CheckListBox1->setItemDelegate(new CheckItemDelegate(CheckListBox1));
  AddCheckItem(CheckListBox1, "Continuous", Qt::Checked);
  AddCheckItem(CheckListBox1, "Save images", Qt::Unchecked);
  // The reference width fits the captions in the reference font; widen where the substitute
  // font is wider, rather than hide "Save images" behind a scroll bar.
  CheckListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  CheckListBox1->resize(
      std::max(kCheckListBox1Geometry.width(),
               CheckListBox1->sizeHintForColumn(0) + 2 * CheckListBox1->frameWidth()),
      kCheckListBox1Geometry.height());

  setTabOrder(Button1, Memo1);
  setTabOrder(Memo1, Button2);
  setTabOrder(Button2, Button3);
  setTabOrder(Button3, CheckListBox1);

  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
  // The check items are read before every step, as the reference reads them.
  connect(CheckListBox1, &QListWidget::itemChanged, this, &TForm1::OptionsChanged);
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
      MakeAction(this, QStringLiteral("&Step"), QStringLiteral("Make one step, then pause"),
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

  QMenu* helpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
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

bool TForm1::OpenScenario(const QString& path) {
  RunRequest request;
  request.scenarioFile = QFileInfo(path).absoluteFilePath().toStdString();
  request.scenarioNumber = ScenarioNumberOfFile(request.scenarioFile);
  if (!StartRun(request)) {
    return false;
  }
  AddRecent(QStringLiteral("scenario"), QString::fromStdString(request.scenarioFile));
  return true;
}

ScenarioDialog* TForm1::NewScenario() {
  auto* dialog = new ScenarioDialog(this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &ScenarioDialog::Made, this, [this](const QString& path) { OpenScenario(path); });
  dialog->open();
  return dialog;
}

SettingsDialog* TForm1::EditSettings() {
  auto* dialog =
      new SettingsDialog(QString::fromStdString(settingsFile_), arithmetic_, windowNoise_, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &QDialog::accepted, this, [this, dialog] {
    SetArithmetic(dialog->ChosenArithmetic());
    SetWindowNoise(dialog->ChosenWindowNoise());
    statusBar()->showMessage(QStringLiteral("Saved %1; the next replay reads it")
                                 .arg(QString::fromStdString(settingsFile_)),
                             5000);
  });
  dialog->open();
  return dialog;
}

bool TForm1::ExportFigure(int panel, FigureFormat format, int scale, const QString& fileName) {
  if (controller_->State() == RunState::kRunning) {
    controller_->Pause();
    QDeadlineTimer deadline(10000);
    while (controller_->State() == RunState::kRunning && !deadline.hasExpired()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    if (controller_->State() == RunState::kRunning) {
      ShowError(QStringLiteral("The replay did not pause; nothing exported"));
      return false;
    }
  }
  const bool whole = panel == kWholeArea;
  if (!whole && (panel < 0 || panel >= static_cast<int>(panels_.size()))) {
    ShowError(QStringLiteral("No panel %1 to export").arg(panel));
    return false;
  }
  const auto index = static_cast<std::size_t>(whole ? 0 : panel);
  const QSize size = whole ? kReferenceAreaSize : panels_[index]->size();
  bool written = false;
  if (format == FigureFormat::kSvg) {
    if (whole) {
      QFile file(fileName);
      if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QSvgGenerator generator;
        generator.setOutputDevice(&file);
        generator.setSize(size);
        generator.setViewBox(QRect(QPoint(0, 0), size));
        generator.setTitle(QStringLiteral("Ordavex figure"));
        QPainter painter(&generator);
        PaintReferenceArea(painter, true);
        painter.end();
        written = file.error() == QFileDevice::NoError && file.flush();
      }
    } else {
      written = WriteSvg(controller_->ShownOps(index), size.width(), size.height(), fileName);
    }
  } else {
    scale = std::max(scale, 1);
    QImage image(size * scale, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
      QPainter painter(&image);
      painter.scale(scale, scale);
      if (whole) {
        PaintReferenceArea(painter, scale > 1);
      } else if (scale == 1) {
        painter.drawImage(0, 0, controller_->Image(index));
      } else {
        painter.setRenderHint(QPainter::Antialiasing);
        PaintOps(painter, controller_->ShownOps(index));
      }
    }
    written = image.save(fileName, "PNG");
  }
  if (!written) {
    ShowError(QStringLiteral("Could not write the figure %1").arg(fileName));
    return false;
  }
  statusBar()->showMessage(QStringLiteral("Figure written to %1").arg(fileName), 5000);
  return true;
}

void TForm1::PaintReferenceArea(QPainter& painter, bool vector) {
  QWidget* client = referenceArea_->widget();
  painter.fillRect(QRect(QPoint(0, 0), kReferenceAreaSize), client->palette().window());
  // In the stacking order of the form.
  for (QObject* child : client->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (widget == nullptr || !widget->isVisibleTo(client)) {
      continue;
    }
    const auto* view = qobject_cast<PanelView*>(widget);
    if (view == nullptr) {
      widget->render(&painter, widget->pos(), QRegion(),
                     QWidget::DrawWindowBackground | QWidget::DrawChildren);
      continue;
    }
    const auto i =
        static_cast<std::size_t>(std::find(panels_.begin(), panels_.end(), view) - panels_.begin());
    painter.save();
    painter.translate(widget->pos());
    painter.setClipRect(QRect(QPoint(0, 0), widget->size()));
    if (vector) {
      painter.fillRect(QRect(QPoint(0, 0), widget->size()), Qt::white);
      painter.setRenderHint(QPainter::Antialiasing);
      PaintOps(painter, controller_->ShownOps(i));
    } else {
      painter.drawImage(0, 0, controller_->Image(i));
    }
    painter.restore();
  }
}

void TForm1::ExportFigureDialog() {
  QDialog dialog(this);
  dialog.setWindowTitle(QStringLiteral("Export figure"));
  auto* what = new QComboBox(&dialog);
  for (const PanelGeometry& g : kPanelLayout) {
    what->addItem(QString::fromLatin1(g.name));
  }
  what->addItem(QStringLiteral("The whole reference area"));
  auto* format = new QComboBox(&dialog);
  format->addItems(
      {QStringLiteral("PNG, 1x"), QStringLiteral("PNG, 2x"), QStringLiteral("SVG (vector)")});
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* layout = new QFormLayout(&dialog);
  layout->addRow(QStringLiteral("Figure"), what);
  layout->addRow(QStringLiteral("Format"), format);
  layout->addRow(buttons);
  if (dialog.exec() != QDialog::Accepted) {
    return;
  }
  const int panel =
      what->currentIndex() < static_cast<int>(panels_.size()) ? what->currentIndex() : kWholeArea;
  const bool svg = format->currentIndex() == 2;
  const QString suggested =
      (panel == kWholeArea ? QStringLiteral("reference-area") : what->currentText()) +
      (svg ? QStringLiteral(".svg") : QStringLiteral(".png"));
  const QString fileName = QFileDialog::getSaveFileName(
      this, QStringLiteral("Export figure"), suggested,
      svg ? QStringLiteral("SVG files (*.svg)") : QStringLiteral("PNG files (*.png)"));
  if (fileName.isEmpty()) {
    return;
  }
  ExportFigure(panel, svg ? FigureFormat::kSvg : FigureFormat::kPng,
               format->currentIndex() == 1 ? 2 : 1, fileName);
}

bool TForm1::OpenSettings(const QString& path) {
  const std::string file = QFileInfo(path).absoluteFilePath().toStdString();
  try {
    ReadObserverSettings(file);
  } catch (const InputError& e) {
    ShowError(QString::fromStdString(e.what()));
    return false;
  }
  settingsFile_ = file;
  AddRecent(QStringLiteral("settings"), QString::fromStdString(file));
  UpdateStatus();
  return true;
}

QList<TForm1::RecentFile> TForm1::RecentFiles() const {
  QList<RecentFile> files;
  for (const QString& entry : store_->value(QString::fromLatin1(kRecentKey)).toStringList()) {
    const qsizetype tab = entry.indexOf(QLatin1Char('\t'));
    if (tab > 0) {
      files.push_back({entry.left(tab), entry.mid(tab + 1)});
    }
  }
  return files;
}

void TForm1::AddRecent(const QString& kind, const QString& path) {
  const QString entry = kind + QLatin1Char('\t') + path;
  QStringList entries = store_->value(QString::fromLatin1(kRecentKey)).toStringList();
  entries.removeAll(entry);
  entries.prepend(entry);
  while (entries.size() > kRecentFileCount) {
    entries.removeLast();
  }
  store_->setValue(QString::fromLatin1(kRecentKey), entries);
  UpdateRecentMenu();
}

void TForm1::UpdateRecentMenu() {
  recentMenu_->clear();
  const QList<RecentFile> files = RecentFiles();
  for (const RecentFile& file : files) {
    QAction* action = recentMenu_->addAction(
        QStringLiteral("%1 (%2)").arg(QFileInfo(file.path).fileName(), file.kind));
    action->setToolTip(file.path);
    action->setStatusTip(file.path);
    const bool scenario = file.kind == QStringLiteral("scenario");
    const QString path = file.path;
    connect(action, &QAction::triggered, this,
            [this, scenario, path] { scenario ? OpenScenario(path) : OpenSettings(path); });
  }
  if (!files.isEmpty()) {
    recentMenu_->addSeparator();
  }
  QAction* clear = recentMenu_->addAction(QStringLiteral("Clear the list"));
  clear->setEnabled(!files.isEmpty());
  connect(clear, &QAction::triggered, this, [this] {
    store_->remove(QString::fromLatin1(kRecentKey));
    UpdateRecentMenu();
  });
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedFile(event->mimeData()).isEmpty()) {
    event->acceptProposedAction();
  }
}

void TForm1::dropEvent(QDropEvent* event) {
  const QString path = DroppedFile(event->mimeData());
  if (path.isEmpty()) {
    return;
  }
  event->acceptProposedAction();
  OpenScenario(path);
}

bool TForm1::StartRun(RunRequest request) {
  OptionsChanged();
  request.settingsFile = settingsFile_;
  request.arithmetic = arithmetic_;
  request.windowNoise = windowNoise_;
  FollowRun();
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
  FollowRun();
  if (controller_->Active()) {
    controller_->Step();
    return;
  }
  RunRequest request = current_;
  request.pauseAtStep = 1;
  StartRun(request);
}

void TForm1::StopRun() {
  controller_->Stop();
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

void TForm1::OptionsChanged() {
  controller_->SetOptions(IsChecked(CheckListBox1, kContinuousItem),
                          IsChecked(CheckListBox1, kSaveImagesItem));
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
                            .arg(step.t, 0, 'g', 6)
                            .arg(step.bk, 0, 'g', 6)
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

void TForm1::UpdateActions() {
  const RunState state = controller_->State();
  playPauseAction->setIconText(state == RunState::kRunning ? QStringLiteral("Pause")
                                                           : QStringLiteral("Play"));
  stopAction->setEnabled(controller_->Active());
}

void TForm1::OnRunEnded(const QStringList& unsavedFiles, const QString& error) {
  UpdateStatus();
  UpdateActions();
  if (!unsavedFiles.empty()) {
    ShowError(QStringLiteral("Could not write the bitmap file(s) ") +
              unsavedFiles.join(QStringLiteral(", ")));
  }
  if (!error.isEmpty()) {
    ShowError(error);
  }
}

void TForm1::BuildTimeline() {
  // Before the Help menu, which stays last.
  QMenu* viewMenu = new QMenu(QStringLiteral("&Timeline"), this);
  QAction* before = nullptr;
  for (QAction* top : menuBar()->actions()) {
    if (top->text() == QStringLiteral("&Help")) {
      before = top;
    }
  }
  menuBar()->insertMenu(before, viewMenu);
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
  const auto shown = [this] { return viewed_ != 0 ? viewed_ : controller_->LastStep().k; };
  connect(firstStepAction, &QAction::triggered, this, [this] { ViewStep(1); });
  connect(lastStepAction, &QAction::triggered, this, &TForm1::FollowRun);
  connect(pageBackAction, &QAction::triggered, this,
          [this, shown] { ViewStep(std::max(1, shown() - kTimelinePage)); });
  connect(pageForwardAction, &QAction::triggered, this,
          [this, shown] { ViewStep(shown() + kTimelinePage); });
  for (QAction* action : {firstStepAction, lastStepAction, pageBackAction, pageForwardAction}) {
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    viewMenu->addAction(action);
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
  inspector->setMinimumWidth(kInspectorWidth - 20);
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

void TForm1::closeEvent(QCloseEvent* event) {
  // A run in progress ends here, its log and final bitmaps written.
  controller_->Stop();
  event->accept();
}

}  // namespace ordavex
