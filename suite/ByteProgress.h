// The progress line of a run over one record, in bytes: "vekrec stats:
// 312 MB of 1.0 GB, 95 MB/s, 7 s left", the bytes read so far
// (platform/VEKReadMeter.h) of the record's size. A thread of its own
// draws it, at most ten times a second, once the run has gone on for half
// a second (at once with --progress); only when standard error is a
// terminal, never with --no-progress or -q. It is wiped before anything
// else is written to the terminal (platform/VEKLiveLine.h) and at the end.
#ifndef VEK_SUITE_BYTEPROGRESS_H_
#define VEK_SUITE_BYTEPROGRESS_H_

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "api/RecordFinder.h"

namespace vek::suite {

class ByteProgress {
 public:
  // label: "vekrec stats"; paths: the files the run reads whole (their
  // sizes make the total). Not shown when also_shown is false (a run that
  // writes to the same terminal as it goes).
  ByteProgress(std::string label, const std::vector<std::string>& paths, bool also_shown = true);
  ~ByteProgress() { Stop(); }
  ByteProgress(const ByteProgress&) = delete;
  ByteProgress& operator=(const ByteProgress&) = delete;

  // Ends the line (wiped) before the run's own last words.
  void Stop();

  // True while a line of this kind may be drawn: the records' progress
  // line (suite/Progress.h) then stays away.
  static bool Active();

  // The text after done of total bytes in seconds (for its tests).
  static std::string Line(const std::string& label, std::uint64_t done, std::uint64_t total,
                          double seconds);

 private:
  void Run();

  std::string label_;
  std::uint64_t total_ = 0;
  std::uint64_t start_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

// The record of a run over one record file (not standard input), for
// ByteProgress; empty for any other run.
std::vector<std::string> LoneRecord(const std::vector<FoundPath>& paths);

}  // namespace vek::suite

#endif  // VEK_SUITE_BYTEPROGRESS_H_
