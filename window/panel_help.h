// What the reference form's panels show, as a user meets it: one tooltip per panel and the help
// page that says it all at once, including what looks odd on purpose (the time plots that
// accumulate across replays, the memo's outlier count, the heading plot leaving its panel).
#pragma once

#include <QString>
#include <cstddef>

namespace ordavex {

// The tooltip of panel i (0 to 9: Image1 to Image10, 10: Image_courbes).
QString PanelTooltip(std::size_t panel);
QString MemoTooltip();

// The "What the panels show" page, as HTML.
QString PanelHelpHtml();

}  // namespace ordavex
