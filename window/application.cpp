// The application object and how errors reach the user.
#include "window/application.h"

#include <QMessageBox>
#include <QWidget>
#include <clocale>
#include <exception>

namespace ordavex {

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

}  // namespace ordavex
