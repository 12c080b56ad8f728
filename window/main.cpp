// The desktop program: one window, three scenario buttons.
//
// For unattended runs (the smoke test under a virtual display), ORDAVEX_AUTOCLICK=<n> clicks
// "Scenario <n>" once the window is up, then quits when the run has ended; errors then go to the
// standard error stream instead of message boxes, and the exit status is 1 if any was reported.
//
// The command line is read before the application object exists, since that object needs a
// display: --help and --version work on a machine without one.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <vector>

#include "version/version.h"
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

// What the user is told, in one line, when the window cannot start for want of a display.
QString NoDisplayMessage() {
  QString why;
  if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
    why = QStringLiteral("the Qt platform \"%1\" did not start")
              .arg(qEnvironmentVariable("QT_QPA_PLATFORM"));
  } else if (qEnvironmentVariableIsSet("DISPLAY")) {
    why =
        QStringLiteral("cannot connect to the display \"%1\"").arg(qEnvironmentVariable("DISPLAY"));
  } else {
    why = QStringLiteral("DISPLAY is not set");
  }
  return QStringLiteral(
             "ordavex: no display (%1); start it on a desktop or under xvfb-run, or replay "
             "headless with ordavex-cli run")
      .arg(why);
}

// Qt's messages while the application object starts: held back, so that a start without a
// display ends with one line of ours, and passed on once it has started. Qt's message handler is
// a plain function, so what it holds can only live here.
struct HeldMessage {
  QtMsgType type;
  QByteArray category;
  QString text;
};
std::vector<HeldMessage> heldMessages;

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    // Qt cannot go on without its platform; end here rather than abort.
    std::fprintf(stderr, "%s\n", NoDisplayMessage().toLocal8Bit().constData());
    std::fflush(nullptr);
    std::_Exit(1);
  }
  heldMessages.push_back({type, QByteArray(context.category), text});
}

// The application object, started with Qt's messages held back as above.
class StartedApplication {
 public:
  StartedApplication(int& argc, char** argv) : previous_(qInstallMessageHandler(HoldMessage)) {
    app_.emplace(argc, argv);
    qInstallMessageHandler(previous_);
    for (const HeldMessage& m : heldMessages) {
      qt_message_output(m.type, QMessageLogContext(nullptr, 0, nullptr, m.category.constData()),
                        m.text);
    }
    heldMessages.clear();
  }
  ordavex::Application& operator*() { return *app_; }

 private:
  QtMessageHandler previous_;
  std::optional<ordavex::Application> app_;
};

// Reads --threads; false with a message when it is not a whole number of at least 0.
bool ReadThreads(const QCommandLineParser& parser, const QCommandLineOption& option, int& threads) {
  bool ok = false;
  threads = parser.value(option).toInt(&ok);
  if (!ok || threads < 0) {
    std::fprintf(stderr, "--threads must be a whole number of at least 0 (0: all cores)\n");
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Ordavex: outlier-tolerant set-membership state estimation. The buttons \"Scenario 1\" to "
      "\"Scenario 3\" replay \"data1.txt\" to \"data3.txt\" with the settings \"observer.txt\", "
      "all read from the working directory, which receives \"info.txt\" and the bitmaps.");
  const QCommandLineOption helpOption = parser.addHelpOption();
  const QCommandLineOption versionOption = parser.addVersionOption();
  const QCommandLineOption threadsOption(
      "threads", "Paving threads (default: all cores; 1: sequential).", "N", "0");
  parser.addOption(threadsOption);

  QStringList arguments;
  for (int i = 0; i < argc; ++i) {
    arguments << QString::fromLocal8Bit(argv[i]);
  }
  // Qt's own options (-platform, -style, ...) are unknown here; the application object takes
  // them out, and a line that holds any is read again once it exists.
  const bool parsed = parser.parse(arguments);
  const bool readAgain = !parsed || parser.isSet(QStringLiteral("help-all"));
  if (parser.isSet(helpOption)) {
    // The usage line names the program, not the path it was started by.
    const QString help = parser.helpText();
    std::printf("Usage: ordavex [options]%s",
                help.mid(help.indexOf(QLatin1Char('\n'))).toLocal8Bit().constData());
    return 0;
  }
  if (parser.isSet(versionOption)) {
    std::printf("%s\n", ordavex::VersionLine("ordavex").c_str());
    return 0;
  }
  int threads = 0;
  if (!readAgain && !ReadThreads(parser, threadsOption, threads)) {
    return 2;
  }

  StartedApplication started(argc, argv);
  ordavex::Application& app = *started;
  if (readAgain) {
    parser.process(app);
    if (!ReadThreads(parser, threadsOption, threads)) {
      return 2;
    }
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
      form.SetInteractive(false);
    }
    form.ShowAsLeft();
    form.ReportStartupError();
    if (autoClick > 0) {
      QTimer::singleShot(0, &form, [&form, &failed, autoClick] {
        const std::array<QPushButton*, 3> buttons{form.Button1, form.Button2, form.Button3};
        QObject::connect(&form.Controller(), &ordavex::RunController::RunEnded, &form,
                         [&failed] { QCoreApplication::exit(failed ? 1 : 0); });
        Click(buttons[static_cast<std::size_t>(autoClick - 1)]);
        if (!form.Controller().Active()) {
          QCoreApplication::exit(1);
        }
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
