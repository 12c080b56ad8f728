#include "window/settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>
#include <fstream>
#include <iterator>
#include <sstream>

#include "observer/data_line.h"
#include "observer/input_error.h"
#include "observer/observer.h"
#include "observer/settings_file.h"

namespace ordavex {

namespace {

// Physical line numbers of the first `count` value lines of a text.
std::vector<int> ValueLineNumbers(const std::string& text, std::size_t count) {
  std::istringstream in(text);
  DataLineReader reader(in, {});
  std::vector<int> numbers;
  std::string line;
  while (numbers.size() < count && reader.ReadDataLine(line)) {
    numbers.push_back(reader.LineNumber());
  }
  return numbers;
}

// An integer value the loader would read as another number: "%d" stops at the first character
// that is not a digit, so "20.5" would be read as 20, "1e1" as 1 and "0x10" as 0. A whole number
// may be followed by blanks and a note ("20 steps"), as the loader allows. Empty when it is one;
// the loader itself judges whatever is not a number at all.
std::string WholeNumberProblem(const std::string& value) {
  std::size_t i = value.find_first_not_of(" \t");
  if (i == std::string::npos) {
    return {};
  }
  if (value[i] == '+' || value[i] == '-') {
    ++i;
  }
  const std::size_t digits = i;
  while (i < value.size() && value[i] >= '0' && value[i] <= '9') {
    ++i;
  }
  if (i == digits || i == value.size() || value[i] == ' ' || value[i] == '\t') {
    return {};
  }
  return "must be a whole number, is \"" + value + "\"";
}

// The line number a loader message "file:line: what" names; 0 when it names none.
int MessageLine(const std::string& message, const std::string& fileName) {
  const std::string prefix = fileName + ":";
  if (message.rfind(prefix, 0) != 0) {
    return 0;
  }
  return std::atoi(message.c_str() + prefix.size());
}

}  // namespace

SettingsDialog::SettingsDialog(const QString& fileName, Arithmetic arithmetic, bool windowNoise,
                               QWidget* parent)
    : QDialog(parent), fileName_(fileName) {
  setObjectName(QStringLiteral("settingsDialog"));
  setWindowTitle(QStringLiteral("Settings: %1").arg(QFileInfo(fileName).fileName()));
  std::ifstream in(fileName.toStdString(), std::ios::binary);
  text_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());

  auto* layout = new QVBoxLayout(this);
  auto* where = new QLabel(
      QStringLiteral("%1\nEvery following replay reads these values; comments stay as they are.")
          .arg(QFileInfo(fileName).absoluteFilePath()),
      this);
  where->setWordWrap(true);
  layout->addWidget(where);
  auto* form = new QFormLayout;
  const std::span<const char* const> names = ObserverSettingNames();
  const std::vector<std::string> values = SettingsValueTexts(text_, names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    auto* field = new QLineEdit(QString::fromStdString(values[i]), this);
    field->setObjectName(QStringLiteral("value%1").arg(i + 1));
    form->addRow(QString::fromLatin1(names[i]), field);
    fields_.push_back(field);
  }
  layout->addLayout(form);
  auto* window =
      new QGroupBox(QStringLiteral("This window (remembered, not written to the file)"), this);
  auto* windowForm = new QFormLayout(window);
  arithmetic_ = new QComboBox(window);
  arithmetic_->setObjectName(QStringLiteral("arithmetic"));
  arithmetic_->addItem(QStringLiteral("Reference: rounded to nearest, the reproducible results"));
  arithmetic_->addItem(
      QStringLiteral("Rigorous: rounded outwards, an enclosure in floating point"));
  arithmetic_->setCurrentIndex(arithmetic == Arithmetic::kRigorous ? 1 : 0);
  windowForm->addRow(QStringLiteral("Arithmetic"), arithmetic_);
  windowNoise_ = new QCheckBox(
      QStringLiteral("Carry the process noise (0.02 dt per step) through the window"), window);
  windowNoise_->setObjectName(QStringLiteral("windowNoise"));
  windowNoise_->setToolTip(
      QStringLiteral("Off: the reference results. On: the estimate keeps every truth whose "
                     "motion strays from the model by no more than the prediction's noise"));
  windowNoise_->setChecked(windowNoise);
  windowForm->addRow(QStringLiteral("Window noise"), windowNoise_);
  layout->addWidget(window);
  problem_ = new QLabel(this);
  problem_->setObjectName(QStringLiteral("problem"));
  problem_->setWordWrap(true);
  problem_->setStyleSheet(QStringLiteral("color: #b00000"));
  layout->addWidget(problem_);
  if (!in && QFileInfo::exists(fileName)) {
    problem_->setText(QStringLiteral("%1: cannot be read").arg(fileName));
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &SettingsDialog::Save);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

Arithmetic SettingsDialog::ChosenArithmetic() const {
  return arithmetic_->currentIndex() == 1 ? Arithmetic::kRigorous : Arithmetic::kReference;
}

bool SettingsDialog::ChosenWindowNoise() const {
  return windowNoise_->isChecked();
}

QString SettingsDialog::Problem() const {
  return problem_->text();
}

void SettingsDialog::Refuse(const QString& message, int field) {
  problem_->setText(message);
  marked_ = field;
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    fields_[i]->setStyleSheet(static_cast<int>(i) == field ? QStringLiteral("background: #ffd8d8")
                                                           : QString());
  }
  if (field >= 0) {
    fields_[static_cast<std::size_t>(field)]->setFocus();
  }
}

bool SettingsDialog::Save() {
  const std::span<const char* const> names = ObserverSettingNames();
  std::vector<std::string> values;
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    const std::string value = fields_[i]->text().toStdString();
    std::string problem = SettingsValueProblem(value);
    if (problem.empty() && static_cast<int>(i) < kObserverIntegerSettings) {
      problem = WholeNumberProblem(value);
    }
    if (!problem.empty()) {
      Refuse(QStringLiteral("%1 %2").arg(QString::fromLatin1(names[i]),
                                         QString::fromStdString(problem)),
             static_cast<int>(i));
      return false;
    }
    values.push_back(value);
  }
  const std::string text = WithSettingsValues(text_, values);
  const std::string name = fileName_.toStdString();
  try {
    std::istringstream in(text);
    ReadObserverSettings(in, name);
  } catch (const InputError& e) {
    const int line = MessageLine(e.what(), name);
    const std::vector<int> lines = ValueLineNumbers(text, values.size());
    int field = -1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i] == line) {
        field = static_cast<int>(i);
      }
    }
    Refuse(QString::fromStdString(e.what()), field);
    return false;
  }
  // Written whole or not at all.
  QSaveFile out(fileName_);
  if (!out.open(QIODevice::WriteOnly) ||
      out.write(text.data(), static_cast<qint64>(text.size())) !=
          static_cast<qint64>(text.size()) ||
      !out.commit()) {
    Refuse(QStringLiteral("%1: could not be written (%2)").arg(fileName_, out.errorString()), -1);
    return false;
  }
  text_ = text;
  Refuse({}, -1);
  accept();
  return true;
}

}  // namespace ordavex
