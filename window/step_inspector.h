#pragma once

#include <QWidget>

#include "run/run_history.h"

class QLabel;
class QTableWidget;

namespace ordavex {

// What the estimator made of one step: the four intervals of the paved estimate and their
// widths, the true position and whether it is inside, the paving's counts, bk, and the window's
// m bearings with the scenario's outlier flag and whether the estimate accepts each. Rows where
// the estimate rejects a bearing that is not flagged, or accepts a flagged one, stand out.
class StepInspector : public QWidget {
  Q_OBJECT
 public:
  explicit StepInspector(QWidget* parent = nullptr);

  // Shows step `entry.facts.k`; `Clear` shows that no step is there.
  void Show(const StepEntry& entry);
  void Clear();

  // The step shown (0: none).
  int ShownStep() const { return shown_; }
  QTableWidget* EstimateTable() const { return estimate_; }
  QTableWidget* BearingTable() const { return bearings_; }

 private:
  QLabel* title_ = nullptr;
  QTableWidget* estimate_ = nullptr;
  QLabel* counts_ = nullptr;
  QTableWidget* bearings_ = nullptr;
  int shown_ = 0;
};

}  // namespace ordavex
