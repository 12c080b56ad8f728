#pragma once

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace ordavex::testing {

// The rows of a campaign's CSV file (runs.csv, summary.csv) by the names of its header's
// columns. The files quote no cell, so a comma always ends one.
inline std::vector<std::map<std::string, std::string>> Rows(const std::string& csv) {
  std::istringstream in(csv);
  std::string line;
  std::getline(in, line);
  std::vector<std::string> header;
  std::istringstream h(line);
  for (std::string cell; std::getline(h, cell, ',');) {
    header.push_back(cell);
  }
  std::vector<std::map<std::string, std::string>> rows;
  while (std::getline(in, line)) {
    std::map<std::string, std::string> row;
    std::size_t start = 0;
    for (const std::string& column : header) {
      const std::size_t comma = line.find(',', start);
      row[column] = line.substr(start, comma - start);
      start = comma == std::string::npos ? line.size() : comma + 1;
    }
    rows.push_back(row);
  }
  return rows;
}

// The line ends in a file (0 for a file that is not there): a journal's finished runs and its
// header.
inline std::size_t LineCount(const std::filesystem::path& file) {
  const std::string text = ScratchDir::Read(file);
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The words of a command line without quotes, as a program's arguments.
inline std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) {
    words.push_back(word);
  }
  return words;
}

}  // namespace ordavex::testing
