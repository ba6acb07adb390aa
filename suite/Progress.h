// The progress line of a long run: "vekrec check: 120 of 1000 records" on
// standard error, written over itself, when standard error is a terminal
// and the run has gone on for more than a moment (a second); nothing at
// all otherwise, so that scripts and logs never see it. Calls come one at a
// time.
#ifndef VEK_SUITE_PROGRESS_H_
#define VEK_SUITE_PROGRESS_H_

#include <chrono>
#include <cstddef>
#include <string>

#include "platform/VEKOutput.h"

namespace vek::suite {

class Progress {
 public:
  Progress(OutputBuffer& err, std::string label, std::size_t total);
  ~Progress() { Clear(); }

  // done items so far: shows or updates the line when it is due.
  void Show(std::size_t done);
  // Takes the line away, before anything else is written to the terminal.
  void Clear();

 private:
  OutputBuffer& err_;
  std::string label_;
  std::size_t total_;
  bool enabled_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace vek::suite

#endif  // VEK_SUITE_PROGRESS_H_
