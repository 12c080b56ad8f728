#pragma once

#include <QMainWindow>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "observer/context.h"
#include "run/figure_panel.h"
#include "run/run_controller.h"
#include "run/run_description.h"
#include "window/application.h"
#include "window/frame_pacer.h"
#include "window/panel_view.h"

class QAction;
class QActionGroup;
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QSettings;
class QPainter;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSlider;
class QTimer;

namespace ordavex {

class StepInspector;
class AnalysisView;
class LandmarkSession;
struct LandmarkRecord;

// Steps the timeline's Page Up and Page Down move by.
inline constexpr int kTimelinePage = 50;

// The playback speeds offered, in steps per second; the last is kFullSpeed.
inline constexpr std::array<int, 7> kSpeeds{1, 2, 5, 10, 25, 50, kFullSpeed};

// The window's rectangle shrunk and moved, where needed, so that it and the frame a window manager
// adds lie inside the available area of its screen; unchanged on a screen too small for any.
QRect FitToScreen(QRect wanted, const QRect& available);

// The main window: the reference form (eleven picture panels, the memo, the three scenario
// buttons and the two display options, at their reference places in a scrollable area), and
// around it a menu bar, a tool bar and a status bar that control the run. Runs go through a
// RunController, off the GUI thread.
class TForm1 : public QMainWindow {
  Q_OBJECT
 public:
  // storeFile keeps what the window remembers between sessions (the recent files); empty: the
  // user's configuration folder.
  explicit TForm1(const QString& storeFile = {}, QWidget* parent = nullptr);
  ~TForm1() override;

  // The settings-file problem found at construction; empty when there was none.
  QString StartupError() const;
  // Shows StartupError(), if any, through the error display.
  void ReportStartupError();

  void SetErrorDisplay(ErrorDisplay display) { errorDisplay_ = std::move(display); }
  void ShowError(const QString& message);

  // Shows the window as the user left it (restored, or maximised), or the first time maximised
  // as the reference form opens, with a restored size that fits the screen.
  void ShowAsLeft();
  // The size that shows the whole reference form and the inspector beside it.
  QSize WholeFormSize() const { return wholeFormSize_; }

  // Image1 .. Image10, then Image_courbes.
  const std::array<PanelView*, kFrameCount>& Panels() const { return panels_; }
  RunController& Controller() { return *controller_; }
  const RunController& Controller() const { return *controller_; }
  const ScenarioApp& App() const { return controller_->App(); }
  // Paving threads of the replays (< 1: all cores); the results do not depend on it.
  void SetThreads(int threads) { controller_->SetThreads(threads); }
  // One of kSpeeds.
  void SetSpeed(int stepsPerSecond);
  // The arithmetic of the following replays (Run > Arithmetic), remembered between sessions and
  // shown in the status bar.
  void SetArithmetic(Arithmetic arithmetic);
  Arithmetic CurrentArithmetic() const { return arithmetic_; }
  // Whether the following replays' window carries the process noise (Run > Window noise),
  // remembered between sessions; the status bar says so when it does.
  void SetWindowNoise(bool on);
  bool CurrentWindowNoise() const { return windowNoise_; }
  // The status bar's fields: the step, the time, bk, the true position, the run's state.
  QString StatusText() const;
  // The scrollable area that holds the reference form.
  QScrollArea* ReferenceArea() const { return referenceArea_; }

