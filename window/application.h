// The application object and how errors reach the user.
#pragma once

#include <QApplication>
#include <QString>
#include <functional>

class QWidget;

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

}  // namespace ordavex
