// A landmark scenario opened in the window (File → Open scenario tells it by its first line):
// its settings found beside it, the run made on a thread of its own and shown, as it goes, in the
// analysis view with the view's own timeline and inspector; Stop (Esc) ends it.
#include <QFileDialog>
#include <QFileInfo>
#include <QStatusBar>

#include "observer/input_error.h"
#include "window/analysis_view.h"
#include "window/landmark_session.h"
#include "window/main_window.h"

namespace ordavex {

namespace {

// The settings beside a scenario: "landmarks.txt" as the command line looks for, else the
// scenario's own name with "-settings" ("drive.txt" → "drive-settings.txt"); empty when neither
// is there.
QString SettingsBeside(const QString& scenario) {
  const QFileInfo info(scenario);
  for (const QString& name : {QStringLiteral("landmarks.txt"),
                              info.completeBaseName() + QStringLiteral("-settings.txt")}) {
    const QFileInfo candidate(info.dir(), name);
    if (candidate.isFile()) {
      return candidate.absoluteFilePath();
    }
  }
  return {};
}

}  // namespace

bool TForm1::OpenLandmarkScenario(const QString& path, QString settings) {
  const QString scenario = QFileInfo(path).absoluteFilePath();
  if (settings.isEmpty()) {
    settings = SettingsBeside(scenario);
  }
  if (settings.isEmpty() && interactive_) {
    settings = QFileDialog::getOpenFileName(
        this,
        QStringLiteral("Settings of the landmark scenario %1").arg(QFileInfo(path).fileName()),
        QFileInfo(path).absolutePath(), QStringLiteral("Settings (*.txt);;All files (*)"));
  }
  if (settings.isEmpty()) {
    ShowError(QStringLiteral("%1 is a landmark scenario: no settings for it (neither landmarks.txt "
                             "nor %2-settings.txt beside it, and none chosen)")
                  .arg(scenario, QFileInfo(path).completeBaseName()));
    return false;
  }
  if (!landmarkSession_) {
    landmarkSession_ = std::make_unique<LandmarkSession>();
    connect(landmarkSession_.get(), &LandmarkSession::Progress, this, &TForm1::ShowLandmarkRun);
    connect(landmarkSession_.get(), &LandmarkSession::Finished, this, [this] {
      const QString error = landmarkSession_->Error();
      if (!error.isEmpty()) {
        ShowError(error);
      }
    });
  }
  try {
    landmarkSession_->Start(scenario.toStdString(),
                            QFileInfo(settings).absoluteFilePath().toStdString(), arithmetic_);
  } catch (const InputError& e) {
    // Refused before anything changed.
    ShowError(QString::fromStdString(e.what()));
    return false;
  }
  landmarkRecords_.clear();
  analysisShowsLandmarks_ = true;
  AddRecent(QStringLiteral("scenario"), scenario);
  analysis->show();
  analysis->raise();
  ShowLandmarkRun();
  return true;
}

void TForm1::ShowLandmarkRun() {
  if (!landmarkSession_ || !analysisShowsLandmarks_) {
    return;
  }
  std::vector<LandmarkRecord> more = landmarkSession_->Records(landmarkRecords_.size());
  landmarkRecords_.insert(landmarkRecords_.end(), std::make_move_iterator(more.begin()),
                          std::make_move_iterator(more.end()));
  const std::string title =
      QFileInfo(QString::fromStdString(landmarkSession_->ScenarioFile())).fileName().toStdString() +
      (arithmetic_ == Arithmetic::kRigorous ? ", rigorous" : "");
  analysis->SetRun(DescribeLandmarkRun(title, landmarkSession_->Scenario(), landmarkRecords_,
                                       landmarkSession_->Q()));
  const QString file = QString::fromStdString(landmarkSession_->ScenarioFile());
  statusBar()->showMessage(
      landmarkSession_->Running()
          ? QStringLiteral("Landmark run of %1: step %2 of %3 (Esc stops it)")
                .arg(file)
                .arg(landmarkRecords_.size())
                .arg(landmarkSession_->StepCount())
          : QStringLiteral("Landmark run of %1: %2 of %3 steps made; shown in the analysis view")
                .arg(file)
                .arg(landmarkRecords_.size())
                .arg(landmarkSession_->StepCount()));
}

}  // namespace ordavex
