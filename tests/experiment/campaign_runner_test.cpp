#include "experiment/campaign_runner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

#include "experiment/campaign_folder.h"
#include "tests/support/scratch_dir.h"

namespace ordavex {
namespace {

using testing::ScratchDir;

constexpr std::size_t kRuns = 40;

// Runs that take uneven times, so that they finish out of order on several threads.
std::string SlowRow(std::size_t index) {
  std::this_thread::sleep_for(std::chrono::microseconds((index * 7919) % 5 * 400));
  return std::to_string(index) + "," + std::to_string(index * index);
}

std::unique_ptr<CampaignFolder> Folder(const std::string& name) {
  return std::make_unique<CampaignFolder>(name, "[campaign]\n", CampaignIdentity{},
                                          std::vector<std::string>{"run", "square"}, kRuns,
                                          CampaignFolder::RowCheck{});
}

std::string Expected() {
  std::string text = "run,square\n";
  for (std::size_t i = 0; i < kRuns; ++i) {
    text += std::to_string(i) + "," + std::to_string(i * i) + "\n";
  }
  return text;
}

TEST(CampaignDrive, SameRunsFileWhateverTheNumberOfJobs) {
  ScratchDir dir;
  const std::atomic<bool> stop{false};
  for (int jobs : {1, 4, 9}) {
    const std::string name = "jobs" + std::to_string(jobs);
    const auto folder = Folder(name);
    std::size_t reports = 0;
    EXPECT_EQ(DriveCampaign(*folder, jobs, SlowRow, nullptr, stop,
                            [&](std::size_t finished, std::size_t total) {
                              EXPECT_EQ(total, kRuns);
                              EXPECT_LE(finished, total);
                              ++reports;
                            }),
              kRuns);
    EXPECT_EQ(reports, kRuns + 1);
    folder->WriteRuns();
    EXPECT_EQ(ScratchDir::Read(name + "/runs.csv"), Expected()) << jobs << " jobs";
  }
}

TEST(CampaignDrive, StoppedCampaignKeepsItsRunsAndTheNextDoesTheRest) {
  ScratchDir dir;
  std::atomic<bool> stop{false};
  constexpr int kJobs = 3;
  std::size_t first = 0;
  {
    const auto folder = Folder("c");
    // Runs from 10 on wait for the stop, so that however the threads are scheduled the stop
    // comes after run 10 and before any further run finishes.
    first = DriveCampaign(
        *folder, kJobs,
        [&stop](std::size_t index) {
          if (index >= 10) {
            while (!stop) {
              std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
          }
          return SlowRow(index);
        },
        nullptr, stop, [&](std::size_t finished, std::size_t) { stop = stop || finished >= 10; });
    folder->WriteRuns();
  }
  // The runs under way when the stop came still finished; no other one started.
  EXPECT_GE(first, 10u);
  EXPECT_LE(first, 10u + kJobs);
  stop = false;
  std::vector<std::size_t> again;
  const auto folder = Folder("c");
  EXPECT_EQ(folder->FinishedBefore(), first);
  std::mutex mutex;
  const std::size_t second = DriveCampaign(*folder, kJobs,
                                           [&](std::size_t index) {
                                             {
                                               const std::lock_guard lock(mutex);
                                               again.push_back(index);
                                             }
                                             return SlowRow(index);
                                           },
                                           nullptr, stop, {});
  EXPECT_EQ(first + second, kRuns);
  EXPECT_EQ(again.size(), kRuns - first);  // nothing is done twice
  folder->WriteRuns();
  EXPECT_EQ(ScratchDir::Read("c/runs.csv"), Expected());
}

TEST(CampaignDrive, AFailingRunEndsTheCampaignWithItsError) {
  ScratchDir dir;
  const std::atomic<bool> stop{false};
  const auto folder = Folder("c");
  EXPECT_THROW(DriveCampaign(*folder, 2,
                             [](std::size_t index) -> std::string {
                               if (index == 5) {
                                 throw std::runtime_error("run 5 failed");
                               }
                               return SlowRow(index);
                             },
                             nullptr, stop, {}),
               std::runtime_error);
  EXPECT_LT(folder->Finished(), kRuns);
}

TEST(CampaignWorkQueue, HandsOutEveryRunOnceAcrossThreads) {
  std::vector<std::size_t> pending(1000);
  for (std::size_t i = 0; i < pending.size(); ++i) {
    pending[i] = 3 * i;
  }
  WorkQueue queue(pending);
  std::vector<std::vector<std::size_t>> taken(4);
  std::vector<std::thread> threads;
  for (auto& mine : taken) {
    threads.emplace_back([&queue, &mine] {
      while (auto index = queue.Next()) {
        mine.push_back(*index);
      }
    });
  }
  for (auto& t : threads) {
    t.join();
  }
  std::vector<std::size_t> all;
  for (const auto& mine : taken) {
    all.insert(all.end(), mine.begin(), mine.end());
  }
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, pending);
  queue.Stop();
  EXPECT_FALSE(queue.Next().has_value());
}

}  // namespace
}  // namespace ordavex
