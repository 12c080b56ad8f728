#pragma once

#include <charconv>
#include <optional>
#include <string>
#include <vector>

namespace ordavex {

// The cells of a row of the campaign's CSV files (no cell holds a comma or a quote).
inline std::vector<std::string> CsvCells(const std::string& row) {
  std::vector<std::string> cells;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = row.find(',', start);
    cells.push_back(row.substr(start, comma - start));
    if (comma == std::string::npos) {
      return cells;
    }
    start = comma + 1;
  }
}

// A cell as a number; nothing for an empty cell or one that is not a number.
inline std::optional<double> CsvNumber(const std::string& cell) {
  double value = 0.0;
  const auto [ptr, ec] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
  if (cell.empty() || ec != std::errc() || ptr != cell.data() + cell.size()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace ordavex
