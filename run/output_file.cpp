#include "run/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <streambuf>
#include <vector>

namespace ordavex {

// A stream buffer over a file descriptor that keeps the reason of its first failure. Once a write
// has failed, everything later is dropped: a file with a hole in it is worse than a short one.
class OutputFile::Buffer final : public std::streambuf {
 public:
  Buffer() : storage_(kSize) {}
  ~Buffer() override { Close(); }

  bool Open(const std::filesystem::path& path, Mode mode) {
    Close();
    error_.clear();
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode == Mode::kAppend ? O_APPEND : O_TRUNC);
    do {
      fd_ = ::open(path.c_str(), flags, 0666);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) {
      Fail(errno);
      return false;
    }
    setp(storage_.data(), storage_.data() + storage_.size());
    return true;
  }

  bool IsOpen() const { return fd_ >= 0; }

  bool Close() {
    if (fd_ < 0) {
      return error_.empty();
    }
    WriteOut();
    // The descriptor is released whatever close says; a failure there (a deferred write error on
    // a network file system) is a lost write too.
    if (::close(fd_) != 0 && errno != EINTR) {
      Fail(errno);
    }
    fd_ = -1;
    setp(nullptr, nullptr);
    return error_.empty();
  }

  const std::string& Error() const { return error_; }

 protected:
  int_type overflow(int_type c) override {
    if (!WriteOut()) {
      return traits_type::eof();
    }
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }

  int sync() override { return WriteOut() ? 0 : -1; }

 private:
  static constexpr std::size_t kSize = 8 * 1024;

  void Fail(int error) {
    if (error_.empty()) {
      error_ = std::strerror(error);
    }
  }

  // Writes the buffered bytes out; false once anything has failed.
  bool WriteOut() {
    if (fd_ < 0 || !error_.empty()) {
      setp(storage_.data(), storage_.data() + storage_.size());
      return false;
    }
    const char* from = pbase();
    const char* const to = pptr();
    while (from < to) {
      const ssize_t written = ::write(fd_, from, static_cast<std::size_t>(to - from));
      if (written < 0) {
        if (errno == EINTR) {
          continue;
        }
        Fail(errno);
        break;
      }
      from += written;
    }
    setp(storage_.data(), storage_.data() + storage_.size());
    return error_.empty();
  }

  std::vector<char> storage_;
  int fd_ = -1;
  std::string error_;
};

OutputFile::OutputFile() : std::ostream(nullptr), buffer_(std::make_unique<Buffer>()) {
  rdbuf(buffer_.get());
  setstate(std::ios::badbit);
}

OutputFile::~OutputFile() {
  // The buffer goes before the stream base: detach it first.
  buffer_->Close();
  rdbuf(nullptr);
}

bool OutputFile::Open(const std::filesystem::path& path, Mode mode) {
  path_ = path;
  if (!buffer_->Open(path, mode)) {
    setstate(std::ios::badbit);
    return false;
  }
  clear();
  return true;
}

bool OutputFile::IsOpen() const {
  return buffer_->IsOpen();
}

bool OutputFile::Flush() {
  if (IsOpen()) {
    flush();
  }
  return buffer_->Error().empty() && good();
}

bool OutputFile::Close() {
  const bool wasOpen = IsOpen();
  const bool ok = buffer_->Close();
  if (!ok) {
    setstate(std::ios::badbit);
  } else if (wasOpen) {
    // Closed cleanly; nothing more can be written.
    setstate(std::ios::badbit);
  }
  return ok;
}

const std::string& OutputFile::Error() const {
  return buffer_->Error();
}

std::string WriteWholeFile(const std::filesystem::path& path, std::string_view bytes) {
  OutputFile out;
  if (out.Open(path)) {
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.Close();
  }
  return out.Error();
}

void ReplaceFile(const std::filesystem::path& path, std::string_view text) {
  const std::filesystem::path temporary = path.string() + ".tmp";
  const std::string error = WriteWholeFile(temporary, text);
  std::error_code ec;
  if (!error.empty()) {
    std::filesystem::remove(temporary, ec);
    throw OutputError("cannot write " + QuotedPath(temporary) + ": " + error);
  }
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    throw OutputError("cannot write " + QuotedPath(path) + ": " + ec.message());
  }
}

std::string QuotedPath(const std::filesystem::path& path) {
  // Appended piece by piece: g++ 12 sees a false overlap in "\"" + s + "\"" (-Wrestrict).
  std::string quoted(1, '"');
  quoted += path.string();
  quoted += '"';
  return quoted;
}

}  // namespace ordavex
