#include "observer/data_line.h"

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <cmath>
#include <filesystem>

#include "observer/input_error.h"

namespace ordavex {

bool DataLineReader::ReadDataLine(std::string& line) {
  std::string next;
  while (std::getline(in_, next)) {
    ++lineNumber_;
    if (!next.empty() && next.back() == '\r') {
      next.pop_back();
    }
    const bool comment = (!next.empty() && next[0] == '%') || (next.size() > 1 && next[1] == '%');
    if (!comment) {
      line = std::move(next);
      return true;
    }
  }
  return false;
}

std::string DataLineReader::Where(const std::string& what) const {
  return fileName_ + ":" + std::to_string(lineNumber_) + ": " + what;
}

std::ifstream OpenDataFile(const std::string& fileName, const char* kind) {
  std::error_code ec;
  if (std::filesystem::is_directory(fileName, ec)) {
    throw InputError(fileName + ": a directory, not a " + kind + " file");
  }
  std::ifstream in(fileName, std::ios::binary);
  if (!in) {
    throw InputError(fileName + ": cannot open the " + kind + " file");
  }
  return in;
}

std::string Quoted(const std::string& line) {
  constexpr std::size_t kShown = 40;
  return "\"" + (line.size() > kShown ? line.substr(0, kShown) + "..." : line) + "\"";
}

namespace {

// Start of the number as "%d" sees it: leading white space skipped, an optional '+' sign
// dropped (std::from_chars takes only '-').
const char* NumberStart(const std::string& line) {
  const char* p = line.data();
  const char* end = p + line.size();
  while (p != end &&
         (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r')) {
    ++p;
  }
  if (p != end && *p == '+' && p + 1 != end && *(p + 1) != '-' && *(p + 1) != '+') {
    ++p;
  }
  return p;
}

}  // namespace

bool ScanDouble(const std::string& line, double& value, std::size_t* end) {
  // strtod_l in the "C" locale reads exactly what "%lf" reads (decimal and hexadecimal forms,
  // "inf" and "nan", an underflow to a subnormal or a signed zero, an overflow to a signed
  // infinity), whatever locale the program runs in.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  const char* first = line.c_str();
  char* stop = nullptr;
  const double parsed = strtod_l(first, &stop, cLocale);
  if (stop == first) {
    return false;
  }
  value = parsed;
  if (end != nullptr) {
    *end = static_cast<std::size_t>(stop - first);
  }
  return true;
}

std::string NonFiniteName(double value) {
  if (std::isnan(value)) {
    return "NaN";
  }
  return value < 0 ? "-infinity" : "+infinity";
}

ScanIntResult ScanInt(const std::string& line, int& value) {
  const char* first = NumberStart(line);
  const char* last = line.data() + line.size();
  int parsed = 0;
  const auto [ptr, ec] = std::from_chars(first, last, parsed);
  if (ec == std::errc::result_out_of_range) {
    return ScanIntResult::kOutOfRange;
  }
  if (ec != std::errc()) {
    return ScanIntResult::kNoNumber;
  }
  value = parsed;
  return ScanIntResult::kOk;
}

}  // namespace ordavex
