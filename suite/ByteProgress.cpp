/*
 * Shows how far a run has read into its files, by setting a running meter of bytes read against
 * the summed sizes of the files. The constructor fixes the total and the meter's starting value,
 * then starts a thread that redraws the line until Stop ends and joins it. When the line is
 * unwanted or no file has a size, no thread starts and Stop does nothing.
 */
#include "suite/ByteProgress.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "platform/VEKLiveLine.h"
#include "platform/VEKOutput.h"
#include "platform/VEKReadMeter.h"
#include "platform/VEKWholeFile.h"
#include "suite/Progress.h"
#include "suite/TerminalChoices.h"

namespace vek::suite {
namespace {

std::atomic<int> active{0};

constexpr auto kDelay = std::chrono::milliseconds(500);
constexpr auto kRedraw = std::chrono::milliseconds(100);  // ten a second at most

// "900 B", "5.2 kB", "312 MB", "1.0 GB": decimal units, a decimal below 10.
std::string Bytes(double n) {
  static const char* const kUnits[] = {"B", "kB", "MB", "GB", "TB", "PB"};
  int unit = 0;
  while (n >= 1000 && unit < 5) {
    n /= 1000;
    ++unit;
  }
  char text[32];
  // From 9.95 up, one decimal would round to 10.0, so 9960 gives "10 kB" while 5200 gives "5.2
  // kB".
  if (unit == 0 || n >= 9.95)
    std::snprintf(text, sizeof text, "%.0f %s", n, kUnits[unit]);
  else
    std::snprintf(text, sizeof text, "%.1f %s", n, kUnits[unit]);
  return text;
}

}  // namespace

ByteProgress::ByteProgress(std::string label, const std::vector<std::string>& paths,
                           bool also_shown)
    : label_(std::move(label)) {
  if (!also_shown || !StandardError().IsTerminal() ||
      Choices().progress == ProgressChoice::kOff || Choices().quiet)
    return;
  for (const std::string& p : paths) {
    unsigned long long size = 0;
    if (VEKGetFileSize(p.c_str(), &size)) total_ += size;
  }
  if (total_ == 0) return;
  start_ = BytesRead();
  active.fetch_add(1);
  // Asked for: shown from the start.
  if (Choices().progress == ProgressChoice::kOn) DrawLiveLine(Line(label_, 0, total_, 0));
  // Started last: Run reads total_ and start_, which do not change after this.
  thread_ = std::thread([this] { Run(); });
}

bool ByteProgress::Active() { return active.load(std::memory_order_relaxed) != 0; }

std::vector<std::string> LoneRecord(const std::vector<FoundPath>& paths) {
  if (paths.size() != 1 || paths[0].kind != FoundPath::kRecord || paths[0].path == "-") return {};
  return {paths[0].path};
}

void ByteProgress::Stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    // Set under the mutex so that it cannot fall between the thread's test of stop_ and its sleep,
    // where the wake-up would be lost.
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
  // Only after the join, or the thread could draw the line again.
  WipeLiveLine();
  active.fetch_sub(1);
}

std::string ByteProgress::Line(const std::string& label, std::uint64_t done, std::uint64_t total,
                               double seconds) {
  std::string line = label + ": " + Bytes(static_cast<double>(done)) + " of " +
                     Bytes(static_cast<double>(total));
  // A rate from the first moments says nothing yet.
  if (done > 0 && seconds >= 0.25) {
    const double rate = static_cast<double>(done) / seconds;
    line += ", " + Bytes(rate) + "/s";
    // done must not exceed total, or the unsigned difference wraps; Run draws only while read is
    // below total_. With 300 MB of 900 MB read in 3 s, the rate is 100 MB/s and 6 s are left.
    line += ", " + Progress::Duration(static_cast<double>(total - done) / rate) + " left";
  }
  return line;
}

void ByteProgress::Run() {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  std::unique_lock<std::mutex> hold(mutex_);
  if (Choices().progress != ProgressChoice::kOn &&
      wake_.wait_for(hold, kDelay, [this] { return stop_; }))
    return;
  while (!stop_) {
    const std::uint64_t read = BytesRead() - start_;
    if (read < total_) {
      const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      DrawLiveLine(Line(label_, read, total_, seconds));
    } else {
      WipeLiveLine();  // all read: what is left is not reading
    }
    wake_.wait_for(hold, kRedraw, [this] { return stop_; });
  }
}

}  // namespace vek::suite
