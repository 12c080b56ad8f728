#include "experiment/campaign_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>

namespace ordavex {

namespace {

namespace fs = std::filesystem;

std::string ReadWhole(const fs::path& path) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    throw CampaignError(QuotedPath(path) + " is a folder, not a file of the campaign");
  }
  // A device (a link to /dev/zero, say) could be read without end.
  if (!fs::is_regular_file(path, ec)) {
    throw CampaignError(QuotedPath(path) + " is not a regular file");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw CampaignError("cannot read " + QuotedPath(path) + ": " + std::strerror(errno));
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    throw CampaignError("cannot read " + QuotedPath(path) + ": " + std::strerror(errno));
  }
  return text.str();
}

void WriteWhole(const fs::path& path, const std::string& text) {
  try {
    ReplaceFile(path, text);
  } catch (const OutputError& e) {
    throw CampaignError(e.what());
  }
}

// Drops a last line cut short while it was written (a killed process); the bytes of the complete
// lines are kept. Returns the length of what is kept.
std::size_t DropCutLine(const fs::path& path, const std::string& text) {
  const std::size_t end = text.rfind('\n');
  const std::size_t kept = end == std::string::npos ? 0 : end + 1;
  if (kept < text.size()) {
    std::error_code ec;
    fs::resize_file(path, kept, ec);
    if (ec) {
      throw CampaignError("cannot mend " + QuotedPath(path) + ": " + ec.message());
    }
  }
  return kept;
}

// Opens a file of the folder to append lines to.
void OpenForLines(OutputFile& file, const fs::path& path) {
  if (!file.Open(path, OutputFile::Mode::kAppend)) {
    throw CampaignError("cannot write " + QuotedPath(path) + ": " + file.Error());
  }
}

// Writes out what was appended; throws when it cannot.
void FlushLines(OutputFile& file) {
  if (!file.Flush()) {
    throw CampaignError("cannot write " + QuotedPath(file.Path()) + ": " + file.Error());
  }
}

std::string Joined(const std::vector<std::string>& columns) {
  std::string line;
  for (const std::string& c : columns) {
    line += (line.empty() ? "" : ",") + c;
  }
  return line;
}

std::size_t Count(const std::string& text, char c) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), c));
}

// The model of a campaign's runs. A folder made before there were two holds a reference
// campaign.
std::string ModelOf(const CampaignIdentity& identity) {
  const auto found = identity.find("model");
  return found == identity.end() ? std::string("reference") : found->second;
}

// The first option whose value differs between what the folder holds and what is asked.
std::optional<std::string> FirstDifference(const CampaignIdentity& held,
                                           const CampaignIdentity& asked) {
  // The model first: nothing else compares across models.
  if (ModelOf(held) != ModelOf(asked)) {
    return "the folder's runs are of the " + ModelOf(held) + " model, the command asks for the " +
           ModelOf(asked) + " model";
  }
  for (const auto& [key, value] : asked) {
    const auto found = held.find(key);
    const std::string old = found == held.end() ? "(none)" : found->second;
    if (old != value) {
      if (key == "settings values") {
        return "the settings file's values differ: the folder's runs were made with " + old +
               ", the settings file now holds " + value;
      }
      if (key.find(' ') != std::string::npos) {
        // Not an option but what the options name: the scenario files and their contents.
        return "the " + key + " differ: the folder's runs were made with " + old + ", now " + value;
      }
      return "the folder's runs were made with --" + key + " " + old + ", the command asks for --" +
             key + " " + value;
    }
  }
  return std::nullopt;
}

// The identity held in the folder's config file `text`. A file damaged since the campaign wrote it
// whole (emptied, cut short) says nothing about the folder's campaign: refused with what is wrong
// with it.
CampaignIdentity HeldIdentity(const fs::path& ini, const std::string& text,
                              const CampaignIdentity& asked) {
  const std::string name = QuotedPath(ini);
  if (text.empty()) {
    throw CampaignError(name +
                        " is empty, so the campaign of the folder is unknown (a campaign "
                        "writes it whole when it starts). Give another --out");
  }
  if (text.back() != '\n') {
    throw CampaignError(name + " is cut short: its last line has no line end. Give another --out");
  }
  CampaignIdentity held = ReadIdentity(text, ini.string());
  if (ModelOf(held) != ModelOf(asked)) {
    // The other model's campaign has options of its own: told as such, not as lines missing.
    return held;
  }
  for (const auto& entry : asked) {
    if (held.find(entry.first) == held.end()) {
      const std::string line =
          entry.first == "settings values" ? "the settings values" : "--" + entry.first;
      throw CampaignError(name + " has no line for " + line +
                          ": it is cut short, or another version of the program wrote it. Give "
                          "another --out");
    }
  }
  return held;
}

}  // namespace

