#include "window/scenario_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <exception>

namespace ordavex {

namespace {

// The window replays a scenario step by step; longer ones are the runner's business.
constexpr int kMaxWindowSteps = 100000;

}  // namespace

ScenarioDialog::ScenarioDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("scenarioDialog"));
  setWindowTitle(QStringLiteral("New scenario"));
  const GeneratorOptions defaults;
  auto* form = new QFormLayout;
  shape = new QComboBox(this);
  for (std::string_view name : kScenarioShapes) {
    shape->addItem(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
  }
  shape->setToolTip(
      QStringLiteral("loop: oval laps; eight: a figure of eight; zigzag: a lap "
                     "with sharp alternating turns"));
  form->addRow(QStringLiteral("Shape"), shape);
  steps = new QSpinBox(this);
  steps->setRange(1, kMaxWindowSteps);
  steps->setValue(defaults.steps);
  form->addRow(QStringLiteral("Steps"), steps);
  outlierRate = new QDoubleSpinBox(this);
  outlierRate->setRange(0.0, 1.0);
  outlierRate->setDecimals(3);
  outlierRate->setSingleStep(0.01);
  outlierRate->setValue(defaults.outlierRate);
  outlierRate->setToolTip(QStringLiteral("Expected share of outlier bearings"));
  form->addRow(QStringLiteral("Outlier rate"), outlierRate);
  burstLength = new QSpinBox(this);
  burstLength->setRange(1, 1000);
  burstLength->setValue(defaults.burstLength);
  burstLength->setToolTip(
      QStringLiteral("Outliers come in runs of this many steps; 1: "
                     "independent"));
  form->addRow(QStringLiteral("Burst length"), burstLength);
  seed = new QLineEdit(QString::number(defaults.seed), this);
  seed->setToolTip(
      QStringLiteral("A whole number from 0 to 18446744073709551615: the same "
                     "options and seed make the same file"));
  form->addRow(QStringLiteral("Seed"), seed);
  noise = new QDoubleSpinBox(this);
  noise->setRange(0.0, kMaxNoiseFraction);
  noise->setDecimals(3);
  noise->setSingleStep(0.05);
  noise->setValue(defaults.noiseFraction);
  noise->setToolTip(QStringLiteral("Measurement noise as a share of the error bounds"));
  form->addRow(QStringLiteral("Noise"), noise);
  noiseModel = new QComboBox(this);
  for (std::string_view model : kNoiseModels) {
    noiseModel->addItem(QString::fromUtf8(model.data(), static_cast<qsizetype>(model.size())));
  }
  noiseModel->setCurrentText(QString::fromStdString(defaults.noiseModel));
  noiseModel->setToolTip(
      QStringLiteral("uniform: errors drawn within the noise; drift: the truth drifts 0.99 of the "
                     "process noise off the motion model and the errors sit at the noise's "
                     "edges, each the same way for 100 steps"));
  form->addRow(QStringLiteral("Noise model"), noiseModel);
  file = new QLineEdit(QDir::current().filePath(QStringLiteral("generated.txt")), this);
  auto* browse = new QPushButton(QStringLiteral("Browse\u2026"), this);
  connect(browse, &QPushButton::clicked, this, [this] {
    const QString chosen = QFileDialog::getSaveFileName(
        this, QStringLiteral("New scenario file"), file->text(),
        QStringLiteral("Scenario files (*.txt)"), nullptr, QFileDialog::DontConfirmOverwrite);
    if (!chosen.isEmpty()) {
      file->setText(chosen);
    }
  });
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(file);
  fileRow->addWidget(browse);
  form->addRow(QStringLiteral("File"), fileRow);
  replace = new QCheckBox(QStringLiteral("Replace the file if it exists"), this);
  form->addRow(QString(), replace);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  problem_ = new QLabel(this);
  problem_->setObjectName(QStringLiteral("problem"));
  problem_->setWordWrap(true);
  problem_->setStyleSheet(QStringLiteral("color: #b00000"));
  layout->addWidget(problem_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
  buttons->addButton(QStringLiteral("Make and open"), QDialogButtonBox::AcceptRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &ScenarioDialog::Make);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

QString ScenarioDialog::Problem() const {
  return problem_->text();
}

bool ScenarioDialog::Options(GeneratorOptions& options) {
  options = GeneratorOptions{};
  options.shape = shape->currentText().toStdString();
  options.steps = steps->value();
  options.outlierRate = outlierRate->value();
  options.burstLength = burstLength->value();
  bool ok = false;
  options.seed = seed->text().trimmed().toULongLong(&ok);
  if (!ok) {
    problem_->setText(QStringLiteral("Seed: \"%1\" is not a whole number from 0 to "
                                     "18446744073709551615")
                          .arg(seed->text()));
    return false;
  }
  options.noiseFraction = noise->value();
  options.noiseModel = noiseModel->currentText().toStdString();
  options.output = file->text().toStdString();
  if (const auto problem = ValidateOptions(options)) {
    problem_->setText(QString::fromStdString(*problem));
    return false;
  }
  return true;
}

bool ScenarioDialog::Make() {
  GeneratorOptions options;
  if (!Options(options)) {
    return false;
  }
  if (file->text().isEmpty()) {
    problem_->setText(QStringLiteral("File: no name given"));
    return false;
  }
  if (QFileInfo::exists(file->text()) && !replace->isChecked()) {
    problem_->setText(QStringLiteral("%1 exists: choose another name or check \"Replace the "
                                     "file if it exists\"")
                          .arg(file->text()));
    return false;
  }
  try {
    WriteScenarioFile(options.output, GenerateScenario(options));
  } catch (const std::exception& e) {
    problem_->setText(QString::fromLocal8Bit(e.what()));
    return false;
  }
  problem_->clear();
  accept();
  emit Made(file->text());
  return true;
}

}  // namespace ordavex
