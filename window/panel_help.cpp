#include "window/panel_help.h"

#include <array>

namespace ordavex {

namespace {

struct PanelText {
  const char* name;
  const char* what;
};

// One entry per panel, in the panels' order; the tooltips and the help page share them.
constexpr std::array<PanelText, 11> kPanels{{
    {"Image1 (the scene)",
     "The plane from -5 to 25 m across and -10 to 20 m up. At every drawn step: the true vehicle, "
     "the reference filter's ellipse and the paving's boxes in grey. With Continuous checked "
     "it is cleared after each drawn step, so it shows the latest one and its saved overview "
     "ends up white; unchecked, steps 100, 150, 200 … are drawn and pile up."},
    {"Image2", "Set up with the scene's range and never drawn into: it stays blank."},
    {"Image3 (the recent estimates)",
     "The landmark and one vehicle outline at the centre of each of the last m + 1 estimates, "
     "redrawn at every estimated step."},
    {"Image4 (the zoom)",
     "A square around the estimate's centre, as wide as the estimate's widest component, "
     "re-centred at every step: the paving's boxes, the ellipse and the true vehicle of drawn "
     "steps. Saved at each drawn step when Save images is checked."},
    {"Image5", "Set up with the time plots' range and never drawn into: it stays blank."},
    {"Image6 (x against time)",
     "The estimate's x interval at every step, a grey bar from its lower to its upper bound, "
     "on -5 to 25 m. Not cleared between replays: the replays pile up."},
    {"Image7 (y against time)",
     "The estimate's y interval at every step, on -10 to 20 m. Not cleared between replays."},
    {"Image8 (heading against time)",
     "The estimate's heading interval at every step, on -3 to 3 rad. A heading beyond ±3 rad, "
     "or an interval wider than the panel, runs off its edges: the bars leave the panel. Not "
     "cleared between replays."},
    {"Image9 (speed against time)",
     "The estimate's speed interval at every step, on -1 to 5 m/s. Not cleared between replays."},
    {"Image10 (the whole run)",
     "The landmark, the reference filter's positions as grey dots, a dot at the estimate's "
     "centre at every step and, at each drawn step, the true vehicle: the run's whole path. "
     "Cleared when a replay starts and saved at its end."},
    {"Image_courbes (the report)",
     "At every step, on 0 to 120: red, the inliers counted in the window; green, the inliers "
     "required (m - q); purple, how full the window is; black, bk · 100, the confidence in per "
     "cent. The replay passes the flag 0 with every step, so the red points lie on 0. Not "
     "cleared between replays: the points of successive replays pile up."},
}};

constexpr const char* kMemo =
    "The report of the latest step: t, m, q, the number of outliers, alpha_bk and bk. The "
    "outliers are counted as m minus the flags of the window, and the replay passes the flag 0 "
    "with every step, so the count is m from the first step on, whatever the bearings were. The "
    "step inspector (beside the form) lists the window's bearings with the scenario's own "
    "outlier flags and the estimate's verdicts.";

constexpr const char* kClearing =
    "Each replay clears Image1 and Image10 only. Image4 and Image3 are redrawn as the run goes; "
    "Image6 to Image9 and Image_courbes are never cleared, so a second replay draws over the "
    "first one's plots. View → Clear the time plots before each replay (off by default) clears "
    "them when a replay starts; the log and the saved bitmaps are the same either way.";

}  // namespace

QString PanelTooltip(std::size_t panel) {
  if (panel >= kPanels.size()) {
    return {};
  }
  return QStringLiteral("<b>%1</b><br>%2")
      .arg(QString::fromUtf8(kPanels[panel].name), QString::fromUtf8(kPanels[panel].what));
}

QString MemoTooltip() {
  return QStringLiteral("<b>Memo1 (the report)</b><br>%1").arg(QString::fromUtf8(kMemo));
}

QString PanelHelpHtml() {
  QString html = QStringLiteral("<h2>What the panels show</h2><p>%1</p><dl>")
                     .arg(QString::fromUtf8(kClearing));
  for (const PanelText& p : kPanels) {
    html += QStringLiteral("<dt><b>%1</b></dt><dd>%2</dd>")
                .arg(QString::fromUtf8(p.name), QString::fromUtf8(p.what));
  }
  html += QStringLiteral("<dt><b>Memo1 (the report)</b></dt><dd>%1</dd></dl>")
              .arg(QString::fromUtf8(kMemo));
  html += QStringLiteral(
      "<p>The analysis view (View → Analysis view) plots the same run with axes, units and the "
      "truth: each component's interval against time, the widths, the errors, the filters and "
      "the flags.</p>");
  return html;
}

}  // namespace ordavex
