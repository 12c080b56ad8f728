#include "experiment/summary_tex.h"

#include <algorithm>
#include <cstdio>

#include "experiment/run_metrics.h"

namespace ordavex {

namespace {

constexpr std::size_t kParameterCells = 8;

std::size_t MetricIndex(const std::string& name) {
  const auto& names = SummaryMetrics();
  return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
}

std::string Fixed(double value, int digits) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", digits, value);
  return buffer;
}

// "97.3 [95.1, 98.6]" in percent, or "--".
std::string SharePercent(const MeanEstimate& m) {
  if (m.n == 0) {
    return "--";
  }
  std::string cell = Fixed(100.0 * m.mean, 1);
  if (m.share) {
    cell += " [" + Fixed(100.0 * (*m.share)[0], 1) + ", " + Fixed(100.0 * (*m.share)[1], 1) + "]";
  }
  return cell;
}

// "0.412 $\pm$ 0.031", or "--".
std::string Mean(const MeanEstimate& m) {
  if (m.n == 0) {
    return "--";
  }
  std::string cell = Fixed(m.mean, 3);
  if (m.ci95) {
    cell += " $\\pm$ " + Fixed(*m.ci95, 3);
  }
  return cell;
}

}  // namespace

std::string LatexText(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '_':
      case '%':
      case '&':
      case '#':
      case '$':
      case '{':
      case '}':
        out += '\\';
        out += c;
        break;
      case '\\':
        out += "\\textbackslash{}";
        break;
      case '~':
        out += "\\textasciitilde{}";
        break;
      case '^':
        out += "\\textasciicircum{}";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string SummaryTex(const std::vector<SummaryRow>& summary, const std::string& setting) {
  const auto& columns = RunColumns();
  std::vector<std::size_t> varying;
  std::vector<std::size_t> fixed;
  for (std::size_t p = 0; p < kParameterCells; ++p) {
    const bool varies = std::any_of(summary.begin(), summary.end(), [&](const SummaryRow& row) {
      return row.parameters.size() > p && row.parameters[p] != summary.front().parameters[p];
    });
    (varies ? varying : fixed).push_back(p);
  }
  long runs = 0;
  double steps = 0.0;
  const std::size_t scored = MetricIndex("scored_steps");
  for (const SummaryRow& row : summary) {
    runs += row.runs;
    if (scored < row.metrics.size() && row.metrics[scored].n > 0) {
      steps += row.metrics[scored].mean * row.metrics[scored].n;
    }
  }
  struct Estimator {
    const char* title;
    std::string inside, error, maxError, heading, speed;
  };
  const std::vector<Estimator> estimators{
      {"set estimate", "inside_share", "centre_error_mean", "centre_error_max", "heading_inside",
       "speed_inside"},
      {"EKF", "ekf_inside_3sigma", "ekf_mean_error", "ekf_max_error", "ekf_heading_inside_3sigma",
       "ekf_speed_inside_3sigma"},
      {"gated EKF", "gated_ekf_inside_3sigma", "gated_ekf_mean_error", "gated_ekf_max_error",
       "gated_ekf_heading_inside_3sigma", "gated_ekf_speed_inside_3sigma"},
      {"Huber EKF", "huber_ekf_inside_3sigma", "huber_ekf_mean_error", "huber_ekf_max_error",
       "huber_ekf_heading_inside_3sigma", "huber_ekf_speed_inside_3sigma"},
      {"particle filter", "pf_inside_3sigma", "pf_mean_error", "pf_max_error",
       "pf_heading_inside_3sigma", "pf_speed_inside_3sigma"}};

  std::string text = "% Ordavex campaign summary; needs \\usepackage{booktabs}\n";
  text += "\\begin{table}\n\\centering\n\\small\n\\begin{tabular}{";
  text += std::string(varying.size(), 'l') + "lrrrrr}\n\\toprule\n";
  for (std::size_t p : varying) {
    text += LatexText(columns[p]) + " & ";
  }
  text +=
      "estimator & truth inside (\\%) & mean error (m) & max error (m) & heading inside (\\%) & "
      "speed inside (\\%) \\\\\n\\midrule\n";
  for (std::size_t r = 0; r < summary.size(); ++r) {
    const SummaryRow& row = summary[r];
    if (r > 0) {
      text += "\\addlinespace\n";
    }
    for (std::size_t e = 0; e < estimators.size(); ++e) {
      const Estimator& est = estimators[e];
      for (std::size_t p : varying) {
        text += (e == 0 ? LatexText(row.parameters[p]) : std::string()) + " & ";
      }
      const auto m = [&row](const std::string& name) -> const MeanEstimate& {
        return row.metrics[MetricIndex(name)];
      };
      text += std::string(est.title) + " & " + SharePercent(m(est.inside)) + " & " +
              Mean(m(est.error)) + " & " + Mean(m(est.maxError)) + " & " +
              SharePercent(m(est.heading)) + " & " + SharePercent(m(est.speed)) + " \\\\\n";
    }
  }
  text += "\\bottomrule\n\\end{tabular}\n";
  std::string caption = "Estimators on the same scored steps of " + std::to_string(runs) +
                        " runs (" + Fixed(steps, 0) + " steps); ";
  if (!fixed.empty() && !summary.empty()) {
    caption += "fixed: ";
    for (std::size_t i = 0; i < fixed.size(); ++i) {
      caption += i == 0 ? "" : ", ";
      caption += LatexText(columns[fixed[i]] + " " + summary.front().parameters[fixed[i]]);
    }
    caption += "; ";
  }
  if (!setting.empty()) {
    caption += LatexText(setting) + ". ";
  }
  caption +=
      "Truth inside: the set estimate's box, a filter's 3-sigma ellipse (heading and speed: "
      "3 standard deviations); shares in \\% with 95 \\% Wilson intervals over the runs, errors "
      "with 95 \\% Student-t half-widths.";
  text += "\\caption{" + caption + "}\n\\end{table}\n";
  return text;
}

}  // namespace ordavex
