// The threads of the batch run: workers take chunks from a queue, the thread that finishes the
// front chunk writes every finished chunk in order, and the reader waits while too many chunks
// are under way.
#include "batch/pipeline.h"

#include <ostream>
#include <system_error>

namespace zebri::batch {

Pipeline::Pipeline(const RunContext& context, int jobs, std::ostream& out, std::ostream& err,
                   Progress& progress)
    : context_(context),
      out_(out),
      err_(err),
      progress_(progress),
      maxInFlight_(2 * static_cast<std::size_t>(jobs) + 2) {
  try {
    for (int i = 0; jobs > 1 && i < jobs; ++i) threads_.emplace_back([this] { work(); });
  } catch (const std::system_error&) {
    // No more threads to be had: the ones there are do the work, with none the calling thread.
  }
  if (threads_.empty()) inline_.emplace(context_);
}

Pipeline::~Pipeline() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void Pipeline::takeSpare() {
  std::lock_guard lock(mutex_);
  if (!spare_.empty()) {
    current_ = std::move(spare_.back());
    spare_.pop_back();
    current_->clear();
  } else {
    current_ = std::make_unique<Chunk>();
  }
}

void Pipeline::submit(long long inputEnd) {
  if (!current_ || current_->records.empty()) return;
  current_->inputEnd = inputEnd;
  current_->bytes.append(kJsonPadding, ' ');
  Chunk* chunk = current_.get();
  {
    std::unique_lock lock(mutex_);
    inFlight_.push_back(std::move(current_));
    if (!inline_) {
      queue_.push_back(chunk);
      work_.notify_one();
      written_.wait(lock, [this] { return inFlight_.size() <= maxInFlight_; });
    }
  }
  if (inline_) {
    inline_->process(*chunk);
    done(*chunk);
  }
}

bool Pipeline::finish() {
  std::unique_lock lock(mutex_);
  written_.wait(lock, [this] { return inFlight_.empty() && !writing_; });
  lock.unlock();
  out_.flush();
  return !failed_ && out_;
}

void Pipeline::work() {
  RowWorker worker(context_);
  for (;;) {
    Chunk* chunk = nullptr;
    {
      std::unique_lock lock(mutex_);
      work_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      chunk = queue_.front();
      queue_.pop_front();
    }
    worker.process(*chunk);
    done(*chunk);
  }
}

// Marks the chunk done and writes what can be written; one thread writes at a time, and it
// looks again for finished chunks after each.
void Pipeline::done(Chunk& chunk) {
  std::unique_lock lock(mutex_);
  chunk.done = true;
  if (writing_) return;
  writing_ = true;
  while (!inFlight_.empty() && inFlight_.front()->done) {
    std::unique_ptr<Chunk> front = std::move(inFlight_.front());
    inFlight_.pop_front();
    lock.unlock();
    write(*front);
    lock.lock();
    spare_.push_back(std::move(front));
    written_.notify_all();
  }
  writing_ = false;
  written_.notify_all();
}

void Pipeline::write(const Chunk& chunk) {
  if (!chunk.out.empty() && !failed_) {
    progress_.clearForOut();
    out_.write(chunk.out.data(), static_cast<std::streamsize>(chunk.out.size()));
    if (!out_) failed_ = true;
  }
  if (!chunk.err.empty()) {
    progress_.clearForErr();
    err_.write(chunk.err.data(), static_cast<std::streamsize>(chunk.err.size()));
    err_.flush();
  }
  computed_ += chunk.computed;
  refused_ += chunk.refused;
  unreachable_ += chunk.unreachable;
  progress_.update(computed_ + refused_ + unreachable_, chunk.inputEnd);
}

}  // namespace zebri::batch