  // Replays a scenario file from any folder, as a button replays its own: the outputs go to the
  // working folder, named with the file's number ("scenarioN…" for "dataN.txt", else
  // "scenario1…"). False, with the error shown, when the file is unusable.
  bool OpenScenario(const QString& path);
  // A landmark scenario (landmark_link.cpp), with these settings, else those beside it (else,
  // when the window is used by hand, those the user chooses): its run made and shown in the
  // analysis view. False, with the error shown, when either file is unusable.
  bool OpenLandmarkScenario(const QString& path, QString settings = {});
  // No file dialogs: what would ask the user is refused with a message (tests, --auto-click).
  void SetInteractive(bool on) { interactive_ = on; }
  // Makes a settings file the one every following replay reads (the buttons' included). False,
  // with the loader's message shown, when it is unusable; the current one then stays.
  bool OpenSettings(const QString& path);
  // The settings file the replays read ("observer.txt" of the working folder at start).
  QString SettingsFile() const { return QString::fromStdString(settingsFile_); }
  // The files opened lately, newest first, each as "scenario" or "settings" with its path.
  struct RecentFile {
    QString kind;
    QString path;
  };
  QList<RecentFile> RecentFiles() const;
  // Opens the settings dialog on the current settings file (window-modal; it deletes itself when
  // closed).
  class SettingsDialog* EditSettings();
  // Writes a figure: panel i (0 .. 10, Image1 to Image_courbes) or, for kWholeArea, the whole
  // reference area, as PNG at `scale` times its size or as SVG (vector: one element per box,
  // line and ellipse). It shows the pictures on screen (a running replay is paused first).
  // False, with the error shown, when it could not be written.
  static constexpr int kWholeArea = -1;
  bool ExportFigure(int panel, FigureFormat format, int scale, const QString& fileName);
  // Opens the dialog that makes a new scenario file and replays it (window-modal; it deletes
  // itself when closed).
  class ScenarioDialog* NewScenario();
  // Asks what to export and where (File -> Export figure...).
  void ExportFigureDialog();
  // The step the timeline shows the panels, the memo and the status bar of, as they were at the
  // end of it; 0 while they follow the run (the live end).
  int ViewedStep() const { return viewed_; }
  // Shows step k of the current run (1 to the last step made); the last step made is the live
  // end, which follows the run again.
  void ViewStep(int k);
  // Back to the live end.
  void FollowRun();

  // The form's components, named as the test and the user see them.
  QPushButton* Button1 = nullptr;
  PanelView* Image1 = nullptr;
  PanelView* Image2 = nullptr;
  PanelView* Image3 = nullptr;
  PanelView* Image4 = nullptr;
  PanelView* Image5 = nullptr;
  PanelView* Image6 = nullptr;
  PanelView* Image7 = nullptr;
  PanelView* Image8 = nullptr;
  PanelView* Image9 = nullptr;
  PanelView* Image10 = nullptr;
  PanelView* Image_courbes = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* Button3 = nullptr;
  QListWidget* CheckListBox1 = nullptr;

  // The playback commands, as the menus, the tool bar and the shortcuts reach them.
  QAction* playPauseAction = nullptr;
  QAction* stepAction = nullptr;
  QAction* stopAction = nullptr;
  QAction* fasterAction = nullptr;
  QAction* slowerAction = nullptr;
  std::array<QAction*, 3> scenarioActions{};
  QAction* shortcutsAction = nullptr;
  QAction* panelHelpAction = nullptr;
  // View: the analysis view, a window of its own.
  QAction* analysisAction = nullptr;
  AnalysisView* analysis = nullptr;
  QMenu* viewMenu = nullptr;

  // The timeline over the steps of the current run, its commands (Home, End, Page Up, Page
  // Down) and the step inspector beside the reference area (in a splitter with it).
  QSlider* timeline = nullptr;
  QAction* firstStepAction = nullptr;
  // Left: the step before the one shown (Right, the Step command, the one after).
  QAction* stepBackAction = nullptr;
  QAction* lastStepAction = nullptr;
  QAction* pageBackAction = nullptr;
  QAction* pageForwardAction = nullptr;
  QGroupBox* inspectorPane = nullptr;
  StepInspector* inspector = nullptr;
  QAction* quitAction = nullptr;
  QAction* openScenarioAction = nullptr;
  QAction* openSettingsAction = nullptr;
  QAction* settingsAction = nullptr;
  QAction* exportAction = nullptr;
  QAction* newScenarioAction = nullptr;

 public slots:
  void Button1Click();
  void Button2Click();
  void Button3Click();

