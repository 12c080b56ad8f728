#include "window/step_inspector.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "run/step_detail.h"

namespace ordavex {

namespace {

// The shortest text that reads back to the same double, as the trace writes it: bounds a few
// ulps apart look different.
QString Number(double v) {
  return QString::fromStdString(ShortestText(v));
}

// A number of the widest form the estimates usually take, for the columns' first width.
const char* const kWideNumber = "-0.050658693118999998";

// A table that says how wide its columns want to be.
class InspectorTable final : public QTableWidget {
 public:
  using QTableWidget::QTableWidget;
  using QTableWidget::sizeHintForColumn;
};

InspectorTable* MakeTable(QWidget* parent, const QString& name, const QStringList& headers) {
  auto* table = new InspectorTable(parent);
  table->setObjectName(name);
  table->setColumnCount(static_cast<int>(headers.size()));
  table->setHorizontalHeaderLabels(headers);
  table->verticalHeader()->hide();
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionMode(QAbstractItemView::NoSelection);
  table->setFocusPolicy(Qt::NoFocus);
  // One line per row, each column as wide as its widest cell: numbers are never cut. The room
  // left goes to the last column.
  table->setWordWrap(false);
  table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table->horizontalHeader()->setStretchLastSection(true);
  // The inspector takes the height the reference area leaves it; the tables scroll.
  table->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
  table->setMinimumHeight(table->horizontalHeader()->sizeHint().height() * 3);
  return table;
}

// The width a table needs to show a row of these cells, and its header, without scrolling
// sideways: measured on the table itself, with the row put in and taken out again.
int WidthFor(InspectorTable* table, const QStringList& cells) {
  const int rows = table->rowCount();
  table->insertRow(rows);
  int width = 2 * table->frameWidth() +
              table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, table);
  for (int c = 0; c < table->columnCount() && c < cells.size(); ++c) {
    table->setItem(rows, c, new QTableWidgetItem(cells[c]));
    width += std::max(table->sizeHintForColumn(c), table->horizontalHeader()->sectionSizeHint(c));
  }
  table->removeRow(rows);
  return width;
}

void SetRow(QTableWidget* table, int row, const QStringList& cells) {
  for (int c = 0; c < cells.size(); ++c) {
    auto* item = new QTableWidgetItem(cells[c]);
    item->setToolTip(cells[c]);
    table->setItem(row, c, item);
  }
}

}  // namespace

StepInspector::StepInspector(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("stepInspectorContents"));
  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("inspectorTitle"));
  title_->setWordWrap(true);
  estimate_ = MakeTable(this, QStringLiteral("estimateTable"),
                        {QStringLiteral("component"), QStringLiteral("inf"), QStringLiteral("sup"),
                         QStringLiteral("width")});
  estimate_->setRowCount(4);
  counts_ = new QLabel(this);
  counts_->setObjectName(QStringLiteral("inspectorCounts"));
  counts_->setWordWrap(true);
  bearings_ = MakeTable(this, QStringLiteral("bearingTable"),
                        {QStringLiteral("step"), QStringLiteral("bearing"),
                         QStringLiteral("flagged"), QStringLiteral("estimate")});
  bearings_->setToolTip(
      QStringLiteral("The window's bearings: the scenario file's outlier flag and whether the "
                     "estimate accepts each. Highlighted: the estimate rejects a bearing that is "
                     "not flagged, or accepts a flagged one."));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(title_);
  layout->addWidget(estimate_, 2);
  layout->addWidget(counts_);
  layout->addWidget(bearings_, 5);
  // Wide enough for numbers of every digit in the columns that hold them.
  const QString wide = QString::fromLatin1(kWideNumber);
  const int tables = std::max(
      WidthFor(static_cast<InspectorTable*>(estimate_),
               {QStringLiteral("heading"), wide, wide, QStringLiteral("-8.88888e-88")}),
      WidthFor(
          static_cast<InspectorTable*>(bearings_),
          {QStringLiteral("000000"), wide, QStringLiteral("outlier"), QStringLiteral("accepted")}));
  setMinimumWidth(tables + layout->contentsMargins().left() + layout->contentsMargins().right());
  Clear();
}

void StepInspector::Clear() {
  // Refilling the tables costs a layout pass of their own.
  if (shown_ == 0 && bearings_->rowCount() == 0 && !title_->text().isEmpty()) {
    return;
  }
  shown_ = 0;
  title_->setText(QStringLiteral("No step yet"));
  estimate_->clearContents();
  counts_->clear();
  bearings_->setRowCount(0);
}

void StepInspector::Show(const StepEntry& entry) {
  const StepFacts& f = entry.facts;
  shown_ = f.k;
  QString truth = QStringLiteral("no estimate");
  if (f.estimated) {
    truth = f.contained ? QStringLiteral("inside") : QStringLiteral("outside");
  }
  title_->setText(QStringLiteral("Step %1, t = %2, bk = %3\ntrue position (%4, %5): %6")
                      .arg(f.k)
                      .arg(entry.t, 0, 'g', 15)
                      .arg(Number(entry.bk))
                      .arg(Number(f.truthX))
                      .arg(Number(f.truthY))
                      .arg(truth));
  const QStringList names{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("heading"),
                          QStringLiteral("speed")};
  for (int i = 1; i <= 4; ++i) {
    if (f.estimated) {
      const interval& c = f.estimate[i];
      SetRow(estimate_, i - 1,
             {names[i - 1], Number(c.inf), Number(c.sup), QString::number(Width(c), 'g', 6)});
    } else {
      SetRow(estimate_, i - 1, {names[i - 1], QString(), QString(), QString()});
    }
  }
  if (f.ran) {
    counts_->setText(QStringLiteral("Paving: %1 contractions, %2 bisections, %3 kept boxes")
                         .arg(entry.paving.contractions)
                         .arg(entry.paving.bisections)
                         .arg(entry.paving.kept));
  } else {
    counts_->setText(QStringLiteral("Paving: did not run at this step"));
  }
  bearings_->setRowCount(static_cast<int>(f.bearings.size()));
  int row = 0;
  for (const BearingVerdict& b : f.bearings) {
    SetRow(bearings_, row,
           {QString::number(b.step), Number(b.value),
            b.flagged ? QStringLiteral("outlier") : QStringLiteral("-"),
            b.rejected ? QStringLiteral("rejected") : QStringLiteral("accepted")});
    if (b.flagged != b.rejected) {
      QFont bold = font();
      bold.setBold(true);
      for (int c = 0; c < bearings_->columnCount(); ++c) {
        QTableWidgetItem* item = bearings_->item(row, c);
        item->setBackground(QBrush(QColor(255, 200, 120)));
        item->setFont(bold);
        item->setToolTip(b.rejected ? QStringLiteral("rejected but not flagged")
                                    : QStringLiteral("flagged but accepted"));
      }
    }
    ++row;
  }
}

}  // namespace ordavex
