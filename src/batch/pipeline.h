// The batch run's threads: chunks go to the workers in input order and their results are written
// in the same order, so the output is the same for every number of jobs. Every lock, wait and
// hand-over of the batch run is in this class.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "batch/progress.h"
#include "batch/row_worker.h"

namespace zebri::batch {

// Whichever thread finishes the chunk at the front writes it and those done behind it, so
// results show as soon as they can. With one job, or when no thread can be started, the rows
// are computed on the calling thread.
class Pipeline {
 public:
  Pipeline(const RunContext& context, int jobs, std::ostream& out, std::ostream& err, Progress& progress);
  ~Pipeline();
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;

  // The chunk to fill next; only the reading thread fills it.
  Chunk& current() {
    if (!current_) takeSpare();
    return *current_;
  }

  // Hands the current chunk on; waits while too many are under way.
  void submit(long long inputEnd);

  // Waits until every chunk is written; false when the output failed.
  bool finish();

  bool failed() const { return failed_; }
  long computed() const { return computed_; }
  long refused() const { return refused_; }
  long unreachable() const { return unreachable_; }

 private:
  void takeSpare();
  void work();
  void done(Chunk& chunk);
  void write(const Chunk& chunk);

  const RunContext& context_;
  std::ostream& out_;
  std::ostream& err_;
  Progress& progress_;
  std::size_t maxInFlight_;
  std::optional<RowWorker> inline_;
  std::vector<std::thread> threads_;
  std::unique_ptr<Chunk> current_;  // filled by the reading thread only

  std::mutex mutex_;  // guards what follows
  std::condition_variable work_, written_;
  std::deque<Chunk*> queue_;                     // waiting for a worker
  std::deque<std::unique_ptr<Chunk>> inFlight_;  // submitted, not yet written
  std::vector<std::unique_ptr<Chunk>> spare_;    // written, to be filled again
  bool stopping_ = false;
  bool writing_ = false;

  // Written by the writing thread only.
  std::atomic<bool> failed_ = false;
  long computed_ = 0;
  long refused_ = 0;
  long unreachable_ = 0;
};

}  // namespace zebri::batch
