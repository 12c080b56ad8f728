// The window's files: opening a scenario or a settings file (from the menu, the recent files or a
// drop), making a scenario, editing the settings, and the list of recent files.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QSettings>
#include <QStatusBar>
#include <QUrl>

#include "landmarks/scenario.h"
#include "observer/input_error.h"
#include "observer/observer.h"
#include "window/main_window.h"
#include "window/scenario_dialog.h"
#include "window/settings_dialog.h"

namespace ordavex {

namespace {

constexpr int kRecentFileCount = 8;
const char* const kRecentKey = "recentFiles";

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

}  // namespace

bool TForm1::OpenScenario(const QString& path) {
  // The landmark model's scenarios say so in their first line.
  if (IsLandmarkScenarioFile(path.toStdString()) && !QFileInfo(path).isDir()) {
    return OpenLandmarkScenario(path);
  }
  RunRequest request;
  request.scenarioFile = QFileInfo(path).absoluteFilePath().toStdString();
  request.scenarioNumber = ScenarioNumberOfFile(request.scenarioFile);
  if (!StartRun(request)) {
    return false;
  }
  AddRecent(QStringLiteral("scenario"), QString::fromStdString(request.scenarioFile));
  return true;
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

}  // namespace ordavex
