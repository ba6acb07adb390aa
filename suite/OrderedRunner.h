// Work on many items from a pool of threads, with the results handed on in
// the order of the items, whatever the order in which the threads finish:
// item i is passed to emit only after items 0 ... i-1 have been. A small
// reorder buffer holds the results that are done but not yet due; it holds
// at most a few results a thread, and a thread that runs that far ahead
// waits, so memory stays bounded however many items there are.
//
// No thread is set apart to write the output: the thread that finishes the
// item that is due hands it on, and with it every later one already done.
// A busy machine that leaves one thread waiting for a core then holds up
// that thread's item only, not the output of all.
//
// work(i) runs in any of the threads and must not throw. emit(i, result)
// and tick() (about five times a second while results come, for a progress
// line) run one call at a time, in any of the threads. With one job,
// everything runs in the calling thread.
#ifndef VEK_SUITE_ORDEREDRUNNER_H_
#define VEK_SUITE_ORDEREDRUNNER_H_

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace vek::suite {

template <typename Result, typename Work, typename Emit, typename Tick>
void RunInOrder(std::size_t count, unsigned jobs, Work work, Emit emit, Tick tick) {
  using Clock = std::chrono::steady_clock;
  constexpr auto kTickEvery = std::chrono::milliseconds(200);
  auto last_tick = Clock::now();
  auto maybe_tick = [&] {
    if (Clock::now() - last_tick < kTickEvery) return;
    tick();
    last_tick = Clock::now();
  };
  if (jobs <= 1 || count <= 1) {
    for (std::size_t i = 0; i < count; ++i) {
      Result r = work(i);
      emit(i, r);
      maybe_tick();
    }
    return;
  }
  if (jobs > count) jobs = static_cast<unsigned>(count);
  const std::size_t window = std::size_t{4} * jobs;
  std::vector<std::optional<Result>> slots(window);
  std::mutex mutex;
  std::condition_variable room;  // a thread ahead by the window waits here
  std::size_t next = 0;          // the next item a thread takes
  std::size_t emitted = 0;       // items taken out of the buffer so far
  bool emitting = false;         // a thread is handing results on

  // With the lock held: hands on every result that is due, unless another
  // thread is at it (it then finds the new ones itself).
  auto drain = [&](std::unique_lock<std::mutex>& lock) {
    if (emitting) return;
    emitting = true;
    while (emitted < count && slots[emitted % window].has_value()) {
      const std::size_t i = emitted;
      Result r = std::move(*slots[i % window]);
      slots[i % window].reset();
      ++emitted;
      room.notify_all();
      lock.unlock();
      emit(i, r);
      maybe_tick();
      lock.lock();
    }
    emitting = false;
  };
  auto worker = [&] {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      room.wait(lock, [&] { return next >= count || next < emitted + window; });
      if (next >= count) return;
      const std::size_t i = next++;
      lock.unlock();
      Result r = work(i);
      lock.lock();
      slots[i % window].emplace(std::move(r));
      drain(lock);
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(jobs - 1);
  for (unsigned t = 1; t < jobs; ++t) threads.emplace_back(worker);
  worker();
  for (std::thread& t : threads) t.join();
}

}  // namespace vek::suite

#endif  // VEK_SUITE_ORDEREDRUNNER_H_
