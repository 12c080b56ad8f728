#pragma once

#include <filesystem>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ordavex {

// An output that could not be written; the message names the file and the system's reason.
class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file written through a stream that notices every failure: opening, each write (a full file
// system, an I/O error) and closing. The first failure is kept with the system's reason
// (strerror); what is written after it is dropped and the stream is bad from then on.
class OutputFile : public std::ostream {
 public:
  enum class Mode { kTruncate, kAppend };

  OutputFile();
  // Closes the file; a failure at that point is lost, so call Close to learn of it.
  ~OutputFile() override;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the file (emptied, or kept and written at its end with kAppend); false when it cannot
  // be opened. A file still open is closed first.
  bool Open(const std::filesystem::path& path, Mode mode = Mode::kTruncate);
  bool IsOpen() const;
  // Writes out what is buffered; false once anything has failed since Open.
  bool Flush();
  // Flushes and closes; false when anything failed since Open. Closing a closed file is true.
  bool Close();
  // The system's reason for the first failure since Open ("No space left on device"); empty
  // while nothing failed.
  const std::string& Error() const;
  const std::filesystem::path& Path() const { return path_; }

 private:
  class Buffer;
  std::unique_ptr<Buffer> buffer_;
  std::filesystem::path path_;
};

// Writes `bytes` as the whole content of `path`; the system's reason when it could not, else "".
std::string WriteWholeFile(const std::filesystem::path& path, std::string_view bytes);

// Writes `text` as the whole content of `path` through "<path>.tmp" and a rename, so that a reader
// never sees half a file. On a failure the temporary is removed and OutputError is thrown, its
// message naming the file and the reason.
void ReplaceFile(const std::filesystem::path& path, std::string_view text);

// "\"<path>\"", as messages name files.
std::string QuotedPath(const std::filesystem::path& path);

}  // namespace ordavex
