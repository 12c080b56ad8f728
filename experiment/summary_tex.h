#pragma once

#include <string>
#include <vector>

#include "experiment/summary.h"

namespace ordavex {

// summary.tex: the summary as a LaTeX table (booktabs), one block of rows per parameter
// combination, one row per estimator (the set estimate, then the filters): the share of the
// scored steps with the true position inside its bound with its Wilson interval, the mean and
// the largest position error with Student's t half-widths, and the shares with the true heading
// and speed inside. The parameters that vary head each block; those that do not, the runs and
// steps behind the table and `setting` (the campaign's options that hold for every run) go into
// the caption. A complete document body needs \usepackage{booktabs}.
std::string SummaryTex(const std::vector<SummaryRow>& summary, const std::string& setting);

// A text as LaTeX typesets it: the characters special to LaTeX escaped.
std::string LatexText(const std::string& text);

}  // namespace ordavex
