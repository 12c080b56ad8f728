#include "window/analysis_view.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QSplitter>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "run/step_detail.h"

#include "observer/input_error.h"
#include "run/trace_file.h"
#include "window/plot_widget.h"

namespace ordavex {

namespace {

// The plots' places: the scene two rows high in the first column, the others three abreast.
constexpr int kColumns = 3;

}  // namespace

AnalysisView::AnalysisView(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("analysisView"));
  setWindowTitle(QStringLiteral("Analysis view"));
  auto* bar = new QToolBar(this);
  compareTraceAction = bar->addAction(QStringLiteral("Compare with a trace…"));
  compareTraceAction->setToolTip(
      QStringLiteral("Lay a trace CSV written by ordavex-cli run --trace over these plots"));
  keepRunAction = bar->addAction(QStringLiteral("Keep this run to compare"));
  keepRunAction->setToolTip(
      QStringLiteral("Lay this run over the next one (replay it with another arithmetic or "
                     "other settings)"));
  clearCompareAction = bar->addAction(QStringLiteral("Clear the comparison"));
  bar->addSeparator();
  resetViewsAction = bar->addAction(QStringLiteral("Reset zoom"));
  resetViewsAction->setToolTip(
      QStringLiteral("Every plot back to its data (wheel: zoom, Shift: on t only, drag: pan, "
                     "double click: reset one plot)"));
  exportAllAction = bar->addAction(QStringLiteral("Export all plots…"));
  exportAllAction->setToolTip(
      QStringLiteral("Write each plot as PNG and SVG into a folder, named after what it shows "
                     "(right click a plot to export that one)"));
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("analysisStatus"));

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  grid_ = new QWidget(scroll);
  new QGridLayout(grid_);
  scroll->setWidget(grid_);

  auto* side = new QWidget(this);
  stepSummary = new QLabel(side);
  stepSummary->setObjectName(QStringLiteral("analysisStepSummary"));
  stepSummary->setWordWrap(true);
  inspector = new QTableWidget(side);
  inspector->setObjectName(QStringLiteral("analysisInspector"));
  inspector->verticalHeader()->hide();
  inspector->setEditTriggers(QAbstractItemView::NoEditTriggers);
  inspector->setSelectionMode(QAbstractItemView::NoSelection);
  inspector->setFocusPolicy(Qt::NoFocus);
  inspector->setWordWrap(false);
  inspector->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  inspector->setToolTip(
      QStringLiteral("The marked step's window: each measurement, whether it is an outlier "
                     "(the scenario's flag, or outside its bounds by the ground truth) and "
                     "whether the estimate rejects it. Highlighted where the two disagree."));
  auto* sideLayout = new QVBoxLayout(side);
  sideLayout->setContentsMargins(0, 0, 0, 0);
  sideLayout->addWidget(stepSummary);
  sideLayout->addWidget(inspector, 1);
  auto* split = new QSplitter(Qt::Horizontal, this);
  split->addWidget(scroll);
  split->addWidget(side);
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 0);
  split->setSizes({960, 400});

  timeline = new QSlider(Qt::Horizontal, this);
  timeline->setObjectName(QStringLiteral("analysisTimeline"));
  timeline->setToolTip(QStringLiteral("The step the plots mark (Left, Right, Home, End)"));
  auto* timelineRow = new QHBoxLayout;
  timelineRow->addWidget(new QLabel(QStringLiteral("Step"), this));
  timelineRow->addWidget(timeline, 1);
  timelineRow->addWidget(status_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(bar);
  layout->addWidget(split, 1);
  layout->addLayout(timelineRow);

  const auto step = [this](QKeySequence key, const QString& text, auto move) {
    auto* action = new QAction(text, this);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [this, move] {
      if (const std::optional<int> row = MarkedRow()) {
        ChooseRow(std::clamp(move(*row), 0, run_.Size() - 1));
      }
    });
    addAction(action);
    return action;
  };
  stepBackAction = step(QKeySequence(Qt::Key_Left), QStringLiteral("Step before"),
                        [](int row) { return row - 1; });
  stepForwardAction = step(QKeySequence(Qt::Key_Right), QStringLiteral("Step after"),
                           [](int row) { return row + 1; });
  firstStepAction =
      step(QKeySequence(Qt::Key_Home), QStringLiteral("First step"), [](int) { return 0; });
  lastStepAction = step(QKeySequence(Qt::Key_End), QStringLiteral("Last step"),
                        [this](int) { return run_.Size() - 1; });
  connect(timeline, &QSlider::valueChanged, this, [this](int row) { ChooseRow(row); });

  connect(compareTraceAction, &QAction::triggered, this, [this] {
    const QString file =
        QFileDialog::getOpenFileName(this, QStringLiteral("Trace to compare"), folder_,
                                     QStringLiteral("CSV (*.csv);;All files (*)"));
    if (!file.isEmpty()) {
      CompareWithTrace(file);
    }
  });
  connect(keepRunAction, &QAction::triggered, this, [this] {
    RunDescription kept = run_;
    kept.title += " (kept)";
    SetComparison(std::move(kept));
  });
  connect(clearCompareAction, &QAction::triggered, this, [this] { SetComparison(std::nullopt); });
  connect(resetViewsAction, &QAction::triggered, this, [this] {
    for (PlotWidget* w : widgets_) {
      w->GetPlot().ResetView();
      w->update();
    }
  });
  connect(exportAllAction, &QAction::triggered, this, [this] {
    const QString folder =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Folder for the plots"), folder_);
    if (!folder.isEmpty()) {
      ExportAll(folder);
    }
  });
  Rebuild();
}

