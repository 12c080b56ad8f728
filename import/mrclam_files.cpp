#include "import/mrclam_files.h"

#include <array>
#include <charconv>
#include <cmath>
#include <istream>
#include <map>
#include <system_error>

namespace ordavex::mrclam {

namespace {

constexpr Nanoseconds kPerSecond = 1'000'000'000;
// Decimal digits of the largest whole number of nanoseconds an unsigned 64-bit value holds for
// sure (10^19 - 1 < 2^64).
constexpr std::size_t kMaxDigits = 19;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// A field for a message: in double quotes, cut after 40 characters, bytes that would not print
// as \xNN.
std::string Quoted(std::string_view field) {
  constexpr std::size_t kShown = 40;
  std::string out = "\"";
  for (std::size_t i = 0; i < field.size() && i < kShown; ++i) {
    const auto c = static_cast<unsigned char>(field[i]);
    if (c >= 0x20 && c < 0x7f) {
      out.push_back(static_cast<char>(c));
    } else {
      constexpr std::array<char, 16> kHex{'0', '1', '2', '3', '4', '5', '6', '7',
                                          '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
      out += "\\x";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xf]);
    }
  }
  if (field.size() > kShown) {
    out += "...";
  }
  return out + "\"";
}

// One data line after another, split into blank-separated fields, with the faults of the
// fields reported as "name:line: what: fault".
class TableReader {
 public:
  // `layout` lists the fields' names ("time, forward velocity, angular velocity").
  TableReader(std::istream& in, const std::string& name, std::vector<std::string_view> layout)
      : in_(in), name_(name), layout_(std::move(layout)) {}

  // The next line that is neither blank nor a comment; false at the end of the file.
  bool Next() {
    while (std::getline(in_, line_)) {
      ++lineNumber_;
      if (!line_.empty() && line_.back() == '\r') {
        line_.pop_back();
      }
      std::size_t i = 0;
      while (i < line_.size() && IsBlank(line_[i])) {
        ++i;
      }
      if (i == line_.size() || line_[i] == '#') {
        continue;
      }
      Split();
      return true;
    }
    if (in_.bad()) {
      throw DataError(name_ + ": read error after line " + std::to_string(lineNumber_));
    }
    return false;
  }

  int LineNumber() const { return lineNumber_; }

  [[noreturn]] void Fail(const std::string& what) const {
    throw DataError(name_ + ":" + std::to_string(lineNumber_) + ": " + what);
  }

  Nanoseconds Time(std::size_t i) const {
    std::string fault;
    const std::optional<Nanoseconds> t = ParseTime(fields_[i], fault);
    if (!t) {
      FailField(i, fault);
    }
    return *t;
  }

  double Real(std::size_t i) const {
    std::string_view text = fields_[i];
    // std::from_chars takes a '-' but not a '+'.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+') {
      text.remove_prefix(1);
    }
    double value = 0.0;
    const auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
      FailField(i, "out of range");
    }
    if (ec != std::errc() || end != text.data() + text.size()) {
      FailField(i, "not a number");
    }
    if (!std::isfinite(value)) {
      FailField(i, "not finite");
    }
    return value;
  }

  // An integer >= 0.
  int Count(std::size_t i) const {
    const std::string_view text = fields_[i];
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc::result_out_of_range) {
      FailField(i, "out of range");
    }
    if (ec != std::errc() || end != text.data() + text.size()) {
      FailField(i, "not an integer");
    }
    if (value < 0) {
      FailField(i, "must be 0 or more");
    }
    return value;
  }

 private:
  void Split() {
    fields_.clear();
    std::size_t i = 0;
    while (i < line_.size()) {
      while (i < line_.size() && IsBlank(line_[i])) {
        ++i;
      }
      const std::size_t start = i;
      while (i < line_.size() && !IsBlank(line_[i])) {
        ++i;
      }
      if (i > start) {
        fields_.emplace_back(line_.data() + start, i - start);
      }
    }
    if (fields_.size() != layout_.size()) {
      std::string names;
      for (std::string_view n : layout_) {
        names += (names.empty() ? "" : ", ") + std::string(n);
      }
      Fail("expected " + std::to_string(layout_.size()) + " fields (" + names + "), found " +
           std::to_string(fields_.size()));
    }
  }

  [[noreturn]] void FailField(std::size_t i, const std::string& fault) const {
    Fail(std::string(layout_[i]) + ": " + fault + " " + Quoted(fields_[i]));
  }

  std::istream& in_;
  const std::string& name_;
  std::vector<std::string_view> layout_;
  std::string line_;
  std::vector<std::string_view> fields_;
  int lineNumber_ = 0;
};

// Refuses a time earlier than the one before it.
class TimeOrder {
 public:
  void Check(const TableReader& reader, Nanoseconds t) {
    if (any_ && t < last_) {
      reader.Fail("time goes backwards (" + FormatTime(t) + " after " + FormatTime(last_) + ")");
    }
    any_ = true;
    last_ = t;
  }

 private:
  bool any_ = false;
  Nanoseconds last_ = 0;
};

// Refuses a value listed twice, naming the line of its first listing.
class Unique {
 public:
  explicit Unique(std::string what) : what_(std::move(what)) {}

  void Check(const TableReader& reader, int value) {
    const auto [it, inserted] = lines_.emplace(value, reader.LineNumber());
    if (!inserted) {
      reader.Fail(what_ + " " + std::to_string(value) + " is listed twice (first on line " +
                  std::to_string(it->second) + ")");
    }
  }

 private:
  std::string what_;
  std::map<int, int> lines_;
};

}  // namespace

