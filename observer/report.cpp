#include <charconv>
#include <numeric>

#include "observer/observer.h"

namespace ordavex {

namespace {

constexpr const char* kSeparator = " \r\n ";

// General format with at most 15 significant digits and no trailing zeros, independent of the
// C locale.
std::string Real(double value) {
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  return std::string(buffer, result.ptr);
}

void AppendLine(ReportSink& memo, const std::string& line) {
  memo.SetText(memo.Text() + line + kSeparator);
}

}  // namespace

void observer::Report(ScenarioContext& ctx) const {
  const int inliers = std::accumulate(inlierFlagWindow.begin(), inlierFlagWindow.end(), 0);
  const int outliers = m - inliers;
  const int required = m - q;
  const auto fill = inlierFlagWindow.size();

  Repere& curves = ctx.frames[10];
  PlotPoint(curves, ctx.t, static_cast<double>(inliers), 0x000000FF, 1.0);
  PlotPoint(curves, ctx.t, static_cast<double>(required), 0x00008000, 1.0);
  PlotPoint(curves, ctx.t, static_cast<double>(fill), 0x00800080, 1.0);
  PlotPoint(curves, ctx.t, bk * 100, kBlack, 1.0);
  curves.Refresh();

  if (ctx.memo == nullptr) {
    return;
  }
  ReportSink& memo = *ctx.memo;
  memo.SetText("t = " + Real(ctx.t) + kSeparator);
  AppendLine(memo, "m = " + std::to_string(m));
  AppendLine(memo, "q = " + std::to_string(q));
  AppendLine(memo, "Number of outliers = " + std::to_string(outliers));
  AppendLine(memo, "alpha_bk = " + Real(alpha_bk));
  AppendLine(memo, "bk = " + Real(bk));
  memo.Refresh();
}

void observer::Display(ScenarioContext& ctx, double x, double y, double heading) {
  Repere& poses = ctx.frames[2];
  poses.Clear();
  DrawLandmark(poses, ctx.landmark);
  if (xTrack.size() > static_cast<std::size_t>(m)) {
    DropOldest(xTrack);
    DropOldest(yTrack);
    DropOldest(headingTrack);
  }
  MakeRoom(xTrack);
  MakeRoom(yTrack);
  MakeRoom(headingTrack);
  xTrack.push_back(x);
  yTrack.push_back(y);
  headingTrack.push_back(heading);
  for (std::size_t i = 0; i < xTrack.size(); ++i) {
    DrawVehicle(poses, ctx.landmark, xTrack[i], yTrack[i], headingTrack[i], 1);
  }
  poses.Refresh();
}

}  // namespace ordavex
