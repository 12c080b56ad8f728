#include "window/main_window.h"

#include <QFont>
#include <QListWidget>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRect>
#include <QStringList>
#include <algorithm>
#include <clocale>
#include <exception>

#include "run/layout.h"
#include "observer/input_error.h"

namespace ordavex {

namespace {

// Reference layout of the form and of its components other than the picture panels.
constexpr QRect kFormGeometry(185, 109, 943, 546);
constexpr QRect kButton1Geometry(360, 8, 73, 25);
constexpr QRect kMemo1Geometry(920, 280, 281, 89);
constexpr QRect kButton2Geometry(360, 40, 75, 25);
constexpr QRect kButton3Geometry(360, 72, 75, 25);
constexpr QRect kCheckListBox1Geometry(368, 112, 81, 97);

constexpr int kContinuousItem = 0;
constexpr int kSaveImagesItem = 1;

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption,
                        const QRect& geometry) {
  auto* button = new QPushButton(QString::fromLatin1(caption), parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(geometry);
  return button;
}

void AddCheckItem(QListWidget* list, const char* caption, Qt::CheckState state) {
  auto* item = new QListWidgetItem(QString::fromLatin1(caption), list);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  item->setCheckState(state);
}

bool IsChecked(const QListWidget* list, int index) {
  return list->item(index)->checkState() == Qt::Checked;
}

// The report separates its lines with "\r\n"; a plain-text widget wants "\n".
QString ForDisplay(const std::string& text) {
  QString shown = QString::fromStdString(text);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return shown;
}

}  // namespace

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

PanelView::PanelView(int width, int height, QWidget* parent)
    : QWidget(parent), raster_(width, height) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  raster_.SetRefreshCallback([this] { repaint(); });
}

void PanelView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect area = event->rect();
  painter.drawImage(area, raster_.Image(), area);
}

MemoSink::MemoSink(QPlainTextEdit* memo, std::string initialText)
    : memo_(memo), text_(std::move(initialText)) {
  memo_->setPlainText(ForDisplay(text_));
}

void MemoSink::SetText(const std::string& text) {
  text_ = text;
  memo_->setPlainText(ForDisplay(text_));
}

void MemoSink::Refresh() {
  memo_->repaint();
}

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Form1"));
  QFont formFont(QStringLiteral("MS Sans Serif"));
  formFont.setStyleHint(QFont::SansSerif);
  formFont.setPixelSize(11);
  setFont(formFont);
  setGeometry(kFormGeometry);

  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("client"));
  setCentralWidget(client);

  // Created in the form's declaration order, which is also the stacking order where panels
  // overlap (Image10 lies over parts of Image2 and Image5).
  Button1 = MakeButton(client, "Button1", "Scenario 1", kButton1Geometry);
  for (std::size_t i = 0; i < panels_.size(); ++i) {
    const PanelGeometry& g = kPanelLayout[i];
    auto* view = new PanelView(g.width, g.height, client);
    view->setObjectName(QString::fromLatin1(g.name));
    view->setGeometry(g.left, g.top, g.width, g.height);
    panels_[i] = view;
  }
  Image1 = panels_[0];
  Image2 = panels_[1];
  Image3 = panels_[2];
  Image4 = panels_[3];
  Image5 = panels_[4];
  Image6 = panels_[5];
  Image7 = panels_[6];
  Image8 = panels_[7];
  Image9 = panels_[8];
  Image10 = panels_[9];
  Image_courbes = panels_[10];

  Memo1 = new QPlainTextEdit(client);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setGeometry(kMemo1Geometry);
  Memo1->setReadOnly(true);
  Button2 = MakeButton(client, "Button2", "Scenario 2", kButton2Geometry);
  Button3 = MakeButton(client, "Button3", "Scenario 3", kButton3Geometry);
  CheckListBox1 = new QListWidget(client);
  CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
  CheckListBox1->setGeometry(kCheckListBox1Geometry);
  AddCheckItem(CheckListBox1, "Continuous", Qt::Checked);
  AddCheckItem(CheckListBox1, "Save images", Qt::Unchecked);
  // The reference width fits the captions in the reference font; widen where the substitute
  // font is wider, rather than hide "Save images" behind a scroll bar.
  CheckListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  CheckListBox1->resize(
      std::max(kCheckListBox1Geometry.width(),
               CheckListBox1->sizeHintForColumn(0) + 2 * CheckListBox1->frameWidth()),
      kCheckListBox1Geometry.height());

  setTabOrder(Button1, Memo1);
  setTabOrder(Memo1, Button2);
  setTabOrder(Button2, Button3);
  setTabOrder(Button3, CheckListBox1);

  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);

  memo_ = std::make_unique<MemoSink>(Memo1, "Memo1");
  std::array<Panel*, kFrameCount> rasters{};
  for (std::size_t i = 0; i < panels_.size(); ++i) {
    rasters[i] = &panels_[i]->Raster();
  }
  // Reads "observer.txt"; a problem with it is kept for ReportStartupError.
  app_ = std::make_unique<ScenarioApp>(rasters, memo_.get());
}

TForm1::~TForm1() = default;

QString TForm1::StartupError() const {
  return QString::fromStdString(app_->StartupError());
}

void TForm1::ReportStartupError() {
  const QString error = StartupError();
  if (!error.isEmpty()) {
    ShowError(error);
  }
}

void TForm1::ShowError(const QString& message) {
  if (errorDisplay_) {
    errorDisplay_(message);
  } else {
    ShowErrorBox(this, message);
  }
}

void TForm1::Button1Click() {
  RunCommand(1);
}
void TForm1::Button2Click() {
  RunCommand(2);
}
void TForm1::Button3Click() {
  RunCommand(3);
}

void TForm1::RunCommand(int n) {
  // The options cannot change during a run (it does not return to the event loop), so reading
  // them once here is the same as reading them at every step.
  app_->continuous = IsChecked(CheckListBox1, kContinuousItem);
  app_->saveImages = IsChecked(CheckListBox1, kSaveImagesItem);
  try {
    // Synchronous: the panels repaint themselves at the run's explicit refreshes.
    app_->RunScenarioCommand(n);
    if (!app_->unsavedFiles.empty()) {
      QStringList names;
      for (const std::string& name : app_->unsavedFiles) {
        names << QString::fromStdString(name);
      }
      ShowError(QStringLiteral("Could not write the bitmap file(s) ") +
                names.join(QStringLiteral(", ")));
    }
  } catch (const InputError& e) {
    // Raised before anything changed: the window keeps the previous run's state.
    ShowError(QString::fromStdString(e.what()));
  } catch (const std::exception& e) {
    ShowError(QString::fromLocal8Bit(e.what()));
  }
}

}  // namespace ordavex