CampaignFolder::CampaignFolder(const fs::path& dir, const std::string& iniText,
                               const CampaignIdentity& identity,
                               const std::vector<std::string>& columns, std::size_t runCount,
                               const RowCheck& check)
    : dir_(dir), header_(Joined(columns)), rows_(runCount) {
  std::error_code ec;
  fs::create_directories(dir_, ec);
  if (ec || !fs::is_directory(dir_)) {
    throw CampaignError("cannot make the output folder " + QuotedPath(dir_) + ": " +
                        (ec ? ec.message() : "it is not a folder"));
  }
  const fs::path lock = dir_ / ".lock";
  lockFd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lockFd_ < 0) {
    throw CampaignError("cannot write in " + QuotedPath(dir_) + ": " + std::strerror(errno));
  }
  if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    ::close(lockFd_);
    lockFd_ = -1;
    throw CampaignError("another campaign is running in " + QuotedPath(dir_) +
                        "; wait for it to end or give another --out");
  }
  try {
    const fs::path ini = dir_ / "campaign.ini";
    if (fs::is_directory(ini, ec)) {
      throw CampaignError(QuotedPath(ini) +
                          " is a folder, not the campaign's config file; give another --out");
    }
    if (fs::exists(ini)) {
      const std::string name = ini.string();
      const CampaignIdentity held = HeldIdentity(ini, ReadWhole(ini), identity);
      if (const auto difference = FirstDifference(held, identity)) {
        throw OtherCampaignError(
            QuotedPath(dir_) + " holds another campaign: " + *difference +
            ". Give another --out, or the folder's own options to resume it (" + "--config " +
            name + ")");
      }
    } else {
      WriteWhole(ini, iniText);
    }
    ReadJournal(columns, check);
    OpenTimings();
  } catch (...) {
    ::close(lockFd_);
    lockFd_ = -1;
    throw;
  }
}

CampaignFolder::~CampaignFolder() {
  if (lockFd_ >= 0) {
    ::close(lockFd_);
  }
}

void CampaignFolder::ReadJournal(const std::vector<std::string>& columns, const RowCheck& check) {
  const fs::path path = dir_ / "journal.csv";
  const std::string journalHeader = "run," + header_;
  std::string text;
  if (fs::exists(path)) {
    text = ReadWhole(path);
  }
  std::size_t kept = 0;  // bytes of complete lines
  if (!text.empty()) {
    std::size_t start = 0;
    int lineNumber = 0;
    while (start < text.size()) {
      const std::size_t end = text.find('\n', start);
      if (end == std::string::npos) {
        // Cut short while being written: the run is done again.
        break;
      }
      ++lineNumber;
      const std::string line = text.substr(start, end - start);
      const std::string where = path.string() + ":" + std::to_string(lineNumber) + ": ";
      if (lineNumber == 1) {
        if (line != journalHeader) {
          throw CampaignError(where +
                              "the columns differ from this program's; the journal was written "
                              "by another version. Give another --out");
        }
      } else {
        const std::size_t comma = line.find(',');
        std::size_t index = 0;
        const auto [ptr, ec] = std::from_chars(line.data(), line.data() + comma, index);
        if (comma == std::string::npos || ec != std::errc() || ptr != line.data() + comma) {
          throw CampaignError(where + "expected a run number, then the row");
        }
        if (index >= rows_.size()) {
          throw CampaignError(where + "run " + std::to_string(index) +
                              " does not exist in this campaign of " +
                              std::to_string(rows_.size()) + " runs");
        }
        if (rows_[index]) {
          throw CampaignError(where + "run " + std::to_string(index) + " is there twice");
        }
        std::string row = line.substr(comma + 1);
        if (Count(row, ',') + 1 != columns.size()) {
          throw CampaignError(where + "expected " + std::to_string(columns.size()) +
                              " cells after the run number");
        }
        if (check) {
          if (const auto problem = check(index, row)) {
            throw CampaignError(where + *problem);
          }
        }
        rows_[index] = std::move(row);
        ++finished_;
      }
      start = end + 1;
      kept = start;
    }
  }
  finishedBefore_ = finished_;
  DropCutLine(path, text);
  OpenForLines(journal_, path);
  if (kept == 0) {
    journal_ << journalHeader << '\n';
    FlushLines(journal_);
  }
}

void CampaignFolder::OpenTimings() {
  const fs::path path = dir_ / "timings.csv";
  std::error_code ec;
  const std::size_t kept = fs::exists(path, ec) ? DropCutLine(path, ReadWhole(path)) : 0;
  OpenForLines(timings_, path);
  if (kept == 0) {
    timings_ << "run,seconds,rank\n";
    FlushLines(timings_);
  }
}

std::vector<std::size_t> CampaignFolder::Pending() const {
  std::vector<std::size_t> pending;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (!rows_[i]) {
      pending.push_back(i);
    }
  }
  return pending;
}

void CampaignFolder::Record(std::size_t index, const std::string& row, double seconds, int rank) {
  if (index >= rows_.size() || rows_[index]) {
    return;
  }
  journal_ << index << ',' << row << '\n';
  FlushLines(journal_);
  char time[32];
  const auto result = std::to_chars(time, time + sizeof time, seconds);
  timings_ << index << ',' << std::string(time, result.ptr) << ',' << rank << '\n';
  FlushLines(timings_);
  rows_[index] = row;
  ++finished_;
}

void CampaignFolder::WriteRuns() const {
  std::string text = header_ + "\n";
  for (const auto& row : rows_) {
    if (row) {
      text += *row;
      text += '\n';
    }
  }
  WriteWhole(dir_ / "runs.csv", text);
}

void CampaignFolder::WriteFile(const std::string& name, const std::string& text) const {
  WriteWhole(dir_ / name, text);
}

}  // namespace ordavex
