#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "experiment/campaign.h"
#include "run/output_file.h"

namespace ordavex {

// The output folder of a campaign, kept like a write-ahead log:
//  - "campaign.ini" says how the campaign was made; a folder is only ever used for that one;
//  - "journal.csv" gets one line "run,row" per finished run, in the order they finish, flushed
//    at once, so that an interrupted campaign loses at most the runs under way;
//  - "timings.csv" gets the run's wall time and the process rank that made it, likewise (a last
//    line cut short is dropped there too);
//  - "runs.csv" is written from the journal in run order, so it does not depend on the order
//    in which the runs finished.
// Only one process works in a folder at a time.
class CampaignFolder {
 public:
  // Checks a finished run's row before it is taken from the journal: the message of what is
  // wrong with row `row` of run `index`, or nothing.
  using RowCheck =
      std::function<std::optional<std::string>(std::size_t index, const std::string& row)>;

  // Takes the folder `dir` (made if missing) for a campaign of `runCount` runs with the columns
  // `columns`. A new folder gets `iniText` as "campaign.ini"; one that holds a campaign already
  // must hold the same one (`identity`), and its journal's runs count as finished. Throws
  // CampaignError when the folder holds another campaign (naming the first option that
  // differs), when a file cannot be read or written, when a journal line is malformed, or when
  // another process works in the folder. A last journal line cut short by a crash is dropped.
  CampaignFolder(const std::filesystem::path& dir, const std::string& iniText,
                 const CampaignIdentity& identity, const std::vector<std::string>& columns,
                 std::size_t runCount, const RowCheck& check);
  ~CampaignFolder();
  CampaignFolder(const CampaignFolder&) = delete;
  CampaignFolder& operator=(const CampaignFolder&) = delete;

  const std::filesystem::path& Dir() const { return dir_; }
  // Runs found finished when the folder was taken.
  std::size_t FinishedBefore() const { return finishedBefore_; }
  std::size_t Finished() const { return finished_; }
  // The runs not finished yet, in run order.
  std::vector<std::size_t> Pending() const;
  // The finished runs' rows, by run index.
  const std::vector<std::optional<std::string>>& Rows() const { return rows_; }

  // A finished run: its line goes into the journal and its time into "timings.csv", both
  // flushed before this returns. Throws CampaignError when they cannot be written.
  void Record(std::size_t index, const std::string& row, double seconds, int rank);
  // Writes "runs.csv" (the finished runs in run order) and `name` with `text`, each through a
  // temporary file and a rename, so that a reader never sees half a file; throws CampaignError,
  // with the temporary removed, when the file cannot be written.
  void WriteRuns() const;
  void WriteFile(const std::string& name, const std::string& text) const;

 private:
  void ReadJournal(const std::vector<std::string>& columns, const RowCheck& check);
  void OpenTimings();

  std::filesystem::path dir_;
  std::string header_;
  std::vector<std::optional<std::string>> rows_;
  std::size_t finishedBefore_ = 0;
  std::size_t finished_ = 0;
  OutputFile journal_;
  OutputFile timings_;
  int lockFd_ = -1;
};

}  // namespace ordavex