std::optional<Nanoseconds> ParseTime(std::string_view text, std::string& fault) {
  fault = "not a number";
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // The significant digits (leading zeros dropped) and how many of all the digits stood after
  // the point: the value is digits x 10^(exponent - fraction).
  std::string digits;
  long fraction = 0;
  bool anyDigit = false;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (IsDigit(c)) {
      anyDigit = true;
      if (!digits.empty() || c != '0') {
        digits.push_back(c);
      }
      if (point) {
        ++fraction;
      }
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!anyDigit) {
    return std::nullopt;
  }
  long exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      negativeExponent = text[i] == '-';
      ++i;
    }
    if (i == text.size()) {
      return std::nullopt;
    }
    for (; i < text.size() && IsDigit(text[i]); ++i) {
      // Beyond a million the value is out of range or zero whatever the digits say.
      if (exponent < 1'000'000) {
        exponent = exponent * 10 + (text[i] - '0');
      }
    }
    if (negativeExponent) {
      exponent = -exponent;
    }
  }
  if (i != text.size()) {
    return std::nullopt;
  }
  if (digits.empty()) {
    fault.clear();
    return Nanoseconds{0};
  }
  fault = "out of range (|t| must stay below 4e9 s)";
  // Digits of the whole nanoseconds: shift = 9 + exponent - fraction places to the left.
  const long shift = 9 + exponent - fraction;
  const long wholeDigits = static_cast<long>(digits.size()) + shift;
  if (wholeDigits > static_cast<long>(kMaxDigits)) {
    return std::nullopt;
  }
  std::uint64_t magnitude = 0;
  if (wholeDigits > 0) {
    std::string whole = digits.substr(
        0, static_cast<std::size_t>(std::min(wholeDigits, static_cast<long>(digits.size()))));
    whole.append(static_cast<std::size_t>(std::max(0L, shift)), '0');
    std::from_chars(whole.data(), whole.data() + whole.size(), magnitude);
  }
  if (wholeDigits >= 0 && wholeDigits < static_cast<long>(digits.size()) &&
      digits[static_cast<std::size_t>(wholeDigits)] >= '5') {
    ++magnitude;
  }
  if (magnitude >= static_cast<std::uint64_t>(kMaxTime)) {
    return std::nullopt;
  }
  const auto value = static_cast<Nanoseconds>(magnitude);
  fault.clear();
  return negative ? -value : value;
}

std::string FormatTime(Nanoseconds t) {
  const std::uint64_t magnitude =
      t < 0 ? 0 - static_cast<std::uint64_t>(t) : static_cast<std::uint64_t>(t);
  std::string text = t < 0 ? "-" : "";
  text += std::to_string(magnitude / kPerSecond);
  std::uint64_t rest = magnitude % kPerSecond;
  if (rest != 0) {
    std::string decimals(9, '0');
    for (std::size_t i = 9; i-- > 0; rest /= 10) {
      decimals[i] = static_cast<char>('0' + rest % 10);
    }
    decimals.erase(decimals.find_last_not_of('0') + 1);
    text.push_back('.');
    text += decimals;
  }
  return text;
}

std::vector<SubjectBarcode> ReadBarcodes(std::istream& in, const std::string& name) {
  TableReader reader(in, name, {"subject", "barcode"});
  Unique subjects("subject");
  Unique barcodes("barcode");
  std::vector<SubjectBarcode> table;
  while (reader.Next()) {
    const SubjectBarcode row{reader.Count(0), reader.Count(1)};
    subjects.Check(reader, row.subject);
    barcodes.Check(reader, row.barcode);
    table.push_back(row);
  }
  return table;
}

std::vector<LandmarkPosition> ReadLandmarkTruth(std::istream& in, const std::string& name) {
  TableReader reader(in, name, {"subject", "x", "y", "x std-dev", "y std-dev"});
  Unique subjects("subject");
  std::vector<LandmarkPosition> table;
  while (reader.Next()) {
    const LandmarkPosition row{reader.Count(0), reader.Real(1), reader.Real(2),
                               reader.LineNumber()};
    reader.Real(3);
    reader.Real(4);
    subjects.Check(reader, row.subject);
    table.push_back(row);
  }
  return table;
}

std::vector<OdometryRecord> ReadOdometry(std::istream& in, const std::string& name) {
  TableReader reader(in, name, {"time", "forward velocity", "angular velocity"});
  TimeOrder order;
  std::vector<OdometryRecord> table;
  while (reader.Next()) {
    const OdometryRecord row{reader.Time(0), reader.Real(1), reader.Real(2), reader.LineNumber()};
    order.Check(reader, row.t);
    table.push_back(row);
  }
  return table;
}

std::vector<MeasurementRecord> ReadMeasurements(std::istream& in, const std::string& name) {
  TableReader reader(in, name, {"time", "subject barcode", "range", "bearing"});
  TimeOrder order;
  std::vector<MeasurementRecord> table;
  while (reader.Next()) {
    const MeasurementRecord row{reader.Time(0), reader.Count(1), reader.Real(2), reader.Real(3),
                                reader.LineNumber()};
    order.Check(reader, row.t);
    table.push_back(row);
  }
  return table;
}

std::vector<PoseRecord> ReadGroundTruth(std::istream& in, const std::string& name) {
  TableReader reader(in, name, {"time", "x", "y", "orientation"});
  TimeOrder order;
  std::vector<PoseRecord> table;
  while (reader.Next()) {
    const PoseRecord row{reader.Time(0), reader.Real(1), reader.Real(2), reader.Real(3),
                         reader.LineNumber()};
    order.Check(reader, row.t);
    table.push_back(row);
  }
  return table;
}

}  // namespace ordavex::mrclam
