// The desktop program: one window, three scenario buttons.
//
// For unattended runs (the smoke test under a virtual display), ORDAVEX_AUTOCLICK=<n> clicks
// "Scenario <n>" once the window is up, then quits; errors then go to the standard error stream
// instead of message boxes, and the exit status is 1 if any was reported.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <array>
#include <cstdio>
#include <exception>

#include "window/main_window.h"

namespace {

// The button number asked for by ORDAVEX_AUTOCLICK: 0 when unset, -1 when not 1, 2 or 3.
int AutoClickButton() {
  if (!qEnvironmentVariableIsSet("ORDAVEX_AUTOCLICK")) {
    return 0;
  }
  bool ok = false;
  const int n = qEnvironmentVariableIntValue("ORDAVEX_AUTOCLICK", &ok);
  return ok && n >= 1 && n <= 3 ? n : -1;
}

// A press and a release at the button's centre, delivered like the user's click.
void Click(QPushButton* button) {
  const QPointF centre = QRectF(button->rect()).center();
  const QPointF global = button->mapToGlobal(centre);
  QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(button, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(button, &release);
}

}  // namespace

int main(int argc, char** argv) {
  ordavex::Application app(argc, argv);

  QCommandLineParser parser;
  parser.setApplicationDescription("Outlier-tolerant set-membership state estimation");
  parser.addHelpOption();
  const QCommandLineOption threadsOption(
      "threads", "Paving threads (default: all cores; 1: sequential).", "N", "0");
  parser.addOption(threadsOption);
  parser.process(app);
  bool threadsOk = false;
  const int threads = parser.value(threadsOption).toInt(&threadsOk);
  if (!threadsOk || threads < 0) {
    std::fprintf(stderr, "--threads must be a whole number of at least 0 (0: all cores)\n");
    return 2;
  }

  const int autoClick = AutoClickButton();
  if (autoClick < 0) {
    std::fprintf(stderr, "ORDAVEX_AUTOCLICK must be 1, 2 or 3\n");
    return 2;
  }
  bool failed = false;
  const ordavex::ErrorDisplay toStderr = [&failed](const QString& message) {
    failed = true;
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
  };
  if (autoClick > 0) {
    app.SetErrorDisplay(toStderr);
  }

  try {
    ordavex::TForm1 form;
    form.SetThreads(threads);
    if (autoClick > 0) {
      form.SetErrorDisplay(toStderr);
    }
    form.showMaximized();
    form.ReportStartupError();
    if (autoClick > 0) {
      QTimer::singleShot(0, &form, [&form, &failed, autoClick] {
        const std::array<QPushButton*, 3> buttons{form.Button1, form.Button2, form.Button3};
        Click(buttons[static_cast<std::size_t>(autoClick - 1)]);
        QCoreApplication::exit(failed ? 1 : 0);
      });
    }
    return app.exec();
  } catch (const std::exception& e) {
    // Only construction can get here; the event loop shows its own exceptions.
    if (autoClick > 0) {
      toStderr(QString::fromLocal8Bit(e.what()));
      return 1;
    }
    ordavex::ShowErrorBox(nullptr, QString::fromLocal8Bit(e.what()));
  }
  return 0;
}
