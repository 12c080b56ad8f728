#pragma once

#include <QDialog>
#include <QString>
#include <string>
#include <vector>

#include "interval/rounding.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace ordavex {

// Edits the value lines of a settings file ("observer.txt"): one field per value, named as the
// loader names it. Save checks the values with the loader itself, on the file's text as it would
// be written, so a bad value is refused with the loader's own message (file, line, what is
// wrong) and its field is marked; a good one is written back with every comment line in place.
// Beside the file's values it offers the window's own settings of the estimator, its arithmetic
// and whether the window's propagation carries the process noise, which the window applies and
// remembers once Save has succeeded; they are not written to the file.
class SettingsDialog : public QDialog {
  Q_OBJECT
 public:
  // Reads the file; a missing file starts with empty fields and is made by Save. `arithmetic` and
  // `windowNoise` are the window's current choices.
  SettingsDialog(const QString& fileName, Arithmetic arithmetic, bool windowNoise,
                 QWidget* parent = nullptr);

  int FieldCount() const { return static_cast<int>(fields_.size()); }
  QLineEdit* Field(int i) const { return fields_[static_cast<std::size_t>(i)]; }
  // The message of the last refused Save (empty after a good one).
  QString Problem() const;
  // The field the last refused Save marked; -1 when none.
  int MarkedField() const { return marked_; }
  QComboBox* ArithmeticBox() const { return arithmetic_; }
  Arithmetic ChosenArithmetic() const;
  QCheckBox* WindowNoiseBox() const { return windowNoise_; }
  bool ChosenWindowNoise() const;

 public slots:
  // Checks and writes the file; closes the dialog when it was written. False when refused.
  bool Save();

 private:
  void Refuse(const QString& message, int field);

  QString fileName_;
  std::string text_;
  std::vector<QLineEdit*> fields_;
  QLabel* problem_ = nullptr;
  QComboBox* arithmetic_ = nullptr;
  QCheckBox* windowNoise_ = nullptr;
  int marked_ = -1;
};

}  // namespace ordavex
