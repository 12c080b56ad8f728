#include "observer/worker_team.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

namespace ordavex {
namespace {

// A job shaped like a paving: task t pushes its two children 2t + 1 and 2t + 2 below `size`.
// Records how often each task ran and on which slots.
struct TreeJob {
  WorkerTeam& team;
  int size;
  int threads;
  std::unique_ptr<std::atomic<int>[]> runs =
      std::make_unique<std::atomic<int>[]>(static_cast<std::size_t>(size));
  std::atomic<int> badSlots{0};
  std::atomic<int> throwAt{-1};

  void operator()(int task, int slot) {
    if (slot < 0 || slot >= threads) {
      ++badSlots;
    }
    runs[static_cast<std::size_t>(task)].fetch_add(1);
    for (int child = 2 * task + 1; child <= 2 * task + 2; ++child) {
      if (child < size) {
        team.Push(child);
      }
    }
    if (task == throwAt.load()) {
      throw std::runtime_error("task failed");
    }
  }
};

TEST(WorkerTeam, EveryTaskOfEveryJobRunsOnceOnTheJobsSlots) {
  WorkerTeam team;
  // Growing, shrinking and growing again the threads of the same team; the pauses longer than a
  // worker spins let the workers fall asleep between some jobs.
  const int threadCounts[] = {1, 2, 8, 3, 8, 1, 4};
  int job = 0;
  for (int threads : threadCounts) {
    for (int size : {1, 2, 83, 403, 4000}) {
      SCOPED_TRACE(::testing::Message() << threads << " threads, " << size << " tasks");
      TreeJob tree{team, size, threads};
      team.Run(threads, static_cast<std::size_t>(size), 0, tree);
      for (int t = 0; t < size; ++t) {
        ASSERT_EQ(tree.runs[static_cast<std::size_t>(t)].load(), 1) << t;
      }
      EXPECT_EQ(tree.badSlots.load(), 0);
      if (++job % 4 == 0) {
        std::this_thread::sleep_for(2 * WorkerTeam::kSpinBetweenJobs);
      }
    }
  }
  EXPECT_EQ(team.Workers(), 7);
}

// Tasks that take longer than a thread spins for the next one: the threads that wait (the
// workers for a task, the caller for the job's end) go to sleep within the job, and the pushes
// and the job's end must wake them.
TEST(WorkerTeam, TasksThatOutlastTheSpinEndTheirJobWithEveryTaskRunOnce) {
  WorkerTeam team;
  const auto slow = 3 * WorkerTeam::kSpinInJob;
  for (int threads : {2, 8}) {
    for (int fanOut : {1, 3, 12}) {
      SCOPED_TRACE(::testing::Message() << threads << " threads, task 0 pushes " << fanOut);
      std::atomic<int> ran{0};
      std::atomic<int> badSlots{0};
      auto body = [&](int task, int slot) {
        if (slot < 0 || slot >= threads) {
          ++badSlots;
        }
        if (task == 0) {
          // The children are pushed one by one, a sleep apart.
          for (int child = 1; child <= fanOut; ++child) {
            std::this_thread::sleep_for(slow);
            team.Push(child);
          }
        } else {
          std::this_thread::sleep_for(slow);
        }
        ++ran;
      };
      for (int job = 0; job < 3; ++job) {
        ran = 0;
        team.Run(threads, static_cast<std::size_t>(fanOut + 1), 0, body);
        EXPECT_EQ(ran.load(), fanOut + 1) << "job " << job;
      }
      EXPECT_EQ(badSlots.load(), 0);
    }
  }
}

TEST(WorkerTeam, AFailedTaskIsThrownOnceTheOthersHaveRunAndTheTeamGoesOn) {
  WorkerTeam team;
  TreeJob failing{team, 200, 4};
  failing.throwAt = 5;
  EXPECT_THROW(team.Run(4, 200, 0, failing), std::runtime_error);
  for (int t = 0; t < 200; ++t) {
    EXPECT_EQ(failing.runs[static_cast<std::size_t>(t)].load(), 1) << t;
  }
  TreeJob next{team, 200, 4};
  EXPECT_NO_THROW(team.Run(4, 200, 0, next));
  for (int t = 0; t < 200; ++t) {
    EXPECT_EQ(next.runs[static_cast<std::size_t>(t)].load(), 1) << t;
  }
}

TEST(WorkerTeam, AJobThatPushesBeyondItsCapacityIsRefusedWithoutWritingPastIt) {
  WorkerTeam team;
  TreeJob tree{team, 100, 3};
  EXPECT_THROW(team.Run(3, 50, 0, tree), std::logic_error);
  // The tasks that fit ran, each once; the others were dropped.
  int ran = 0;
  for (int t = 0; t < 100; ++t) {
    const int runs = tree.runs[static_cast<std::size_t>(t)].load();
    EXPECT_LE(runs, 1) << t;
    ran += runs;
  }
  EXPECT_EQ(ran, 50);
  TreeJob next{team, 50, 3};
  EXPECT_NO_THROW(team.Run(3, 50, 0, next));
}

}  // namespace
}  // namespace ordavex
