// Work on many items from a pool of threads, with the results handed on in
// the order of the items, whatever the order in which the threads finish:
// item i is passed to emit only after items 0 ... i-1 have been. A small
// reorder buffer holds the results that are done but not yet due; it holds
// at most a few results a thread, and a thread that runs that far ahead
// waits, so memory stays bounded however many items there are.
//
// work(i) runs in any of the threads and must not throw; emit(i, result)
// and tick() run in the calling thread only (tick about five times a
// second while results are awaited, for a progress line). With one job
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
  if (jobs <= 1 || count <= 1) {
    auto last = Clock::now();
    for (std::size_t i = 0; i < count; ++i) {
      Result r = work(i);
      emit(i, r);
      if (Clock::now() - last >= kTickEvery) {
        tick();
        last = Clock::now();
      }
    }
    return;
  }
  if (jobs > count) jobs = static_cast<unsigned>(count);
  const std::size_t window = std::size_t{4} * jobs;
  std::vector<std::optional<Result>> slots(window);
  std::mutex mutex;
  std::condition_variable work_due, result_done;
  std::size_t next = 0;     // the next item a thread takes
  std::size_t emitted = 0;  // items handed to emit so far

  auto worker = [&] {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      work_due.wait(lock, [&] { return next >= count || next < emitted + window; });
      if (next >= count) return;
      const std::size_t i = next++;
      lock.unlock();
      Result r = work(i);
      lock.lock();
      slots[i % window].emplace(std::move(r));
      if (i == emitted) result_done.notify_one();
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(jobs);
  for (unsigned t = 0; t < jobs; ++t) threads.emplace_back(worker);

  auto last = Clock::now();
  for (std::size_t i = 0; i < count; ++i) {
    std::optional<Result>& slot = slots[i % window];
    std::unique_lock<std::mutex> lock(mutex);
    while (!slot.has_value()) {
      result_done.wait_for(lock, kTickEvery);
      if (Clock::now() - last >= kTickEvery) {
        lock.unlock();
        tick();
        last = Clock::now();
        lock.lock();
      }
    }
    Result r = std::move(*slot);
    slot.reset();
    emitted = i + 1;
    lock.unlock();
    work_due.notify_all();
    emit(i, r);
    if (Clock::now() - last >= kTickEvery) {
      tick();
      last = Clock::now();
    }
  }
  for (std::thread& t : threads) t.join();
}

}  // namespace vek::suite

#endif  // VEK_SUITE_ORDEREDRUNNER_H_
