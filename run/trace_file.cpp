#include "run/trace_file.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <vector>

#include "observer/input_error.h"

namespace ordavex {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// A trace longer than this is refused rather than read into memory whole.
constexpr std::size_t kMostRows = 10'000'000;

std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells(1);
  for (const char c : line) {
    if (c == ',') {
      cells.emplace_back();
    } else if (c != '\r') {
      cells.back() += c;
    }
  }
  return cells;
}

// An empty cell is no value (NaN); "E" the bound of an empty component, also none.
std::optional<double> Number(const std::string& cell) {
  if (cell.empty() || cell == "E") {
    return kNaN;
  }
  double v = 0.0;
  const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), v);
  if (error != std::errc() || end != cell.data() + cell.size() || !std::isfinite(v)) {
    return std::nullopt;
  }
  return v;
}

}  // namespace

RunDescription ReadTraceFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) {
    throw InputError(fileName + ": cannot open the trace file");
  }
  return ReadTraceFile(in, fileName);
}

RunDescription ReadTraceFile(std::istream& in, const std::string& fileName) {
  std::string line;
  if (!std::getline(in, line)) {
    throw InputError(fileName + ":1: the trace file is empty");
  }
  const std::vector<std::string> header = Cells(line);
  std::map<std::string, std::size_t> column;
  for (std::size_t i = 0; i < header.size(); ++i) {
    column.emplace(header[i], i);
  }
  for (const char* needed : {"k", "t", "x_inf", "x_sup", "y_inf", "y_sup"}) {
    if (!column.contains(needed)) {
      throw InputError(fileName + ":1: not a trace: the header has no column " + needed);
    }
  }
  RunDescription d;
  d.title = fileName.substr(fileName.find_last_of('/') + 1);
  d.model = column.contains("theta_inf") ? "landmarks" : "reference";
  struct Wanted {
    const char* name;
    const char* symbol;
    const char* unit;
    const char* lo;
    const char* hi;
    const char* truth;
  };
  const Wanted wanted[] = {{"x", "x", "m", "x_inf", "x_sup", "truth_x"},
                           {"y", "y", "m", "y_inf", "y_sup", "truth_y"},
                           {"heading", "θ", "rad", "heading_inf", "heading_sup", ""},
                           {"heading", "θ", "rad", "theta_inf", "theta_sup", "truth_theta"},
                           {"speed", "v", "m/s", "speed_inf", "speed_sup", ""}};
  struct Source {
    std::size_t lo;
    std::size_t hi;
    std::size_t truth;  // npos: no truth column
  };
  std::vector<Source> sources;
  for (const Wanted& w : wanted) {
    if (!column.contains(w.lo) || !column.contains(w.hi)) {
      continue;
    }
    StateComponent c;
    c.name = w.name;
    c.symbol = w.symbol;
    c.unit = w.unit;
    d.components.push_back(std::move(c));
    Source s{column[w.lo], column[w.hi], std::string::npos};
    if (column.contains(w.truth)) {
      s.truth = column[w.truth];
    }
    sources.push_back(s);
  }
  // npos: the trace has no bk.
  const std::size_t bk = column.contains("bk") ? column["bk"] : std::string::npos;
  int lineNumber = 1;
  while (std::getline(in, line)) {
    ++lineNumber;
    if (line.empty() || line == "\r") {
      continue;
    }
    if (d.steps.size() >= kMostRows) {
      throw InputError(fileName + ":" + std::to_string(lineNumber) + ": more than " +
                       std::to_string(kMostRows) + " rows");
    }
    const std::vector<std::string> cells = Cells(line);
    if (cells.size() != header.size()) {
      throw InputError(fileName + ":" + std::to_string(lineNumber) + ": " +
                       std::to_string(cells.size()) + " cells where the header has " +
                       std::to_string(header.size()));
    }
    const auto number = [&](std::size_t i) {
      const std::optional<double> v = Number(cells[i]);
      if (!v) {
        throw InputError(fileName + ":" + std::to_string(lineNumber) + ": " + header[i] +
                         " is not a number: \"" + cells[i] + "\"");
      }
      return *v;
    };
    const double k = number(column["k"]);
    if (!(k >= 0.0 && k <= 1e9) || k != std::floor(k)) {
      throw InputError(fileName + ":" + std::to_string(lineNumber) +
                       ": k is not a step number: \"" + cells[column["k"]] + "\"");
    }
    d.steps.push_back(static_cast<int>(k));
    d.times.push_back(number(column["t"]));
    d.confidence.push_back(bk != std::string::npos ? number(bk) : kNaN);
    for (std::size_t i = 0; i < sources.size(); ++i) {
      StateComponent& c = d.components[i];
      c.lo.push_back(number(sources[i].lo));
      c.hi.push_back(number(sources[i].hi));
      c.truth.push_back(sources[i].truth != std::string::npos ? number(sources[i].truth) : kNaN);
    }
  }
  if (in.bad()) {
    throw InputError(fileName + ":" + std::to_string(lineNumber) +
                     ": the trace file could not be read");
  }
  d.scenes.resize(d.steps.size());
  return d;
}

}  // namespace ordavex
