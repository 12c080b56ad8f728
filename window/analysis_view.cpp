#include "window/analysis_view.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>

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
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(bar);
  layout->addWidget(scroll, 1);
  layout->addWidget(status_);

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
          emit StepChosen(run_.steps[static_cast<std::size_t>(*row)]);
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

void AnalysisView::Refill() {
  const std::optional<int> row = MarkedRow();
  for (std::size_t i = 0; i < kinds_.size(); ++i) {
    FillPlot(widgets_[i]->GetPlot(), kinds_[i], run_, compare_ ? &*compare_ : nullptr, row);
    widgets_[i]->update();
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
