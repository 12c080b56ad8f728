#include "observer/settings_file.h"

#include <stdexcept>
#include <string_view>

namespace ordavex {

namespace {

bool IsComment(const std::string& line) {
  return (!line.empty() && line[0] == '%') || (line.size() > 1 && line[1] == '%');
}

// One physical line: its text without the line end, and the line end ("\n", "\r\n" or none).
struct Line {
  std::string text;
  std::string end;
};

std::vector<Line> SplitLines(const std::string& text) {
  std::vector<Line> lines;
  std::string_view rest(text);
  while (!rest.empty()) {
    const std::size_t newline = rest.find('\n');
    std::string_view body = rest.substr(0, newline);
    bool carriageReturn = false;
    if (!body.empty() && body.back() == '\r') {
      body.remove_suffix(1);
      carriageReturn = true;
    }
    const bool lineFeed = newline != std::string_view::npos;
    lines.push_back(Line{std::string(body),
                         carriageReturn ? (lineFeed ? "\r\n" : "\r") : (lineFeed ? "\n" : "")});
    rest.remove_prefix(lineFeed ? newline + 1 : rest.size());
  }
  return lines;
}

}  // namespace

std::vector<std::string> SettingsValueTexts(const std::string& text, std::size_t count) {
  std::vector<std::string> values;
  for (const Line& line : SplitLines(text)) {
    if (values.size() == count) {
      break;
    }
    if (!IsComment(line.text)) {
      values.push_back(line.text);
    }
  }
  values.resize(count);
  return values;
}

std::string WithSettingsValues(const std::string& text, const std::vector<std::string>& values) {
  for (const std::string& value : values) {
    if (value.find_first_of("\r\n") != std::string::npos) {
      throw std::invalid_argument("a settings value holds a line break");
    }
  }
  std::vector<Line> lines = SplitLines(text);
  std::size_t next = 0;
  std::string eol = "\n";
  for (Line& line : lines) {
    if (!line.end.empty()) {
      eol = line.end;
    }
    if (next < values.size() && !IsComment(line.text)) {
      line.text = values[next++];
    }
  }
  std::string out;
  for (const Line& line : lines) {
    out += line.text;
    out += line.end;
  }
  if (next < values.size() && !out.empty() && lines.back().end.empty()) {
    out += eol;
  }
  for (; next < values.size(); ++next) {
    out += values[next];
    out += eol;
  }
  return out;
}

std::string SettingsValueProblem(const std::string& value) {
  if (value.find_first_of("\r\n") != std::string::npos) {
    return "holds a line break";
  }
  if (IsComment(value)) {
    return "starts a comment (\"%\" as its first or second character)";
  }
  return {};
}

}  // namespace ordavex
