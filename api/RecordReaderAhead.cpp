#include "api/RecordReaderAhead.h"

#include <system_error>
#include <utility>

namespace vek {
inline namespace v1 {

namespace {

// A batch is handed on once its payloads reach this size: large enough that
// the threads meet seldom, small enough that the ring stays a few MiB.
constexpr std::size_t kBatchBytes = 64 * 1024;

// Beyond this, a batch's buffer (grown by one very large block) is let go
// once it is free again, so that memory comes back to the ring's size.
constexpr std::size_t kKeepBytes = 4 * kBatchBytes;

}  // namespace

bool ReadAhead::Start(BlockReader* file, std::uint64_t number, std::size_t workers) {
  if (workers == 0) return false;
  file_ = file;
  number_ = number;
  // Two batches a worker: one the caller takes from while it fills the
  // other.
  batches_ = std::vector<Batch>(2 * workers);
  turns_ = std::vector<std::condition_variable>(workers);
  workers_ = workers;
  try {
    for (std::size_t w = 0; w < workers; ++w) threads_.emplace_back([this, w] { WorkLoop(w); });
  } catch (const std::system_error&) {
    // Each worker has its turns: without all of them, none may start, and
    // none has touched the file yet.
    Stop();
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(mu_);
    going_ = true;
  }
  turns_[0].notify_one();
  return true;
}

void ReadAhead::Stop() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
  }
  for (std::condition_variable& turn : turns_) turn.notify_one();
  decoded_.notify_all();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
}

bool ReadAhead::Fill(Batch* b) {
  if (b->bytes.capacity() > kKeepBytes) std::string().swap(b->bytes);
  b->bytes.clear();
  b->blocks.clear();
  b->ends.clear();
  b->last = false;
  vek::RecordBlock block;
  while (b->bytes.size() < kBatchBytes) {
    if (!file_->NextItem(&block)) {
      b->last = true;
      break;
    }
    block.number = ++number_;
    b->bytes.append(block.payload);
    b->ends.push_back(b->bytes.size());
    block.payload = {};
    b->blocks.push_back(block);
  }
  // The payloads stay where they are now: the blocks point at them.
  std::size_t start = 0;
  for (std::size_t i = 0; i < b->blocks.size(); ++i) {
    b->blocks[i].payload = std::string_view(b->bytes.data() + start, b->ends[i] - start);
    start = b->ends[i];
  }
  return b->last;
}

void ReadAhead::WorkLoop(std::size_t worker) {
  // Worker w reads and decodes batches w, w + W, w + 2W, ... of the W
  // workers, into batches of its own: the transactions it decodes into are
  // those it decoded into last, still in its core's cache.
  const std::size_t workers = workers_;
  for (std::uint64_t n = worker;; n += workers) {
    Batch* b = &batches_[n % batches_.size()];
    {
      std::unique_lock<std::mutex> lock(mu_);
      // Its turn at the file, and its batch free.
      turns_[worker].wait(lock, [&] {
        return stopping_ || file_done_ ||
               (going_ && filling_ == n && b->state == Batch::State::kFree);
      });
      if (stopping_ || file_done_) return;
      b->state = Batch::State::kBusy;
    }
    const bool last = Fill(b);
    {
      std::lock_guard<std::mutex> lock(mu_);
      ++filling_;
      if (last) file_done_ = true;  // the file is the caller's again once it sees this batch
    }
    if (last)
      for (std::condition_variable& turn : turns_) turn.notify_one();
    else
      turns_[(worker + 1) % workers].notify_one();
    if (b->transactions.size() < b->blocks.size()) b->transactions.resize(b->blocks.size());
    for (std::size_t i = 0; i < b->blocks.size(); ++i)
      b->decoder.Take(b->blocks[i], &b->transactions[i]);
    b->count = b->blocks.size();
    {
      std::lock_guard<std::mutex> lock(mu_);
      b->state = Batch::State::kReady;
    }
    decoded_.notify_one();
    if (last) return;
  }
}

bool ReadAhead::Next(Transaction* t) {
  for (;;) {
    if (ended_) return false;
    if (current_ != nullptr) {
      if (at_ < current_->count) {
        std::swap(*t, current_->transactions[at_++]);
        return true;
      }
      if (current_->last) {
        ended_ = true;
        Stop();
        return false;
      }
      {
        std::lock_guard<std::mutex> lock(mu_);
        current_->state = Batch::State::kFree;
      }
      // The worker of that batch may be waiting for it.
      turns_[static_cast<std::size_t>(current_ - batches_.data()) % turns_.size()].notify_one();
      current_ = nullptr;
      ++due_;
    }
    Batch& b = batches_[due_ % batches_.size()];
    std::unique_lock<std::mutex> lock(mu_);
    decoded_.wait(lock, [&] { return stopping_ || b.state == Batch::State::kReady; });
    if (b.state != Batch::State::kReady) return false;  // stopped
    current_ = &b;
    at_ = 0;
  }
}

}  // namespace v1
}  // namespace vek