void AnalysisView::ShowError(const QString& message) {
  if (errorDisplay_) {
    errorDisplay_(message);
  } else {
    QMessageBox::warning(this, QStringLiteral("Analysis view"), message);
  }
}

void AnalysisView::SetRun(RunDescription run) {
  const bool sameKinds = PlotsOf(run) == kinds_;
  run_ = std::move(run);
  if (sameKinds) {
    Refill();
  } else {
    Rebuild();
  }
}

void AnalysisView::SetComparison(std::optional<RunDescription> other) {
  compare_ = std::move(other);
  clearCompareAction->setEnabled(compare_.has_value());
  status_->setText(compare_ ? QStringLiteral("Compared with %1 (dashed, green)")
                                  .arg(QString::fromStdString(compare_->title))
                            : QString());
  Refill();
}

bool AnalysisView::CompareWithTrace(const QString& fileName) {
  try {
    SetComparison(ReadTraceFile(fileName.toStdString()));
    folder_ = QFileInfo(fileName).absolutePath();
    return true;
  } catch (const InputError& e) {
    ShowError(QString::fromStdString(e.what()));
    return false;
  }
}

void AnalysisView::SetStep(int k) {
  if (k == step_) {
    return;
  }
  step_ = k;
  Refill();
}

std::optional<int> AnalysisView::MarkedRow() const {
  if (run_.Size() == 0) {
    return std::nullopt;
  }
  if (step_ == 0) {
    return run_.Size() - 1;
  }
  return run_.RowOf(step_);
}

PlotWidget* AnalysisView::PlotOf(AnalysisPlot kind) const {
  for (std::size_t i = 0; i < kinds_.size(); ++i) {
    if (kinds_[i] == kind) {
      return widgets_[i];
    }
  }
  return nullptr;
}

void AnalysisView::Rebuild() {
  for (PlotWidget* w : widgets_) {
    delete w;
  }
  widgets_.clear();
  kinds_ = PlotsOf(run_);
  auto* layout = static_cast<QGridLayout*>(grid_->layout());
  int slot = 0;
  for (std::size_t i = 0; i < kinds_.size(); ++i) {
    const AnalysisPlot kind = kinds_[i];
    auto* w = new PlotWidget(grid_);
    w->setObjectName(QStringLiteral("plot%1").arg(i));
    if (kind == AnalysisPlot::kScene) {
      layout->addWidget(w, 0, 0, 2, 1);
    } else {
      // The scene takes the first column of the first two rows.
      while (slot < 2 * kColumns && slot % kColumns == 0) {
        ++slot;
      }
      layout->addWidget(w, slot / kColumns, slot % kColumns);
      ++slot;
    }
    if (PlotsTime(kind)) {
      connect(w, &PlotWidget::Clicked, this, [this](QPointF at) {
        if (const std::optional<int> row = run_.RowNearTime(at.x())) {
          ChooseRow(*row);
        }
      });
    }
    connect(w, &PlotWidget::Exported, this, [this](const QString& file, bool written) {
      if (written) {
        status_->setText(QStringLiteral("Written: %1").arg(QDir::toNativeSeparators(file)));
      } else {
        ShowError(QStringLiteral("Could not write %1").arg(QDir::toNativeSeparators(file)));
      }
    });
    widgets_.push_back(w);
  }
  for (int c = 0; c < kColumns; ++c) {
    layout->setColumnStretch(c, 1);
  }
  Refill();
}

