// The progress line of a long run on standard error, written over itself:
// "vekrec check: 120 of 1000 records, 40 records/s, 22 s left". Shown only
// when standard error is a terminal, once the run has gone on for half a
// second (at once with --progress; never with --no-progress or -q), redrawn
// at most ten times a second, and wiped at the end, so that scripts and
// logs never see it. Calls come one at a time.
#ifndef VEK_SUITE_PROGRESS_H_
#define VEK_SUITE_PROGRESS_H_

#include <chrono>
#include <cstddef>
#include <string>

#include "platform/VEKOutput.h"

namespace vek::suite {

class Progress {
 public:
  // unit: what is counted, in the plural ("records").
  Progress(OutputBuffer& err, std::string label, std::size_t total,
           std::string unit = "records");
  ~Progress() { Clear(); }

  // done items so far: shows or updates the line when it is due.
  void Show(std::size_t done);
  // Takes the line away, before anything else is written to the terminal.
  void Clear();

  // "7 s", "3 min 20 s", "2 h 05 min".
  static std::string Duration(double seconds);

  // The text of the line after done of total in seconds (for its tests).
  static std::string Line(const std::string& label, std::size_t done, std::size_t total,
                          const std::string& unit, double seconds);

 private:
  using Clock = std::chrono::steady_clock;

  OutputBuffer& err_;
  std::string label_;
  std::size_t total_;
  std::string unit_;
  bool enabled_;
  Clock::duration delay_;
  bool shown_ = false;
  Clock::time_point start_;
  Clock::time_point last_;
};

}  // namespace vek::suite

#endif  // VEK_SUITE_PROGRESS_H_
