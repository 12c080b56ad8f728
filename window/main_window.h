#pragma once

#include <QApplication>
#include <QMainWindow>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "run/qt_panel.h"
#include "run/scenario_app.h"
#include "observer/context.h"

class QListWidget;
class QPaintEvent;
class QPlainTextEdit;
class QPushButton;

namespace ordavex {

// Shows an error to the user. The default is a modal message box; tests and the unattended run
// replace it so that nothing waits for a click.
using ErrorDisplay = std::function<void(const QString& message)>;

// The standard error display: a critical message box captioned with the application's name.
void ShowErrorBox(QWidget* parent, const QString& message);

// The application object: its name is the program's title, and an exception escaping an event
// handler is shown instead of ending the program.
class Application : public QApplication {
  Q_OBJECT
 public:
  Application(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;

  void SetErrorDisplay(ErrorDisplay display) { errorDisplay_ = std::move(display); }

 private:
  void ShowError(const QString& message);

  ErrorDisplay errorDisplay_;
};

// A picture panel on screen: owns the raster the estimator draws into and paints it. A refresh of
// the raster repaints the widget at once, since a run does not return to the event loop.
class PanelView : public QWidget {
  Q_OBJECT
 public:
  PanelView(int width, int height, QWidget* parent);

  QtPanel& Raster() { return raster_; }
  const QtPanel& Raster() const { return raster_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QtPanel raster_;
};

// The memo as the report's destination. Text() gives back exactly what was last set, so the
// report's read-append-write cycle is exact; the display shows the "\r\n" breaks as plain lines.
class MemoSink final : public ReportSink {
 public:
  MemoSink(QPlainTextEdit* memo, std::string initialText);

  std::string Text() const override { return text_; }
  void SetText(const std::string& text) override;
  void Refresh() override;

 private:
  QPlainTextEdit* memo_;
  std::string text_;
};

// The main window: eleven picture panels, the memo, the three scenario buttons and the two
// display options, wired to the application state. Each button replays its scenario to the end
// inside its click handler.
class TForm1 : public QMainWindow {
  Q_OBJECT
 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // The settings-file problem found at construction; empty when there was none.
  QString StartupError() const;
  // Shows StartupError(), if any, through the error display.
  void ReportStartupError();

  void SetErrorDisplay(ErrorDisplay display) { errorDisplay_ = std::move(display); }
  void ShowError(const QString& message);

  // Image1 .. Image10, then Image_courbes.
  const std::array<PanelView*, kFrameCount>& Panels() const { return panels_; }
  const ScenarioApp& App() const { return *app_; }
  // Paving threads of the replays (< 1: all cores); the results do not depend on it.
  void SetThreads(int threads) { app_->SetThreads(threads); }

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

 public slots:
  void Button1Click();
  void Button2Click();
  void Button3Click();

 private:
  void RunCommand(int n);

  std::array<PanelView*, kFrameCount> panels_{};
  std::unique_ptr<MemoSink> memo_;
  std::unique_ptr<ScenarioApp> app_;
  ErrorDisplay errorDisplay_;
};

}  // namespace ordavex
