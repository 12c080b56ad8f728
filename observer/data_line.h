#pragma once

#include <fstream>
#include <istream>
#include <string>

namespace ordavex {

// Reads the value lines of the scenario and settings files: whole lines, with the line end (and
// a carriage return before it) removed; a line whose first or second character is '%' is a
// comment and is skipped. Counts physical lines so that errors can name them.
class DataLineReader {
 public:
  DataLineReader(std::istream& in, std::string fileName)
      : in_(in), fileName_(std::move(fileName)) {}

  // Next value line into `line`; false at the end of the file (or on a read error), leaving
  // `line` as it was.
  bool ReadDataLine(std::string& line);

  // Physical number (1-based) of the last line read, comments included.
  int LineNumber() const { return lineNumber_; }
  const std::string& FileName() const { return fileName_; }

  // "file:line: what" for the last line read.
  std::string Where(const std::string& what) const;

 private:
  std::istream& in_;
  std::string fileName_;
  int lineNumber_ = 0;
};

// The settings or scenario file `fileName` opened for reading; `kind` ("settings", "scenario")
// names it in the messages. Throws InputError when it is a directory (which would read as an
// empty file) or cannot be opened.
std::ifstream OpenDataFile(const std::string& fileName, const char* kind);

// The line in double quotes for a message, cut after 40 characters.
std::string Quoted(const std::string& line);

// Parses the number at the start of a line as "%lf" reads it in the "C" locale, whatever the
// program's locale: leading white space skipped, decimal or hexadecimal, anything after the
// number ignored; out of range gives a signed zero, a subnormal or a signed infinity. False when
// the line holds no number. `value` may be infinite or NaN (callers reject those); `end` gets
// the offset just past the number.
bool ScanDouble(const std::string& line, double& value, std::size_t* end = nullptr);
// "+infinity", "-infinity" or "NaN", for the message that refuses a non-finite value.
std::string NonFiniteName(double value);
// Same for "%d"; false also when the number lies outside the int range.
enum class ScanIntResult { kOk, kNoNumber, kOutOfRange };
ScanIntResult ScanInt(const std::string& line, int& value);

}  // namespace ordavex
