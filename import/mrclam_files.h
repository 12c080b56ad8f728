#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ordavex::mrclam {

// The readers of the MRCLAM dataset's own files (Barcodes.dat, Landmark_Groundtruth.dat,
// RobotN_Odometry.dat, RobotN_Measurement.dat, RobotN_Groundtruth.dat). Each file is text: lines
// whose first non-blank character is '#' are comments, blank lines are skipped, and every other
// line holds the file's fields separated by blanks (spaces or tabs), nothing after the last one.
// Numbers are read in the "C" locale whatever the program's.

// A file that cannot be used. The message names the file, the line when there is one, and the
// fault: "FILE:LINE: what" or "FILE: what".
class DataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A time as the files write it (Unix seconds with decimals), in whole nanoseconds: differences
// of such times are exact, so a time relative to the first record reads as its decimals say
// (14.496, not 14.496000051498413).
using Nanoseconds = std::int64_t;
// The largest |time| accepted, 4e9 s, so that the difference of two times never overflows.
inline constexpr Nanoseconds kMaxTime = 4'000'000'000'000'000'000;

// The decimal number `text` (optional sign, digits with an optional point, optional exponent)
// in nanoseconds, rounded to the nearest (halves away from zero). On failure returns nothing and
// sets `fault` ("not a number", "out of range (|t| must stay below 4e9 s)").
std::optional<Nanoseconds> ParseTime(std::string_view text, std::string& fault);
// The shortest decimal text of a time in seconds: "1248444175.103", "-0.5", "12".
std::string FormatTime(Nanoseconds t);

struct SubjectBarcode {
  int subject = 0;
  int barcode = 0;
};

// Each record keeps the number of its line, for the messages about it after reading.
struct LandmarkPosition {
  int subject = 0;
  double x = 0.0;
  double y = 0.0;
  int line = 0;
};

// Commanded forward (m/s) and angular (rad/s) velocity from `t` on.
struct OdometryRecord {
  Nanoseconds t = 0;
  double v = 0.0;
  double omega = 0.0;
  int line = 0;
};

// A reading of `barcode`: range (m) and bearing (rad, relative to the heading).
struct MeasurementRecord {
  Nanoseconds t = 0;
  int barcode = 0;
  double range = 0.0;
  double bearing = 0.0;
  int line = 0;
};

// The motion-capture pose.
struct PoseRecord {
  Nanoseconds t = 0;
  double x = 0.0;
  double y = 0.0;
  double theta = 0.0;
  int line = 0;
};

// Each reader takes the file's text from `in`, names the file `name` in its messages, and throws
// DataError for a line that does not hold its fields (their count, a value that is not a number,
// not finite or out of range), for a subject or barcode listed twice, and for a time going
// backwards (repeated times are kept: the conversion decides about them).
//
// "subject barcode", both integers >= 0.
std::vector<SubjectBarcode> ReadBarcodes(std::istream& in, const std::string& name);
// "subject x y x-std-dev y-std-dev".
std::vector<LandmarkPosition> ReadLandmarkTruth(std::istream& in, const std::string& name);
// "time v omega".
std::vector<OdometryRecord> ReadOdometry(std::istream& in, const std::string& name);
// "time barcode range bearing".
std::vector<MeasurementRecord> ReadMeasurements(std::istream& in, const std::string& name);
// "time x y theta".
std::vector<PoseRecord> ReadGroundTruth(std::istream& in, const std::string& name);

}  // namespace ordavex::mrclam
