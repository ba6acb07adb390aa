/*
 * Moves pieces from the maker through a bounded queue to a thread that calls the sink. One mutex
 * guards the queue, the spare buffers and the flags; work_ wakes the thread and room_ the maker.
 * Start must succeed before Put is used, since only the thread takes pieces off to write them.
 */
#include "platform/VEKWriteBehind.h"

#include <system_error>
#include <utility>

namespace vek {

bool WriteBehind::Start() {
  if (thread_.joinable()) return true;
  try {
    thread_ = std::thread([this] { Loop(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

bool WriteBehind::Put(std::string* piece) {
  std::unique_lock<std::mutex> lock(mu_);
  room_.wait(lock, [&] { return failed_ || pending_.size() < kPending; });
  if (failed_) {
    piece->clear();
    return false;
  }
  pending_.push_back(std::move(*piece));
  if (!spare_.empty()) {
    *piece = std::move(spare_.back());
    spare_.pop_back();
  } else {
    *piece = std::string();
  }
  piece->clear();
  lock.unlock();
  work_.notify_one();
  return true;
}

bool WriteBehind::Wait() {
  std::unique_lock<std::mutex> lock(mu_);
  // An empty queue is not enough: the last piece may have left it and still be in the sink.
  room_.wait(lock, [&] { return failed_ || (pending_.empty() && !writing_); });
  return !failed_;
}

void WriteBehind::Stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  work_.notify_one();
  // mu_ must be free here, since Loop needs it to see stop_ and return.
  thread_.join();
  pending_.clear();
  spare_.clear();
}

void WriteBehind::Loop() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    work_.wait(lock, [&] { return stop_ || !pending_.empty(); });
    if (stop_) return;
    std::string piece = std::move(pending_.front());
    pending_.pop_front();
    writing_ = true;
    lock.unlock();
    // Called without the lock, so Put can queue the next piece meanwhile.
    const bool ok = sink_(piece);
    piece.clear();
    lock.lock();
    writing_ = false;
    if (!ok) {
      failed_ = true;
      pending_.clear();
    } else if (spare_.size() < 2 && piece.capacity() <= keep_) {
      spare_.push_back(std::move(piece));
    }
    room_.notify_all();
  }
}

}  // namespace vek
