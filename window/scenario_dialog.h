#pragma once

#include <QDialog>
#include <QString>

#include "generator/generator.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace ordavex {

// Makes a new scenario file with the generator's main options (shape, steps, outlier rate, burst
// length, seed, noise) and hands it to `made`: the window opens it. The file is what
// "ordavex-cli generate" writes with the same options.
class ScenarioDialog : public QDialog {
  Q_OBJECT
 public:
  explicit ScenarioDialog(QWidget* parent = nullptr);

  // The options as the fields give them; false (and the problem shown) when they are not usable.
  bool Options(GeneratorOptions& options);
  QString Problem() const;

  QComboBox* shape = nullptr;
  QSpinBox* steps = nullptr;
  QDoubleSpinBox* outlierRate = nullptr;
  QSpinBox* burstLength = nullptr;
  QLineEdit* seed = nullptr;
  QDoubleSpinBox* noise = nullptr;
  QComboBox* noiseModel = nullptr;
  QLineEdit* file = nullptr;
  QCheckBox* replace = nullptr;

 signals:
  void Made(const QString& fileName);

 public slots:
  // Writes the file and emits Made; false, with the problem shown, when it could not.
  bool Make();

 private:
  QLabel* problem_ = nullptr;
};

}  // namespace ordavex
