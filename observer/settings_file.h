#pragma once

#include <string>
#include <vector>

namespace ordavex {

// The text of the first `count` value lines of a settings file's text, as the loader sees them
// (comment lines skipped, a final "\r" dropped); "" for each one the text lacks.
std::vector<std::string> SettingsValueTexts(const std::string& text, std::size_t count);

// The text with its first values.size() value lines replaced by `values`, in order; every other
// line (comments, later value lines) is kept byte for byte, with its line end. Values the text
// lacks are appended, one per line. No value may hold a line break.
std::string WithSettingsValues(const std::string& text, const std::vector<std::string>& values);

// A value that would not stay one value line once written: one holding a line break, or one
// whose first or second character is "%" (a comment). Empty when it would; else what is wrong.
std::string SettingsValueProblem(const std::string& value);

}  // namespace ordavex
