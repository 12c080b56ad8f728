#include "experiment/mpi_campaign.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "experiment/campaign.h"

#ifdef ORDAVEX_WITH_MPI
#include <mpi.h>
#endif

namespace ordavex {

namespace {

// Set by the launchers: Open MPI's mpirun, and PMI or PMIx under Slurm's srun and others.
int LaunchedSize() {
  for (const char* name : {"OMPI_COMM_WORLD_SIZE", "PMI_SIZE"}) {
    if (const char* value = std::getenv(name)) {
      return std::atoi(value);
    }
  }
  return std::getenv("PMIX_RANK") != nullptr || std::getenv("PMI_RANK") != nullptr ? 2 : 0;
}

}  // namespace

#ifdef ORDAVEX_WITH_MPI

namespace {

constexpr int kTag = 17;

// A worker's message to rank 0: a request for a run, a finished run (with or without a
// request for the next) or the end of its work.
enum MessageType : std::int32_t { kRequest = 1, kResult = 2, kDone = 3 };

struct MessageHead {
  std::int32_t type = kRequest;
  std::int32_t wantsMore = 0;
  std::uint64_t index = 0;
  double seconds = 0.0;
};

void SendToLeader(const MessageHead& head, const std::string& row) {
  std::vector<char> buffer(sizeof head + row.size());
  std::memcpy(buffer.data(), &head, sizeof head);
  std::memcpy(buffer.data() + sizeof head, row.data(), row.size());
  MPI_Send(buffer.data(), static_cast<int>(buffer.size()), MPI_BYTE, 0, kTag, MPI_COMM_WORLD);
}

// Rank 0's answer: a run index, or -1 for none.
void SendRun(int rank, std::int64_t index) {
  MPI_Send(&index, 1, MPI_INT64_T, rank, kTag, MPI_COMM_WORLD);
}

class Leader final : public RemoteWorkers {
 public:
  explicit Leader(int size) : workers_(size - 1) {}

  void Serve(WorkQueue& queue, ResultQueue& results) override {
    int flag = 0;
    MPI_Status status;
    while (MPI_Iprobe(MPI_ANY_SOURCE, kTag, MPI_COMM_WORLD, &flag, &status) == MPI_SUCCESS &&
           flag != 0) {
      int bytes = 0;
      MPI_Get_count(&status, MPI_BYTE, &bytes);
      std::vector<char> buffer(static_cast<std::size_t>(bytes));
      MPI_Recv(buffer.data(), bytes, MPI_BYTE, status.MPI_SOURCE, kTag, MPI_COMM_WORLD,
               MPI_STATUS_IGNORE);
      MessageHead head;
      if (buffer.size() < sizeof head) {
        continue;
      }
      std::memcpy(&head, buffer.data(), sizeof head);
      if (head.type == kResult) {
        results.Push({static_cast<std::size_t>(head.index),
                      std::string(buffer.data() + sizeof head, buffer.size() - sizeof head),
                      head.seconds, status.MPI_SOURCE});
      }
      if (head.type == kRequest || head.wantsMore != 0) {
        const auto next = queue.Next();
        SendRun(status.MPI_SOURCE, next ? static_cast<std::int64_t>(*next) : -1);
      }
      if (head.type == kDone) {
        ++done_;
      }
    }
  }

  bool Finished() const override { return done_ == workers_; }

 private:
  int workers_;
  int done_ = 0;
};

// The runs rank 0 has handed to this rank, on their way to its threads.
class Inbox {
 public:
  void Push(std::size_t index) {
    {
      const std::lock_guard lock(mutex_);
      runs_.push_back(index);
    }
    ready_.notify_one();
  }
  void Close() {
    {
      const std::lock_guard lock(mutex_);
      closed_ = true;
    }
    ready_.notify_all();
  }
  // The next run; nothing once closed and empty.
  std::optional<std::size_t> Next() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return !runs_.empty() || closed_; });
    if (runs_.empty()) {
      return std::nullopt;
    }
    const std::size_t index = runs_.front();
    runs_.pop_front();
    return index;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::size_t> runs_;
  bool closed_ = false;
};

}  // namespace

struct MpiCampaign::State {
  int rank = 0;
  int size = 1;
  std::unique_ptr<Leader> leader;
};

