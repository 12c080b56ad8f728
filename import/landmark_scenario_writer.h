#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace ordavex {

// The first line of a landmark scenario file.
inline constexpr std::string_view kLandmarkScenarioHeader = "ordavex landmark scenario 1";

// Builds the text of a landmark scenario file: the first line, then comment lines and records in
// the order they are given. Numbers are written in the shortest form that reads back to the same
// double, independent of the locale. The writer checks nothing of the records: its callers give
// them in an order the format accepts (landmarks before the measurements that name them, times
// that never go backwards within a kind).
class LandmarkScenarioWriter {
 public:
  LandmarkScenarioWriter();

  // Comment lines of at most kCommentWidth characters after their "# ", the text broken at
  // blanks; a byte that would end the line or not print becomes '?'.
  void Comment(std::string_view line);
  static constexpr std::size_t kCommentWidth = 98;
  void Landmark(int id, double x, double y);
  void Command(double t, double v, double omega);
  void Measurement(double t, int id, double range, double bearing);
  void Truth(double t, double x, double y, double theta);

  // Records written (comments and the first line not counted).
  std::size_t Records() const { return records_; }
  const std::string& Text() const { return text_; }
  // The text, leaving the writer empty.
  std::string TakeText() { return std::move(text_); }

 private:
  void Number(double value);
  void Integer(int value);

  std::string text_;
  std::size_t records_ = 0;
};

// The shortest text that reads back to the same double ("0.1", "-0", "1e+300").
std::string ShortestNumber(double value);

}  // namespace ordavex
