#pragma once

#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace ordavex {

// Reads the lines of the landmark model's text files (scenario and settings): a first line that
// names the format and its version, then records of blank-separated fields. Blank lines and
// lines whose first non-blank character is '#' are skipped; a carriage return before the line end
// is dropped. Every fault is thrown as an InputError "FILE:LINE: what".
class RecordReader {
 public:
  // Longest line accepted, so that a file without line ends cannot take unbounded memory.
  static constexpr std::size_t kMaxLine = 1024;

  RecordReader(std::istream& in, std::string fileName);

  // Reads the first line, which must be exactly "<format> 1" (a UTF-8 byte order mark before it
  // is skipped). `what` names the file's kind in the messages ("landmark scenario").
  void ReadHeader(const std::string& format, const std::string& what);

  // The next record's fields; false at the end of the file.
  bool Next();
  const std::vector<std::string_view>& Fields() const { return fields_; }
  // The field at `index` (0: the record kind or key), or an error "<kind>: missing value (name)"
  // when the record is shorter. An empty name is left out of the messages, here and below.
  std::string_view Field(std::size_t index, const std::string& name) const;
  // An error "<kind>: unexpected "x" after the last value" when the record has more than `count`
  // fields.
  void ExpectFields(std::size_t count) const;

  // The field as a decimal number (digits, a point, an exponent; no other form); an error
  // "<kind>: <name>: not a number "x"" otherwise. The value may be infinite after an overflow
  // (callers check finiteness).
  double Number(std::size_t index, const std::string& name) const;
  // The field as a decimal integer in the int range; an error "<kind>: <name>: not an integer"
  // otherwise.
  int Integer(std::size_t index, const std::string& name) const;

  int Line() const { return line_; }
  const std::string& FileName() const { return fileName_; }
  // "FILE:LINE: what" for the current line.
  std::string Where(const std::string& what) const;
  [[noreturn]] void Fail(const std::string& what) const;

 private:
  // One physical line into text_; false at the end of the file.
  bool ReadLine();
  // "<kind>: <name>: " for a message about a field, or "<kind>: " without a name.
  std::string Named(const std::string& name) const;

  std::istream& in_;
  std::string fileName_;
  int line_ = 0;
  std::string text_;
  std::vector<std::string_view> fields_;
};

// A field for a message, in double quotes, cut after 40 characters.
std::string QuotedField(std::string_view field);
// The shortest text that reads back as the same double.
std::string NumberText(double value);

}  // namespace ordavex
