// The reference form: the eleven picture panels, the memo, the three scenario buttons and the two
// display options, at their reference places and in their reference order.
#include "window/reference_form.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <algorithm>

#include "run/layout.h"
#include "window/main_window.h"
#include "window/panel_help.h"

namespace ordavex {

namespace {

// Reference layout of the components other than the picture panels.
constexpr QRect kButton1Geometry(360, 8, 73, 25);
constexpr QRect kMemo1Geometry(920, 280, 281, 89);
constexpr QRect kButton2Geometry(360, 40, 75, 25);
constexpr QRect kButton3Geometry(360, 72, 75, 25);
constexpr QRect kCheckListBox1Geometry(368, 112, 81, 97);

// The reference check list's ItemHeight.
constexpr int kCheckListItemHeight = 13;

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption,
                        const QRect& geometry) {
  auto* button = new QPushButton(QString::fromLatin1(caption), parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(geometry);
  return button;
}

// Items of the reference height, whatever the style's natural one; the width stays the style's.
class CheckItemDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(kCheckListItemHeight);
    return size;
  }
};

void AddCheckItem(QListWidget* list, const char* caption, Qt::CheckState state) {
  auto* item = new QListWidgetItem(QString::fromLatin1(caption), list);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  item->setCheckState(state);
}

}  // namespace

bool IsChecked(const QListWidget* list, int index) {
  return list->item(index)->checkState() == Qt::Checked;
}

QString ForDisplay(const std::string& text) {
  QString shown = QString::fromStdString(text);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return shown;
}

void TForm1::BuildForm(QWidget* client) {
  // Created in the form's declaration order, which is also the stacking order where panels
  // overlap (Image10 lies over parts of Image2 and Image5).
  Button1 = MakeButton(client, "Button1", "Scenario 1", kButton1Geometry);
  for (std::size_t i = 0; i < panels_.size(); ++i) {
    const PanelGeometry& g = kPanelLayout[i];
    auto* view = new PanelView(g.width, g.height, client);
    view->setObjectName(QString::fromLatin1(g.name));
    view->setGeometry(g.left, g.top, g.width, g.height);
    view->setToolTip(PanelTooltip(i));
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
  Memo1->setToolTip(MemoTooltip());
  Button2 = MakeButton(client, "Button2", "Scenario 2", kButton2Geometry);
  Button3 = MakeButton(client, "Button3", "Scenario 3", kButton3Geometry);
  CheckListBox1 = new QListWidget(client);
  CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
  CheckListBox1->setGeometry(kCheckListBox1Geometry);
  CheckListBox1->setItemDelegate(new CheckItemDelegate(CheckListBox1));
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
  // The check items are read before every step, as the reference reads them.
  connect(CheckListBox1, &QListWidget::itemChanged, this, &TForm1::OptionsChanged);
}

void TForm1::OptionsChanged() {
  controller_->SetOptions(IsChecked(CheckListBox1, kContinuousItem),
                          IsChecked(CheckListBox1, kSaveImagesItem));
}

}  // namespace ordavex
