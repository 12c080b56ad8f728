#pragma once

#include <atomic>
#include <memory>

#include "experiment/campaign_runner.h"

namespace ordavex {

// A campaign spread over the processes of an MPI job (mpirun -n P, or srun under Slurm). Rank
// 0 hands out the runs one at a time to whichever rank asks (a dynamic work queue), computes
// runs itself too, and is the only one that writes; every rank runs as many runs at a time as
// its --jobs says. The only place that speaks MPI.
class MpiCampaign {
 public:
  // The MPI session when the program was started by an MPI launcher, nothing otherwise. Throws
  // CampaignError when it was so started with more than one process but built without MPI.
  static std::unique_ptr<MpiCampaign> StartIfLaunched();
  // Ends the MPI session.
  ~MpiCampaign();
  MpiCampaign(const MpiCampaign&) = delete;
  MpiCampaign& operator=(const MpiCampaign&) = delete;

  int Rank() const;
  int Size() const;
  // The largest of every rank's `code`; every rank must call it.
  int WorstOf(int code);
  // Rank 0's view of the other ranks; null when there are none.
  RemoteWorkers* Remote();
  // On the other ranks: asks rank 0 for runs, makes them on `jobs` threads and hands them in,
  // until rank 0 has no more; after `stop` it asks for no new run.
  void ServeAsWorker(int jobs, const RunEvaluator& evaluate, const std::atomic<bool>& stop);
  // Ends every process of the job with `code`.
  [[noreturn]] void Abort(int code);

 private:
  MpiCampaign();
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace ordavex