void AnalysisView::ChooseRow(int row) {
  if (row < 0 || row >= run_.Size()) {
    return;
  }
  const int k = run_.steps[static_cast<std::size_t>(row)];
  // The last row follows the run as it grows.
  SetStep(row == run_.Size() - 1 ? 0 : k);
  emit StepChosen(k);
}

void AnalysisView::Refill() {
  const std::optional<int> row = MarkedRow();
  for (std::size_t i = 0; i < kinds_.size(); ++i) {
    FillPlot(widgets_[i]->GetPlot(), kinds_[i], run_, compare_ ? &*compare_ : nullptr, row);
    widgets_[i]->update();
  }
  {
    const QSignalBlocker block(timeline);
    timeline->setEnabled(run_.Size() > 0);
    timeline->setRange(0, std::max(run_.Size() - 1, 0));
    timeline->setValue(row.value_or(0));
  }
  ShowStepDetail();
}

void AnalysisView::ShowStepDetail() {
  const std::optional<int> row = MarkedRow();
  QStringList headers{QStringLiteral("step")};
  const bool labelled = run_.model == "landmarks";
  if (labelled) {
    headers << QStringLiteral("landmark");
  }
  for (const std::string& c : run_.windowColumns) {
    headers << QString::fromStdString(c);
  }
  headers << QString::fromStdString(run_.outlierName) << QStringLiteral("estimate");
  inspector->setColumnCount(static_cast<int>(headers.size()));
  inspector->setHorizontalHeaderLabels(headers);
  if (!row || static_cast<std::size_t>(*row) >= run_.scenes.size()) {
    inspector->setRowCount(0);
    stepSummary->setText(run_.Size() == 0 ? QStringLiteral("No step yet") : QString());
    return;
  }
  const auto r = static_cast<std::size_t>(*row);
  const StepScene& scene = run_.scenes[r];
  QString title =
      QStringLiteral("<b>Step %1</b>, t = %2").arg(run_.steps[r]).arg(run_.times[r], 0, 'g', 15);
  for (const StateComponent& c : run_.components) {
    if (std::isfinite(c.lo[r])) {
      title +=
          QStringLiteral("<br>%1 in [%2, %3] %4, truth %5")
              .arg(QString::fromStdString(c.symbol), QString::fromStdString(ShortestText(c.lo[r])),
                   QString::fromStdString(ShortestText(c.hi[r])), QString::fromStdString(c.unit),
                   std::isfinite(c.truth[r]) ? QString::fromStdString(ShortestText(c.truth[r]))
                                             : QStringLiteral("unknown"));
    }
  }
  title += QStringLiteral("<br>") + QString::fromStdString(scene.summary).toHtmlEscaped();
  stepSummary->setText(title);
  inspector->setRowCount(static_cast<int>(scene.window.size()));
  for (std::size_t i = 0; i < scene.window.size(); ++i) {
    const WindowRow& w = scene.window[i];
    QStringList cells{QString::number(w.step)};
    if (labelled) {
      cells << QString::fromStdString(w.label);
    }
    for (double v : w.values) {
      cells << QString::fromStdString(ShortestText(v));
    }
    cells << (!w.outlier   ? QStringLiteral("unknown")
              : *w.outlier ? QStringLiteral("outlier")
                           : QStringLiteral("-"));
    cells << (!w.rejected   ? QStringLiteral("not judged")
              : *w.rejected ? QStringLiteral("rejected")
                            : QStringLiteral("accepted"));
    const bool odd = w.outlier && w.rejected && *w.outlier != *w.rejected;
    for (int c = 0; c < static_cast<int>(cells.size()); ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      if (odd) {
        item->setBackground(QBrush(QColor(255, 200, 120)));
      }
      inspector->setItem(static_cast<int>(i), c, item);
    }
  }
}

QStringList AnalysisView::ExportAll(const QString& folder) {
  QStringList written;
  const QDir dir(folder);
  for (PlotWidget* w : widgets_) {
    const QString stem = PlotFileStem(w->GetPlot().title);
    for (const bool svg : {false, true}) {
      const QString file =
          dir.filePath(stem + (svg ? QStringLiteral(".svg") : QStringLiteral(".png")));
      if (!w->Export(file, svg)) {
        ShowError(QStringLiteral("Could not write %1; %2 plots written before it")
                      .arg(QDir::toNativeSeparators(file))
                      .arg(written.size()));
        return {};
      }
      written << file;
    }
  }
  folder_ = folder;
  status_->setText(QStringLiteral("%1 files written to %2")
                       .arg(written.size())
                       .arg(QDir::toNativeSeparators(dir.absolutePath())));
  return written;
}

}  // namespace ordavex
