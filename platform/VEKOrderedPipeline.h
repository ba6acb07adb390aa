// Batches of work made in worker threads and passed on in the order they
// were handed in.
//
// The calling thread (the producer) fills a batch, hands it in, and fills
// the next; worker threads make each batch's result (Make), and the results
// are passed on strictly in the order the batches came (Emit). No thread is
// set apart to pass them on: the worker that finishes the batch that is due
// emits it, and with it every later one already made, so that on a busy
// machine a thread waiting for a core holds up its own batch only.
//
// A fixed number of batches exists (workers + 4 unless given), each reused
// once emitted, so memory is bounded whatever the length of the input: the
// producer waits for a batch to come free. Each batch is handed in with a
// weight (the bytes it holds, say); while the batches in hand weigh
// max_weight or more, the producer waits too, so that a few very large
// batches are not all held at once.
//
// The threads start with the second batch: an input of one batch is made
// and emitted by the producer itself, and so is everything when workers is
// 0 or no thread can be started. Finish() (or the destructor) waits until
// every batch handed in has been emitted.
#ifndef VEK_PLATFORM_VEKORDEREDPIPELINE_H_
#define VEK_PLATFORM_VEKORDEREDPIPELINE_H_

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace vek {

// The workers for a pipeline on this machine: its threads less one for the
// producer and one for the writes the emits make, and no more than can keep
// up with them.
inline std::size_t MachineWorkers() {
  const unsigned n = std::thread::hardware_concurrency();
  return n > 2 ? std::min<std::size_t>(n - 2, 6) : 0;
}

template <typename Batch>
class OrderedPipeline {
 public:
  // make(batch, worker): worker is 0 ... workers - 1 in the worker threads
  // and workers in the producer, so that each caller may keep scratch
  // memory of its own. emit(batch) runs in one thread at a time, any of
  // them.
  using Make = std::function<void(Batch&, std::size_t worker)>;
  using Emit = std::function<void(Batch&)>;

  // batches: how many exist (0: workers + 4); more let fast batches run
  // further ahead of a slow one.
  OrderedPipeline(std::size_t workers, std::size_t max_weight, Make make, Emit emit,
                  std::size_t batches = 0)
      : workers_(workers),
        max_weight_(max_weight),
        make_(std::move(make)),
        emit_(std::move(emit)),
        batches_(batches > 1 ? batches : workers + 4),
        state_(batches_.size(), State::kFree),
        weights_(batches_.size(), 0) {}
  ~OrderedPipeline() { Finish(); }
  OrderedPipeline(const OrderedPipeline&) = delete;
  OrderedPipeline& operator=(const OrderedPipeline&) = delete;

  // The batch to fill next, as its last Emit left it; waits until one is
  // free.
  Batch& Next() {
    if (alone_) return batches_[0];
    if (!started_) return batches_[held_ ? 1 : 0];
    const std::size_t slot = Slot(submitted_);
    std::unique_lock<std::mutex> lock(mu_);
    freed_.wait(lock, [&] {
      return state_[slot] == State::kFree &&
             (weight_ < max_weight_ || next_emit_ == submitted_);
    });
    return batches_[slot];
  }

  // Hands in the batch that Next() gave.
  void Submit(std::size_t weight) {
    if (alone_) return Run(batches_[0]);
    if (!started_) {
      if (!held_) {
        held_ = true;  // held back: it may be the only one
        held_weight_ = weight;
        return;
      }
      held_ = false;
      if (!Start()) {
        // No threads: the producer does it all, one batch after the other.
        alone_ = true;
        Run(batches_[0]);
        Run(batches_[1]);
        return;
      }
      {
        std::lock_guard<std::mutex> lock(mu_);
        state_[0] = state_[1] = State::kSubmitted;
        weights_[0] = held_weight_;
        weights_[1] = weight;
        weight_ = held_weight_ + weight;
        submitted_ = 2;
      }
      submitted_cv_.notify_all();
      return;
    }
    {
      std::lock_guard<std::mutex> lock(mu_);
      state_[Slot(submitted_)] = State::kSubmitted;
      weights_[Slot(submitted_)] = weight;
      weight_ += weight;
      ++submitted_;
    }
    submitted_cv_.notify_one();
  }

  // Makes and emits everything handed in, then stops the threads.
  void Finish() {
    if (held_) Run(batches_[0]);
    held_ = false;
    if (started_) Stop();
  }

 private:
  enum class State { kFree, kSubmitted, kMade };

  std::size_t Slot(std::uint64_t n) const {
    return static_cast<std::size_t>(n % batches_.size());
  }

  void Run(Batch& b) {
    make_(b, workers_);
    emit_(b);
  }

  // Starts the workers; false when not even one could be started.
  bool Start() {
    if (workers_ == 0) return false;
    try {
      for (std::size_t w = 0; w < workers_; ++w)
        threads_.emplace_back([this, w] { MakeLoop(w); });
    } catch (const std::system_error&) {
      // Fewer workers than asked for: they share the batches.
      if (threads_.empty()) return false;
    }
    started_ = true;
    return true;
  }

  // Lets the threads finish what was handed in, and joins them.
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      finishing_ = true;
    }
    submitted_cv_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
    started_ = false;
  }

  void MakeLoop(std::size_t worker) {
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
      submitted_cv_.wait(lock, [&] { return next_make_ < submitted_ || finishing_; });
      if (next_make_ == submitted_) return;  // finishing, nothing left
      const std::uint64_t n = next_make_++;
      lock.unlock();
      make_(batches_[Slot(n)], worker);
      lock.lock();
      state_[Slot(n)] = State::kMade;
      EmitDue(lock);
    }
  }

  // With the lock held: emits every batch that is due and made, unless
  // another worker is at it (it then finds the new ones itself).
  void EmitDue(std::unique_lock<std::mutex>& lock) {
    if (emitting_) return;
    emitting_ = true;
    while (next_emit_ < submitted_ && state_[Slot(next_emit_)] == State::kMade) {
      const std::size_t slot = Slot(next_emit_);
      lock.unlock();
      emit_(batches_[slot]);
      lock.lock();
      state_[slot] = State::kFree;
      weight_ -= weights_[slot];
      ++next_emit_;
      freed_.notify_one();
    }
    emitting_ = false;
  }

  const std::size_t workers_;
  const std::size_t max_weight_;
  Make make_;
  Emit emit_;
  std::vector<Batch> batches_;

  std::mutex mu_;
  std::condition_variable submitted_cv_;  // workers: a batch to make, or the end
  std::condition_variable freed_;         // the producer: a batch to fill
  std::vector<State> state_;
  std::vector<std::size_t> weights_;
  std::size_t weight_ = 0;  // of the batches handed in and not yet emitted
  std::uint64_t submitted_ = 0;
  std::uint64_t next_make_ = 0;
  std::uint64_t next_emit_ = 0;
  bool finishing_ = false;
  bool emitting_ = false;  // a worker is emitting

  bool held_ = false;     // the first batch, handed in, not yet run
  std::size_t held_weight_ = 0;
  bool started_ = false;  // the threads run
  bool alone_ = false;    // no threads: the producer runs every batch
  std::vector<std::thread> threads_;
};

}  // namespace vek

#endif  // VEK_PLATFORM_VEKORDEREDPIPELINE_H_
