// Figures out of the window: one panel or the whole reference area, as PNG at the screen's size
// or larger, or as SVG, from the drawing calls the pictures were made of.
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QPainter>
#include <QScrollArea>
#include <QStatusBar>
#include <algorithm>

#include "run/layout.h"
#include "run/output_file.h"
#include "window/main_window.h"
#include "window/reference_form.h"

namespace ordavex {

bool TForm1::PauseForFigure() {
  if (controller_->State() != RunState::kRunning) {
    return true;
  }
  controller_->Pause();
  QDeadlineTimer deadline(10000);
  while (controller_->State() == RunState::kRunning && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  if (controller_->State() == RunState::kRunning) {
    ShowError(QStringLiteral("The replay did not pause; nothing exported"));
    return false;
  }
  return true;
}

bool TForm1::ExportFigure(int panel, FigureFormat format, int scale, const QString& fileName) {
  if (!PauseForFigure()) {
    return false;
  }
  const bool whole = panel == kWholeArea;
  if (!whole && (panel < 0 || panel >= static_cast<int>(panels_.size()))) {
    ShowError(QStringLiteral("No panel %1 to export").arg(panel));
    return false;
  }
  const auto index = static_cast<std::size_t>(whole ? 0 : panel);
  const QSize size = whole ? kReferenceAreaSize : panels_[index]->size();
  std::string bytes;
  if (format == FigureFormat::kSvg) {
    if (whole) {
      bytes = SvgDocument(size.width(), size.height(),
                          [this](QPainter& painter) { PaintReferenceArea(painter, true); });
    } else {
      bytes = SvgOfOps(controller_->ShownOps(index), size.width(), size.height());
    }
  } else {
    scale = std::max(scale, 1);
    QImage image(size * scale, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
      QPainter painter(&image);
      painter.scale(scale, scale);
      if (whole) {
        PaintReferenceArea(painter, scale > 1);
      } else if (scale == 1) {
        painter.drawImage(0, 0, controller_->Image(index));
      } else {
        painter.setRenderHint(QPainter::Antialiasing);
        PaintOps(painter, controller_->ShownOps(index));
      }
    }
    bytes = EncodedImage(image, "PNG");
  }
  const std::string error = WriteWholeFile(fileName.toStdString(), bytes);
  if (!error.empty()) {
    ShowError(QStringLiteral("Could not write the figure %1: %2")
                  .arg(fileName, QString::fromStdString(error)));
    return false;
  }
  statusBar()->showMessage(QStringLiteral("Figure written to %1").arg(fileName), 5000);
  return true;
}

void TForm1::PaintReferenceArea(QPainter& painter, bool vector) {
  QWidget* client = referenceArea_->widget();
  painter.fillRect(QRect(QPoint(0, 0), kReferenceAreaSize), client->palette().window());
  // In the stacking order of the form.
  for (QObject* child : client->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (widget == nullptr || !widget->isVisibleTo(client)) {
      continue;
    }
    const auto* view = qobject_cast<PanelView*>(widget);
    if (view == nullptr) {
      widget->render(&painter, widget->pos(), QRegion(),
                     QWidget::DrawWindowBackground | QWidget::DrawChildren);
      continue;
    }
    const auto i =
        static_cast<std::size_t>(std::find(panels_.begin(), panels_.end(), view) - panels_.begin());
    painter.save();
    painter.translate(widget->pos());
    painter.setClipRect(QRect(QPoint(0, 0), widget->size()));
    if (vector) {
      painter.fillRect(QRect(QPoint(0, 0), widget->size()), Qt::white);
      painter.setRenderHint(QPainter::Antialiasing);
      PaintOps(painter, controller_->ShownOps(i));
    } else {
      painter.drawImage(0, 0, controller_->Image(i));
    }
    painter.restore();
  }
}

void TForm1::ExportFigureDialog() {
  // The figure is the moment the command was chosen, not the one the file name was given at.
  if (!PauseForFigure()) {
    return;
  }
  QDialog dialog(this);
  dialog.setWindowTitle(QStringLiteral("Export figure"));
  auto* what = new QComboBox(&dialog);
  for (const PanelGeometry& g : kPanelLayout) {
    what->addItem(QString::fromLatin1(g.name));
  }
  what->addItem(QStringLiteral("The whole reference area"));
  auto* format = new QComboBox(&dialog);
  format->addItems(
      {QStringLiteral("PNG, 1x"), QStringLiteral("PNG, 2x"), QStringLiteral("SVG (vector)")});
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* layout = new QFormLayout(&dialog);
  layout->addRow(QStringLiteral("Figure"), what);
  layout->addRow(QStringLiteral("Format"), format);
  layout->addRow(buttons);
  if (dialog.exec() != QDialog::Accepted) {
    return;
  }
  const int panel =
      what->currentIndex() < static_cast<int>(panels_.size()) ? what->currentIndex() : kWholeArea;
  const bool svg = format->currentIndex() == 2;
  const QString suggested =
      (panel == kWholeArea ? QStringLiteral("reference-area") : what->currentText()) +
      (svg ? QStringLiteral(".svg") : QStringLiteral(".png"));
  const QString fileName = QFileDialog::getSaveFileName(
      this, QStringLiteral("Export figure"), suggested,
      svg ? QStringLiteral("SVG files (*.svg)") : QStringLiteral("PNG files (*.png)"));
  if (fileName.isEmpty()) {
    return;
  }
  ExportFigure(panel, svg ? FigureFormat::kSvg : FigureFormat::kPng,
               format->currentIndex() == 1 ? 2 : 1, fileName);
}

}  // namespace ordavex
