#include "experiment/campaign_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <sstream>

namespace ordavex {

namespace {

namespace fs = std::filesystem;

std::string Quote(const fs::path& path) {
  return "\"" + path.string() + "\"";
}

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw CampaignError("cannot read " + Quote(path) + ": " + std::strerror(errno));
  }
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteWhole(const fs::path& path, const std::string& text) {
  const fs::path temporary = path.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
      throw CampaignError("cannot write " + Quote(temporary) + ": " + std::strerror(errno));
    }
  }
  std::error_code ec;
  fs::rename(temporary, path, ec);
  if (ec) {
    throw CampaignError("cannot write " + Quote(path) + ": " + ec.message());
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

// The first option whose value differs between what the folder holds and what is asked.
std::optional<std::string> FirstDifference(const CampaignIdentity& held,
                                           const CampaignIdentity& asked) {
  // The model first: nothing else compares across models. A folder made before there were two
  // holds a reference campaign.
  const auto model = [](const CampaignIdentity& identity) {
    const auto found = identity.find("model");
    return found == identity.end() ? std::string("reference") : found->second;
  };
  if (model(held) != model(asked)) {
    return "the folder's runs are of the " + model(held) + " model, the command asks for the " +
           model(asked) + " model";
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

}  // namespace

CampaignFolder::CampaignFolder(const fs::path& dir, const std::string& iniText,
                               const CampaignIdentity& identity,
                               const std::vector<std::string>& columns, std::size_t runCount,
                               const RowCheck& check)
    : dir_(dir), header_(Joined(columns)), rows_(runCount) {
  std::error_code ec;
  fs::create_directories(dir_, ec);
  if (ec || !fs::is_directory(dir_)) {
    throw CampaignError("cannot make the output folder " + Quote(dir_) + ": " +
                        (ec ? ec.message() : "it is not a folder"));
  }
  const fs::path lock = dir_ / ".lock";
  lockFd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lockFd_ < 0) {
    throw CampaignError("cannot write in " + Quote(dir_) + ": " + std::strerror(errno));
  }
  if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    ::close(lockFd_);
    lockFd_ = -1;
    throw CampaignError("another campaign is running in " + Quote(dir_) +
                        "; wait for it to end or give another --out");
  }
  try {
    const fs::path ini = dir_ / "campaign.ini";
    if (fs::exists(ini)) {
      const std::string name = ini.string();
      if (const auto difference = FirstDifference(ReadIdentity(ReadWhole(ini), name), identity)) {
        throw OtherCampaignError(
            Quote(dir_) + " holds another campaign: " + *difference +
            ". Give another --out, or the folder's own options to resume it (" + "--config " +
            name + ")");
      }
    } else {
      WriteWhole(ini, iniText);
    }
    ReadJournal(columns, check);
    timings_.open(dir_ / "timings.csv", std::ios::binary | std::ios::app);
    if (!timings_) {
      throw CampaignError("cannot write " + Quote(dir_ / "timings.csv"));
    }
    if (fs::file_size(dir_ / "timings.csv") == 0) {
      timings_ << "run,seconds,rank\n" << std::flush;
    }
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
  if (kept < text.size()) {
    std::error_code ec;
    fs::resize_file(path, kept, ec);
    if (ec) {
      throw CampaignError("cannot mend " + Quote(path) + ": " + ec.message());
    }
  }
  journal_.open(path, std::ios::binary | std::ios::app);
  if (!journal_) {
    throw CampaignError("cannot write " + Quote(path) + ": " + std::strerror(errno));
  }
  if (kept == 0) {
    journal_ << journalHeader << '\n' << std::flush;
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
  journal_ << index << ',' << row << '\n' << std::flush;
  if (!journal_) {
    throw CampaignError("cannot write " + Quote(dir_ / "journal.csv") + ": " +
                        std::strerror(errno));
  }
  char time[32];
  const auto result = std::to_chars(time, time + sizeof time, seconds);
  timings_ << index << ',' << std::string(time, result.ptr) << ',' << rank << '\n' << std::flush;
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
