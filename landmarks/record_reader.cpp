#include "landmarks/record_reader.h"

#include <charconv>
#include <limits>
#include <streambuf>

#include "observer/data_line.h"
#include "observer/input_error.h"

namespace ordavex {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Only what a decimal number is written with: no "inf", "nan" or hexadecimal forms.
bool DecimalCharacters(std::string_view field) {
  if (field.empty()) {
    return false;
  }
  for (const char c : field) {
    if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-')) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string QuotedField(std::string_view field) {
  constexpr std::size_t kShown = 40;
  std::string shown(field.substr(0, kShown));
  if (field.size() > kShown) {
    shown += "...";
  }
  return "\"" + shown + "\"";
}

std::string NumberText(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

RecordReader::RecordReader(std::istream& in, std::string fileName)
    : in_(in), fileName_(std::move(fileName)) {}

bool RecordReader::ReadLine() {
  std::streambuf* buffer = in_.rdbuf();
  if (buffer == nullptr) {
    return false;
  }
  text_.clear();
  bool any = false;
  for (;;) {
    const int c = buffer->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      break;
    }
    any = true;
    if (c == '\n') {
      break;
    }
    if (text_.size() >= kMaxLine) {
      ++line_;
      Fail("the line is longer than " + std::to_string(kMaxLine) + " characters");
    }
    text_.push_back(static_cast<char>(c));
  }
  if (!any) {
    return false;
  }
  ++line_;
  if (!text_.empty() && text_.back() == '\r') {
    text_.pop_back();
  }
  return true;
}

void RecordReader::ReadHeader(const std::string& format, const std::string& what) {
  const std::string expected = format + " 1";
  if (!ReadLine()) {
    throw InputError(fileName_ + ": the file is empty; a " + what + " starts with the line \"" +
                     expected + "\"");
  }
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (std::string_view(text_).substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    text_.erase(0, kByteOrderMark.size());
  }
  if (text_ == expected) {
    return;
  }
  const std::string prefix = format + " ";
  if (text_.compare(0, prefix.size(), prefix) == 0) {
    const std::string version = text_.substr(prefix.size());
    if (!version.empty() && version.find_first_not_of("0123456789") == std::string::npos) {
      Fail("version " + version + " is not supported (this program reads 1)");
    }
  }
  Fail("not a " + what + " file: the first line is " + QuotedField(text_) + ", not \"" + expected +
       "\"");
}

bool RecordReader::Next() {
  while (ReadLine()) {
    fields_.clear();
    std::size_t i = 0;
    const std::size_t n = text_.size();
    while (i < n) {
      while (i < n && IsBlank(text_[i])) {
        ++i;
      }
      if (i == n) {
        break;
      }
      const std::size_t start = i;
      while (i < n && !IsBlank(text_[i])) {
        ++i;
      }
      fields_.emplace_back(text_.data() + start, i - start);
    }
    if (fields_.empty() || fields_.front().front() == '#') {
      continue;
    }
    return true;
  }
  fields_.clear();
  return false;
}

std::string_view RecordReader::Field(std::size_t index, const std::string& name) const {
  if (index >= fields_.size()) {
    Fail(std::string(fields_.front()) + ": missing value" +
         (name.empty() ? "" : " (" + name + ")"));
  }
  return fields_[index];
}

void RecordReader::ExpectFields(std::size_t count) const {
  if (fields_.size() > count) {
    Fail(std::string(fields_.front()) + ": unexpected " + QuotedField(fields_[count]) +
         " after the last value");
  }
}

double RecordReader::Number(std::size_t index, const std::string& name) const {
  const std::string_view field = Field(index, name);
  const std::string text(field);
  double value = 0.0;
  std::size_t end = 0;
  if (!DecimalCharacters(field) || !ScanDouble(text, value, &end) || end != text.size()) {
    Fail(Named(name) + "not a number " + QuotedField(field));
  }
  return value;
}

int RecordReader::Integer(std::size_t index, const std::string& name) const {
  const std::string_view field = Field(index, name);
  const char* first = field.data();
  const char* last = first + field.size();
  if (last - first > 1 && *first == '+' && first[1] != '-') {
    ++first;
  }
  int value = 0;
  const auto [ptr, ec] = std::from_chars(first, last, value);
  if (ec == std::errc::result_out_of_range && ptr == last) {
    Fail(Named(name) + QuotedField(field) + " lies outside the integer range");
  }
  if (ec != std::errc() || ptr != last) {
    Fail(Named(name) + "not an integer " + QuotedField(field));
  }
  return value;
}

std::string RecordReader::Named(const std::string& name) const {
  return std::string(fields_.front()) + ": " + (name.empty() ? "" : name + ": ");
}

std::string RecordReader::Where(const std::string& what) const {
  return fileName_ + ":" + std::to_string(line_) + ": " + what;
}

void RecordReader::Fail(const std::string& what) const {
  throw InputError(Where(what));
}

}  // namespace ordavex