MpiCampaign::MpiCampaign() : state_(std::make_unique<State>()) {}

std::unique_ptr<MpiCampaign> MpiCampaign::StartIfLaunched() {
  if (LaunchedSize() < 1) {
    return nullptr;
  }
  // Only the main thread calls MPI; the worker threads never do.
  int provided = 0;
  MPI_Init_thread(nullptr, nullptr, MPI_THREAD_FUNNELED, &provided);
  std::unique_ptr<MpiCampaign> session(new MpiCampaign());
  MPI_Comm_rank(MPI_COMM_WORLD, &session->state_->rank);
  MPI_Comm_size(MPI_COMM_WORLD, &session->state_->size);
  if (session->state_->rank == 0 && session->state_->size > 1) {
    session->state_->leader = std::make_unique<Leader>(session->state_->size);
  }
  return session;
}

MpiCampaign::~MpiCampaign() {
  MPI_Finalize();
}

int MpiCampaign::Rank() const {
  return state_->rank;
}

int MpiCampaign::Size() const {
  return state_->size;
}

int MpiCampaign::WorstOf(int code) {
  int worst = code;
  MPI_Allreduce(&code, &worst, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
  return worst;
}

RemoteWorkers* MpiCampaign::Remote() {
  return state_->leader.get();
}

void MpiCampaign::Abort(int code) {
  MPI_Abort(MPI_COMM_WORLD, code);
  std::exit(code);
}

void MpiCampaign::ServeAsWorker(int jobs, const RunEvaluator& evaluate,
                                const std::atomic<bool>& stop) {
  Inbox inbox;
  ResultQueue results;
  const int rank = state_->rank;
  LocalWorkers local(
      jobs, [&inbox] { return inbox.Next(); }, evaluate, results, rank);
  // One request per thread keeps every thread busy; each result asks for the next run.
  int outstanding = 0;
  bool noMore = false;
  for (int i = 0; i < local.Jobs(); ++i) {
    SendToLeader({kRequest, 1, 0, 0.0}, "");
    ++outstanding;
  }
  while (true) {
    int flag = 0;
    while (outstanding > 0 &&
           MPI_Iprobe(0, kTag, MPI_COMM_WORLD, &flag, MPI_STATUS_IGNORE) == MPI_SUCCESS &&
           flag != 0) {
      std::int64_t index = -1;
      MPI_Recv(&index, 1, MPI_INT64_T, 0, kTag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
      --outstanding;
      if (index >= 0) {
        inbox.Push(static_cast<std::size_t>(index));
      } else {
        noMore = true;
      }
    }
    if ((noMore || stop) && outstanding == 0) {
      inbox.Close();
    }
    const bool done = local.Done();
    while (auto result = results.Pop(std::chrono::milliseconds(done ? 0 : 1))) {
      const bool more = !noMore && !stop;
      SendToLeader({kResult, more ? 1 : 0, result->index, result->seconds}, result->row);
      outstanding += more ? 1 : 0;
    }
    if (done && outstanding == 0) {
      break;
    }
  }
  if (const auto error = local.Error()) {
    std::rethrow_exception(error);
  }
  SendToLeader({kDone, 0, 0, 0.0}, "");
}

#else  // without MPI

struct MpiCampaign::State {};

MpiCampaign::MpiCampaign() = default;

std::unique_ptr<MpiCampaign> MpiCampaign::StartIfLaunched() {
  if (LaunchedSize() > 1) {
    throw CampaignError(
        "started by an MPI launcher, but this ordavex-cli was built without MPI (install "
        "libopenmpi-dev and build again); every process would do the whole campaign");
  }
  return nullptr;
}

MpiCampaign::~MpiCampaign() = default;
int MpiCampaign::Rank() const {
  return 0;
}
int MpiCampaign::Size() const {
  return 1;
}
int MpiCampaign::WorstOf(int code) {
  return code;
}
RemoteWorkers* MpiCampaign::Remote() {
  return nullptr;
}
void MpiCampaign::ServeAsWorker(int, const RunEvaluator&, const std::atomic<bool>&) {}
void MpiCampaign::Abort(int code) {
  std::exit(code);
}

#endif

}  // namespace ordavex
