// Work on many items from a pool of threads, with the results handed on in
// the order of the items, whatever the order in which the threads finish:
// item i is passed to emit only after items 0 ... i-1 have been. The
// threads are those of the platform's ordered pipeline
// (platform/VEKOrderedPipeline.h): a few results a thread are held at most,
// so memory stays bounded however many items there are, and the thread that
// finishes the item that is due hands it on, with every later one done.
//
// work(i) runs in any of the threads and must not throw. emit(i, result)
// and tick() (about ten times a second while results come, for a progress
// line) run one call at a time, in any of the threads. With one job,
// everything runs in the calling thread.
#ifndef VEK_SUITE_ORDEREDRUNNER_H_
#define VEK_SUITE_ORDEREDRUNNER_H_

#include <chrono>
#include <cstddef>
#include <limits>
#include <optional>

#include "platform/VEKOrderedPipeline.h"

namespace vek::suite {

template <typename Result, typename Work, typename Emit, typename Tick>
void RunInOrder(std::size_t count, unsigned jobs, Work work, Emit emit, Tick tick) {
  using Clock = std::chrono::steady_clock;
  constexpr auto kTickEvery = std::chrono::milliseconds(100);
  Clock::time_point last_tick{};  // the first result ticks at once

  struct Item {
    std::size_t index = 0;
    std::optional<Result> result;
  };
  // The calling thread only hands out the numbers: every job is a worker.
  OrderedPipeline<Item> pipeline(
      jobs <= 1 ? 0 : jobs, std::numeric_limits<std::size_t>::max(),
      [&](Item& item, std::size_t) { item.result.emplace(work(item.index)); },
      [&](Item& item) {
        emit(item.index, *item.result);
        item.result.reset();
        if (Clock::now() - last_tick < kTickEvery) return;
        tick();
        last_tick = Clock::now();
      },
      std::size_t{4} * jobs);
  for (std::size_t i = 0; i < count; ++i) {
    pipeline.Next().index = i;
    pipeline.Submit(1);
  }
  pipeline.Finish();
}

}  // namespace vek::suite

#endif  // VEK_SUITE_ORDEREDRUNNER_H_