  // Pauses a running run, resumes a paused one, or replays the current scenario.
  void PlayPause();
  // From an earlier step of the timeline, shows the next one; at the live end of a running or
  // paused run, one step then pause; after a run has ended, nothing; with no run yet, starts a
  // paused run of the current scenario.
  void StepOnce();
  void StopRun();
  void ShowShortcuts();
  // Help: what the reference form's panels show.
  void ShowPanelHelp();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // The form (reference_form.cpp).
  void BuildForm(QWidget* client);
  void OptionsChanged();
  // The menus, the tool bar and the status bar's fields (window_actions.cpp).
  void BuildActions();
  void UpdateActions();
  // The files (window_files.cpp).
  void AddRecent(const QString& kind, const QString& path);
  void UpdateRecentMenu();
  // The export (figure_export.cpp): a running replay paused, false (the error shown) when it
  // did not pause.
  bool PauseForFigure();
  // Paints the reference area (panels as vectors when `vector`)
  // in its own coordinates.
  void PaintReferenceArea(QPainter& painter, bool vector);
  // The timeline bar and the inspector (timeline_bar.cpp).
  void BuildTimeline();
  // The analysis view and its View command (analysis_link.cpp); UpdateAnalysis gives it the
  // run's history as it stands.
  void BuildAnalysis();
  void UpdateAnalysis();
  // The landmark run's records so far, described into the analysis view.
  void ShowLandmarkRun();
  // The slider's range and position after a step or a change of view.
  void UpdateTimeline();
  // Shows the viewed step's pictures, memo and status, or the live ones.
  void ShowViewed();
  void UpdateInspector();
  // Running and showing (main_window.cpp).
  void RunCommand(int n);
  // Starts the run; false (and the error shown) when a file is unusable.
  bool StartRun(RunRequest request);
  void ShowPanels(std::uint32_t panels);
  // Shows what the run handed over: now, or paced to the display frames at full speed.
  void Present();
  void ShowDue();
  void UpdateStatus();
  void OnRunEnded(const QStringList& outputErrors, const QString& error);

  std::array<PanelView*, kFrameCount> panels_{};
  std::unique_ptr<RunController> controller_;
  // Handed over and not shown yet: panels (bit i for panel i), the memo, the status bar.
  std::uint32_t duePanels_ = 0;
  bool dueMemo_ = false;
  bool dueStatus_ = false;
  FramePacer* pacer_ = nullptr;
  ErrorDisplay errorDisplay_;
  QScrollArea* referenceArea_ = nullptr;
  QMenu* fileMenu_ = nullptr;
  QMenu* recentMenu_ = nullptr;
  // Where the recent files are kept between sessions.
  std::unique_ptr<QSettings> store_;
  std::string settingsFile_ = "observer.txt";
  QComboBox* speedBox_ = nullptr;
  QActionGroup* speedGroup_ = nullptr;
  QActionGroup* arithmeticGroup_ = nullptr;
  QLabel* arithmeticLabel_ = nullptr;
  Arithmetic arithmetic_ = Arithmetic::kReference;
  QAction* windowNoiseAction_ = nullptr;
  // View: the time plots cleared before each replay (off by default, remembered).
  QAction* clearTimePlotsAction_ = nullptr;
  QLabel* windowNoiseLabel_ = nullptr;
  bool windowNoise_ = false;
  QLabel* stepLabel_ = nullptr;
  QLabel* stateLabel_ = nullptr;
  QLabel* outputLabel_ = nullptr;
  // What Play and Step replay when no run is in progress: scenario 1 until another is chosen.
  RunRequest current_;
  int viewed_ = 0;
  // The window's size and place came from the previous session.
  bool restored_ = false;
  QSize wholeFormSize_;
  QTimer* analysisTimer_ = nullptr;
  std::unique_ptr<AnalysisView> analysisOwner_;
  // The filters the analysis view shows, run on the scenario of run number analysisFiltersRun_.
  std::vector<FilterRun> analysisFilters_;
  int analysisFiltersRun_ = -1;
  // Runs started so far.
  int runsStarted_ = 0;
  // The landmark run, its records as far as the view has them, and whether the analysis view
  // shows it (rather than the reference replay).
  std::unique_ptr<LandmarkSession> landmarkSession_;
  std::vector<LandmarkRecord> landmarkRecords_;
  bool analysisShowsLandmarks_ = false;
  bool interactive_ = true;
  QLabel* timelineLabel_ = nullptr;
};

}  // namespace ordavex
