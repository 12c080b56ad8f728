#include "import/landmark_scenario_writer.h"

#include <charconv>

namespace ordavex {

LandmarkScenarioWriter::LandmarkScenarioWriter() {
  text_.append(kLandmarkScenarioHeader);
  text_.push_back('\n');
}

void LandmarkScenarioWriter::Comment(std::string_view line) {
  std::string text;
  for (const char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    text.push_back(byte >= 0x20 && byte < 0x7f ? c : '?');
  }
  // At most kCommentWidth characters a line, broken at blanks where there are some.
  std::string_view rest(text);
  do {
    std::size_t cut = rest.size();
    if (cut > kCommentWidth) {
      cut = rest.rfind(' ', kCommentWidth);
      cut = cut == std::string_view::npos || cut == 0 ? kCommentWidth : cut;
    }
    text_ += "# ";
    text_.append(rest.substr(0, cut));
    text_.push_back('\n');
    rest.remove_prefix(cut);
    while (!rest.empty() && rest.front() == ' ') {
      rest.remove_prefix(1);
    }
  } while (!rest.empty());
}

void LandmarkScenarioWriter::Landmark(int id, double x, double y) {
  text_ += "landmark";
  Integer(id);
  Number(x);
  Number(y);
  text_.push_back('\n');
  ++records_;
}

void LandmarkScenarioWriter::Command(double t, double v, double omega) {
  text_ += "command";
  Number(t);
  Number(v);
  Number(omega);
  text_.push_back('\n');
  ++records_;
}

void LandmarkScenarioWriter::Measurement(double t, int id, double range, double bearing) {
  text_ += "measurement";
  Number(t);
  Integer(id);
  Number(range);
  Number(bearing);
  text_.push_back('\n');
  ++records_;
}

void LandmarkScenarioWriter::Truth(double t, double x, double y, double theta) {
  text_ += "truth";
  Number(t);
  Number(x);
  Number(y);
  Number(theta);
  text_.push_back('\n');
  ++records_;
}

void LandmarkScenarioWriter::Number(double value) {
  text_.push_back(' ');
  text_ += ShortestNumber(value);
}

void LandmarkScenarioWriter::Integer(int value) {
  text_.push_back(' ');
  text_ += std::to_string(value);
}

std::string ShortestNumber(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace ordavex
