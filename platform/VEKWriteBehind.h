// Bytes written out in order by a thread of their own, so that the thread
// that makes them goes on while the system takes them.
//
// The maker hands over whole pieces (Put): the piece's memory is taken,
// and the maker gets back an empty one (the memory of a piece already
// written, when there is one) to fill next. At most kPending pieces wait;
// Put waits for room beyond that, so memory stays bounded however fast the
// maker is (the pieces waiting, one being written and the one being filled). The thread passes each piece
// to the sink, in the order they came; once the sink fails, nothing more is
// passed to it and Put and Wait say so.
//
// The thread is started by Start(); without it (it could not be started)
// the caller writes itself.
#ifndef VEK_PLATFORM_VEKWRITEBEHIND_H_
#define VEK_PLATFORM_VEKWRITEBEHIND_H_

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vek {

class WriteBehind {
 public:
  // sink(bytes): writes bytes, in the thread; false when it failed.
  using Sink = std::function<bool(std::string_view)>;
  static constexpr std::size_t kPending = 1;

  // keep: a written piece's memory is kept for the next only when it is no
  // larger than this.
  WriteBehind(Sink sink, std::size_t keep) : sink_(std::move(sink)), keep_(keep) {}
  // Drops what was not written yet and ends the thread.
  ~WriteBehind() { Stop(); }
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // Starts the thread; false when it could not be started.
  bool Start();
  bool Started() const { return thread_.joinable(); }

  // Hands *piece over to be written; *piece comes back empty. False once
  // the sink has failed (the piece is then dropped).
  bool Put(std::string* piece);
  // Waits until every piece handed over has been written. False when the
  // sink failed.
  bool Wait();
  // Ends the thread; pieces not yet written are dropped.
  void Stop();

 private:
  void Loop();

  Sink sink_;
  const std::size_t keep_;
  std::thread thread_;
  std::mutex mu_;
  std::condition_variable work_;  // the thread: a piece, or the end
  std::condition_variable room_;  // the maker: room, or everything written
  std::deque<std::string> pending_;
  std::vector<std::string> spare_;  // written, their memory kept
  bool writing_ = false;            // the thread holds a piece
  bool failed_ = false;
  bool stop_ = false;
};

}  // namespace vek

#endif  // VEK_PLATFORM_VEKWRITEBEHIND_H_
