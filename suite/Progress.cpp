/*
 * Draws a status line over itself and wipes it again. Show decides whether a draw is due, Line
 * makes the text, and Clear, which the destructor also calls, erases it; shown_ tells them whether
 * a line is on the screen.
 */
#include "suite/Progress.h"

#include <cmath>

#include "suite/ByteProgress.h"
#include "suite/TerminalChoices.h"

namespace vek::suite {
namespace {

constexpr auto kDelay = std::chrono::milliseconds(500);
constexpr auto kRedraw = std::chrono::milliseconds(100);  // ten a second at most

}  // namespace

// Rounding comes first, so 59.6 gives "1 min 0 s" and not "60 s". From an hour on the seconds are
// dropped: 7500 is 2 h and 125 % 60 = 5 min.
std::string Progress::Duration(double seconds) {
  const long s = std::lround(seconds);
  if (s < 60) return std::to_string(s) + " s";
  if (s < 3600) return std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s";
  const long m = (s / 60) % 60;
  return std::to_string(s / 3600) + " h " + (m < 10 ? "0" : "") + std::to_string(m) + " min";
}

Progress::Progress(OutputBuffer& err, std::string label, std::size_t total, std::string unit)
    : err_(err),
      label_(std::move(label)),
      total_(total),
      unit_(std::move(unit)),
      enabled_(err.IsTerminal() && Choices().progress != ProgressChoice::kOff && !Choices().quiet),
      delay_(Choices().progress == ProgressChoice::kOn ? Clock::duration::zero()
                                                        : Clock::duration(kDelay)),
      start_(Clock::now()) {}

std::string Progress::Line(const std::string& label, std::size_t done, std::size_t total,
                           const std::string& unit, double seconds) {
  std::string line = label + ": " + std::to_string(done) + " of " + std::to_string(total) +
                     " " + unit;
  // Both tests keep the rate above zero for the division. 120 of 1000 in 3 s is 40 a second, and
  // 880 / 40 leaves 22 s. done must not exceed total, as the difference is unsigned; Show returns
  // before that.
  if (done > 0 && seconds > 0) {
    const double rate = static_cast<double>(done) / seconds;
    line += ", " + std::to_string(std::llround(rate)) + " " + unit + "/s";
    line += ", " + Duration(static_cast<double>(total - done) / rate) + " left";
  }
  return line;
}

void Progress::Show(std::size_t done) {
  if (!enabled_ || done >= total_ || ByteProgress::Active()) return;
  const Clock::time_point now = Clock::now();
  if (!shown_ && now - start_ < delay_) return;
  if (shown_ && now - last_ < kRedraw) return;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  // The erase follows the text, to remove the tail of a longer line drawn before.
  err_.text().append("\r" + Line(label_, done, total_, unit_, seconds) + "\x1b[K");
  err_.Flush();
  shown_ = true;
  last_ = now;
}

void Progress::Clear() {
  if (!shown_) return;
  err_.text().append("\r\x1b[K");
  err_.Flush();
  // The next Show may redraw without waiting for kRedraw, as the start delay alone is then tested.
  shown_ = false;
}

}  // namespace vek::suite
